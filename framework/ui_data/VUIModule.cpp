/*
 * Takes panels from an open request to a finished close. A request is noted in maps keyed by panel
 * and starts a pre-load; when that completes, the panel moves into one of two open lists, is
 * opened and gets a drawing level. Closing takes it off its list, or out of the maps if it is
 * still loading, so those two places decide whether a panel counts as open. Callbacks wait in maps
 * of their own until DoUpdate finds the panel opened or closed.
 */
#include "framework/ui_data/VUIModule.h"

#include <algorithm>
#include <cctype>

#include "engine/render/Display.h"
#include "engine/runtime/Log.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VUIBehaviourFactories.h"
#include "framework/ui_data/VUIComponentFactories.h"

namespace framework {

namespace {

// A non-owning key that compares equal to the panel's own pointer.
VPanelPtr Key(const VPanel* panel) { return VPanelPtr(VPanelPtr(), const_cast<VPanel*>(panel)); }

bool Excluded(const std::vector<VPanelPtr>* excludeList, const VPanelPtr& panel) {
    return excludeList && std::find(excludeList->begin(), excludeList->end(), panel) != excludeList->end();
}

}  // namespace

const char* EUIAssetName(EUIAsset kind) {
    switch (kind) {
        case EUIAsset::Panel:
            return "Panel";
        case EUIAsset::UIFont:
            return "UIFont";
        case EUIAsset::Component:
            return "Component";
        case EUIAsset::Atlas:
            return "Atlas";
        case EUIAsset::UIEffect:
            return "UIEffect";
        case EUIAsset::Texture:
            return "Texture";
    }
    return "";
}

VUIModule::VUIModule() {
    VEntry* entry = VEntry::instance();
    engine::GameObject* root = entry ? entry->gameObject() : nullptr;
    _uiRoot = engine::Ref<engine::GameObject>(root);
    engine::GameObject* templet = nullptr;
    if (root)
        for (engine::Transform* c : root->transform().children())
            if (c->gameObject()->name() == VDefine::UI_CANVAS_NAME) {
                templet = c->gameObject();
                break;
            }
    engine::Canvas* canvas = templet ? templet->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas) {
        engine::Log::Error("缺少UGUI系统的Canvas组件!");
    } else {
        _templetCanvas = engine::Ref<engine::Canvas>(canvas);
        _templetCanvasScale =
            engine::Ref<engine::CanvasScaler>(templet->GetComponent<engine::CanvasScaler>());
    }
    engine::Camera* camera = canvas ? canvas->worldCamera() : nullptr;
    if (!camera) {
        engine::Log::Error("缺少UI系统的模板相机");
    } else {
        camera->cullingMask = 0;
        _templetCamera = engine::Ref<engine::Camera>(camera);
    }
    _defaultAnimatorController = engine::AnimatorController::LoadBuiltin(VDefine::DEFAULT_PANEL_ANIMATOR);

    // Panel templates are built from these once they arrive in the panel pool.
    RegisterUITemplateComponents();
    RegisterUIBehaviourComponents();
    VBaseLoadingPanelView::RegisterComponent();
}

// The loading panels can't be added in the constructor: AddLogic calls shared_from_this(), which
// throws until a shared_ptr owns the module.
void VUIModule::Initialize() {
    VModule::Initialize();
    AddLogic(std::make_shared<VFirstLoadingPanel>(), true);
    AddLogic(std::make_shared<VOtherLoadingPanel>(), true);
}

bool VUIModule::AddLogic(const VLogicPtr& logic, bool replaceParent) {
    if (!VModule::AddLogic(logic, replaceParent)) return false;
    if (auto panel = LogicCast<VPanel>(logic)) {
        panel->SetUpCanvas();
        // The panel keeps this handler and the module keeps the panel, so a strong pointer in it
        // would make a cycle that frees neither.
        std::weak_ptr<VUIModule> weak = std::static_pointer_cast<VUIModule>(shared_from_this());
        panel->onPanelStateChange.Add([weak](const VPanelPtr& p, EPanelState state) {
            if (auto module = weak.lock()) module->Panel_onPanelStateChange(p, state);
        });
    }
    return true;
}

void VUIModule::Panel_onPanelStateChange(const VPanelPtr& panel, EPanelState state) {
    onPanelStateChange(panel, state);
}

VPanelPtr VUIModule::GetPanel(Type t) const { return LogicCast<VPanel>(GetLogic(t)); }

// ---- open ----

bool VUIModule::OpenPanel(Type panelType, bool direct, VPanelCallBack callBack, const ObjectArray& args) {
    VPanelPtr panel = GetPanel(panelType);
    if (!panel) {
        engine::Log::Warning(std::string(panelType ? panelType->name : "") + ",未注册，无法打开!");
        return false;
    }
    return OpenPanel(panel, direct, std::move(callBack), args);
}

// Returns true only when this call starts a load. For a panel already listed or still loading, the
// direct flag and args of the second request are ignored.
bool VUIModule::OpenPanel(const VPanelPtr& panel, bool direct, VPanelCallBack callBack,
                          const ObjectArray& args) {
    if (!panel) return false;
    // Stored even when the request is refused below: the caller still hears of the open.
    if (callBack) _waitOpenCallBackListDict[panel].push_back(std::move(callBack));
    // A new open request overrules the earlier close, so callbacks still waiting for that close
    // are dropped, even when the request is then refused.
    _waitClosedCallBackListDict.erase(panel);
    if (InList(_dynamicDepthPanelList, panel.get()) || InList(_fixDepthPanelList, panel.get())) {
        LogInfo(std::string(panel->GetType()->name) + ",已经是打开的……");
        return false;
    }
    if (IsWaitingToOpen(panel.get())) {
        LogInfo(std::string(panel->GetType()->name) + ",正在等待打开……");
        return false;
    }
    // The entry's presence, not its bool, marks the panel as waiting. It has to be written before
    // PreLoad: if the load completes inside that call, OnPanelPreLoadComplete would otherwise find
    // no entry and never open the panel.
    _waitOpenDirectDict[panel] = direct;
    _waitOpenArgsDict[panel] = args;
    std::weak_ptr<VUIModule> weak = std::static_pointer_cast<VUIModule>(shared_from_this());
    panel->PreLoad(
        [weak](const VPanelPtr& p) {
            if (auto module = weak.lock(); module && !module->isDestroyed())
                module->OnPanelPreLoadComplete(p);
        },
        args);
    return true;
}

void VUIModule::OnPanelPreLoadComplete(const VPanelPtr& panel) {
    // Closed while it was loading: it never opens.
    if (!IsWaitingToOpen(panel.get())) return;
    if (panel->fixDepth() == VDefine::Panel_Dynamic_Depth)
        _dynamicDepthPanelList.push_back(panel);
    else
        _fixDepthPanelList.push_back(panel);
    // Reopened while closing: that close ends now.
    if (panel->requestClosed()) panel->Closed();
    // Copies, because a handler run by Open may call ClosePanel, which erases these map entries.
    const bool direct = _waitOpenDirectDict[panel];
    const ObjectArray args = _waitOpenArgsDict[panel];
    panel->Open(direct, args);
    AddToDirveList(panel);
    // From here a second completion for the same panel, as after open, close and open again during
    // loading, finds no entry and returns at the top.
    _waitOpenDirectDict.erase(panel);
    _waitOpenArgsDict.erase(panel);
    UpdatePanelLevel();
}

// ---- close ----

void VUIModule::ClosePanel(Type t, bool direct, VPanelCallBack callBack) {
    if (!t) {
        engine::Log::Warning("关闭一个未注册的界面!");
        return;
    }
    VPanelPtr panel = GetPanel(t);
    if (!panel) {
        engine::Log::Warning(std::string("关闭一个未注册的界面,") + t->name);
        return;
    }
    ClosePanel(panel, direct, std::move(callBack));
}

// Handles three cases: a listed panel is closed, a loading one is taken out of the waiting maps,
// and one that is neither just has its callback stored, which DoUpdate delivers if the panel is
// closed.
void VUIModule::ClosePanel(const VPanelPtr& panel, bool direct, VPanelCallBack callBack) {
    if (!panel) return;
    if (callBack) _waitClosedCallBackListDict[panel].push_back(std::move(callBack));
    auto listed = [&](std::vector<VPanelPtr>& list) {
        auto it = std::find(list.begin(), list.end(), panel);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
    if (listed(_dynamicDepthPanelList) || listed(_fixDepthPanelList)) {
        // An opening still under way is ended first, so Close starts from a finished open;
        // OnPanelPreLoadComplete does the reverse for a running close.
        if (panel->requestOpened()) panel->Opened();
        panel->Close(direct);
    }
    // A panel still loading never opens: its load completes silently.
    _waitOpenCallBackListDict.erase(panel);
    _waitOpenArgsDict.erase(panel);
    _waitOpenDirectDict.erase(panel);
}

bool VUIModule::IsLoadingPanelType(Type t) {
    return t && (t->IsOrDerivesFrom(VFirstLoadingPanel::StaticType()) ||
                 t->IsOrDerivesFrom(VOtherLoadingPanel::StaticType()));
}

void VUIModule::ClosePanel(const std::vector<Type>& types, bool except) {
    // Targets are gathered before the first close, so handlers that change the registered types
    // can't disturb the loop. An empty list with except set means every panel but the loading
    // ones, which is how DoDestroy uses it.
    std::vector<Type> targets;
    if (except) {
        for (Type t : logicTypeList())
            if (std::find(types.begin(), types.end(), t) == types.end()) targets.push_back(t);
    } else {
        targets = types;
    }
    for (Type t : targets) {
        if (IsLoadingPanelType(t)) continue;
        if (VPanelPtr panel = GetPanel(t); panel && IsLoadingPanelType(panel->GetType())) continue;
        if (except && !GetPanel(t)) continue;  // a registered logic that is no panel
        ClosePanel(t, true, nullptr);
    }
}

// A panel still loading counts as open, so a second toggle cancels the load. The callback goes
// with whichever request is made; an unregistered type is ignored without a warning.
void VUIModule::TogglePanel(Type t, bool direct, VPanelCallBack callBack, const ObjectArray& args) {
    VPanelPtr panel = GetPanel(t);
    if (!panel) return;
    if (IsPanelWillOpened(panel.get()))
        ClosePanel(panel, direct, std::move(callBack));
    else
        OpenPanel(panel, direct, std::move(callBack), args);
}

// ---- stack ----

void VUIModule::FocusPanel(Type t) { FocusPanel(GetPanel(t)); }

// Moves the panel to the end of the list, which is the top: with A, B, C, focusing A gives B, C, A
// on levels 1, 2, 3. Fixed-depth panels are not in this list and keep their order.
void VUIModule::FocusPanel(const VPanelPtr& target) {
    if (!target || _dynamicDepthPanelList.size() <= 1 || _dynamicDepthPanelList.back() == target) return;
    auto it = std::find(_dynamicDepthPanelList.begin(), _dynamicDepthPanelList.end(), target);
    if (it == _dynamicDepthPanelList.end()) return;
    _dynamicDepthPanelList.erase(it);
    _dynamicDepthPanelList.push_back(target);
    UpdatePanelLevel();
}

bool VUIModule::InList(const std::vector<VPanelPtr>& list, const VPanel* panel) {
    return std::any_of(list.begin(), list.end(), [panel](const VPanelPtr& p) { return p.get() == panel; });
}

bool VUIModule::IsWaitingToOpen(const VPanel* panel) const {
    return _waitOpenDirectDict.count(Key(panel)) > 0;
}

bool VUIModule::IsPanelWillOpened(const VPanel* target) const {
    if (!target) return false;
    return InList(_dynamicDepthPanelList, target) || InList(_fixDepthPanelList, target) ||
           IsWaitingToOpen(target);
}

// Searches each list from the back, and fixed-depth panels first, matching the levels
// UpdatePanelLevel gives out. The result is null when nothing is listed or all are excluded.
VPanelPtr VUIModule::GetTopPanel(const std::vector<VPanelPtr>* excludeList, bool containFixDepth) const {
    if (containFixDepth)
        for (auto it = _fixDepthPanelList.rbegin(); it != _fixDepthPanelList.rend(); ++it)
            if (!Excluded(excludeList, *it)) return *it;
    for (auto it = _dynamicDepthPanelList.rbegin(); it != _dynamicDepthPanelList.rend(); ++it)
        if (!Excluded(excludeList, *it)) return *it;
    return nullptr;
}

bool VUIModule::IsPanelOnTop(const VPanelPtr& target, bool containFixDepth,
                             const std::vector<VPanelPtr>* excludeList, bool requestOpened) const {
    if (!target) return false;
    VPanelPtr top = GetTopPanel(excludeList, containFixDepth);
    if (!top || top != target) return false;
    return !requestOpened || target->isOpened();
}

// One counter runs through both lists, so fixed-depth panels lie above the dynamic ones, and
// fixDepth sets their order, not the level itself. Dynamic A, B and fixed C (20), D (10) get A 1,
// B 2, D 3, C 4. The sort is stable, so of two equal depths the one opened later stays on top.
void VUIModule::UpdatePanelLevel() {
    int level = 1;
    for (const VPanelPtr& p : _dynamicDepthPanelList) p->UpdateLevels(level++);
    std::stable_sort(_fixDepthPanelList.begin(), _fixDepthPanelList.end(),
                     [](const VPanelPtr& a, const VPanelPtr& b) { return a->fixDepth() < b->fixDepth(); });
    for (const VPanelPtr& p : _fixDepthPanelList) p->UpdateLevels(level++);
}

bool VUIModule::IsTouchOrMouseOnUI(engine::Vec2 screenPosition) const {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    engine::PointerEventData e;
    e.position = screenPosition;
    std::vector<engine::RaycastResult> hits;
    events->RaycastAll(e, hits);
    return !hits.empty();
}

// Nothing is noted as waiting, so these loads open no panel. The list is copied first, so a logic
// registered during a load can't upset the loop.
void VUIModule::PreLoadAllPanel() {
    const std::vector<VLogicPtr> all = allLogicList();
    for (const VLogicPtr& logic : all)
        if (auto panel = LogicCast<VPanel>(logic)) panel->PreLoad(nullptr, {});
}

// ---- assets and template ----

std::string VUIModule::GetUIAssetShortPath(const std::string& assetName, EUIAsset assetType) const {
    return UIAssetShortPath(assetName, assetType);
}

// Prefab kinds get ".prefab" added, while a texture's name must bring its own extension. A kind
// without a rule, such as UIFont, logs an error and returns just the folder prefix, which is not
// lower-cased.
std::string VUIModule::UIAssetShortPath(const std::string& assetName, EUIAsset assetType) {
    const std::string prefix = std::string(VDefine::BUNDLE_FOLDER) + "/";
    std::string path;
    switch (assetType) {
        case EUIAsset::Panel:
            path = prefix + VDefine::UI_PANEL_ROOT + "/" + assetName + ".prefab";
            break;
        case EUIAsset::Component:
            path = prefix + VDefine::UI_COMPONENT_ROOT + "/" + assetName + ".prefab";
            break;
        case EUIAsset::Atlas:
            path = prefix + VDefine::UI_ATLAS_ROOT + "/" + assetName + ".prefab";
            break;
        case EUIAsset::UIEffect:
            path = prefix + VDefine::UI_EFFECT_ROOT + "/" + assetName + ".prefab";
            break;
        case EUIAsset::Texture:
            path = prefix + VDefine::UI_TEXTURE_ROOT + "/" + assetName;
            break;
        default:
            engine::Log::Error(std::string("未支持的类型=") + EUIAssetName(assetType));
            return prefix;
    }
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

// Blends the two ratios linearly by matchWidthOrHeight: a 1920 x 1080 display with a 960 x 720
// reference gives 2 and 1.5, so 1.75 at 0.5. A missing scaler or a reference size that is not
// positive gives 1.
float VUIModule::templetUIScale() const {
    const engine::CanvasScaler* s = _templetCanvasScale.get();
    if (!s || s->referenceResolution.x <= 0 || s->referenceResolution.y <= 0) return 1.f;
    const float w = static_cast<float>(engine::Display::width()) / s->referenceResolution.x;
    const float h = static_cast<float>(engine::Display::height()) / s->referenceResolution.y;
    return w + (h - w) * s->matchWidthOrHeight;
}

bool VUIModule::enableUI() const { return _templetCamera && _templetCamera->enabled(); }

void VUIModule::setEnableUI(bool on) {
    if (engine::Camera* camera = _templetCamera.get()) camera->setEnabled(on);
}

// ---- passes ----

void VUIModule::StopDriving(const VPanelPtr& panel) { RemoveFromDirveList({panel}, false, false); }

// Ready panels are collected first and looked up again one by one, because a callback may open or
// close panels and so change the map under a running iteration.
template <class Ready>
void VUIModule::Deliver(std::map<VPanelPtr, std::vector<VPanelCallBack>>& pending, Ready ready) {
    std::vector<VPanelPtr> due;
    for (const auto& [panel, list] : pending)
        if (ready(*panel)) due.push_back(panel);
    for (const VPanelPtr& panel : due) {
        auto it = pending.find(panel);
        if (it == pending.end()) continue;  // an earlier callback of this pass took it
        // Taking the list out before the calls means that a callback which asks for the same panel
        // again starts a new entry, and that one waits for a later pass.
        std::vector<VPanelCallBack> callBacks = std::move(it->second);
        pending.erase(it);
        for (auto& cb : callBacks) cb(panel);
    }
}

void VUIModule::DoUpdate() {
    VModule::DoUpdate();
    if (!_waitOpenCallBackListDict.empty())
        Deliver(_waitOpenCallBackListDict, [](const VPanel& p) { return p.isOpened(); });
    if (!_waitClosedCallBackListDict.empty())
        Deliver(_waitClosedCallBackListDict, [](const VPanel& p) { return p.isClosed(); });
}

// Closing comes first, while panels can still be looked up and state handlers are still attached;
// the base teardown comes last. Callbacks still waiting are discarded without a call, and a load
// that ends later is turned away by the isDestroyed check in OpenPanel.
void VUIModule::DoDestroy() {
    if (isDestroyed()) return;
    ClosePanel(std::vector<Type>{}, true);
    _waitOpenDirectDict.clear();
    _waitOpenArgsDict.clear();
    _waitOpenCallBackListDict.clear();
    _waitClosedCallBackListDict.clear();
    _dynamicDepthPanelList.clear();
    _fixDepthPanelList.clear();
    onPanelStateChange.Clear();
    VModule::DoDestroy();
}

}  // namespace framework

/*
 * Runs one UI panel from loading to teardown around a state machine. PreLoad sets up the panel's
 * own canvas and camera and asks the pools for its assets; when none is pending, OnPreLoadComplete
 * attaches the root and runs the waiting callbacks. Open and Close raise a request flag and start
 * a state; the machine's report comes back through OnMachineEnterState, which finishes the request
 * and, after a close, hides the panel. DoDestroy unhooks the machine before it gives up the root.
 */
#include "framework/ui_data/VPanel.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VUIModule.h"

namespace framework {

namespace {

constexpr engine::Vec3 kParkedPosition{0, -100, 0};

// Finds a direct child by name, or makes it under `parent` keeping local placement.
engine::GameObject* ChildOrNew(engine::GameObject* parent, const std::string& name) {
    // Destroyed children can still be listed under the parent, so they are passed over. Without a
    // parent there is nothing to search and a new object is made.
    if (parent)
        for (engine::Transform* c : parent->transform().children())
            if (c->gameObject()->name() == name && !c->gameObject()->isDestroyed()) return c->gameObject();
    auto go = engine::GameObject::Create(name);
    if (parent) go->transform().SetParent(&parent->transform(), false);
    return go.get();
}

template <class T>
T* TakeOrAdd(engine::GameObject& go) {
    if (T* c = go.GetComponent<T>()) return c;
    return go.AddComponent<T>();
}

// Blends the width and height ratios linearly by the match value. With a 1000 x 2000 reference on
// a 1500 x 2000 display the ratios are 1.5 and 1, so a match of 0.5 gives 1.25. A missing scaler
// or a reference side of zero or less gives 1, which avoids the division.
float LerpScale(const engine::CanvasScaler* scaler) {
    if (!scaler || scaler->referenceResolution.x <= 0 || scaler->referenceResolution.y <= 0) return 1.f;
    const float w = static_cast<float>(engine::Display::width()) / scaler->referenceResolution.x;
    const float h = static_cast<float>(engine::Display::height()) / scaler->referenceResolution.y;
    return w + (h - w) * scaler->matchWidthOrHeight;
}

}  // namespace

VPanel::VPanel(std::string prefabName, int32_t fixDepth)
    : _prefabName(std::move(prefabName)), _fixDepth(fixDepth) {
    // The machine gets a raw pointer because no shared pointer to the panel exists during
    // construction. DoDestroy has to cut this link, and the handler below, which captures the same
    // pointer.
    _machine = std::make_shared<VPanelMachine>(this);
    _machine->Initialize();
    _machineHandle =
        _machine->onEnterState.Add([this](const engine::TypeInfo* t) { OnMachineEnterState(t); });
}

// This name is the key for the panel's canvas and camera under the UI root, so two panels with the
// same base name share those objects.
std::string VPanel::baseName() const {
    return _prefabName.empty() ? std::string(GetType()->name) : _prefabName;
}

// Needs the panel to be owned by a shared pointer already, so it cannot be called from the
// constructor.
VPanelPtr VPanel::self() { return std::static_pointer_cast<VPanel>(shared_from_this()); }

void VPanel::SetUpCanvas() {
    // PreLoad comes here on each call; the canvas is built once and kept.
    if (_canvas) return;
    auto ui = V::UIModule();
    engine::GameObject* root = ui ? ui->uiRoot() : nullptr;
    engine::Canvas* templet = ui ? ui->templetCanvas() : nullptr;
    const std::string base = baseName();

    // A canvas already placed in the scene under this name is reused, which is also how SceneRoot
    // can find a panel root prepared beneath it.
    engine::GameObject* canvasObject = ChildOrNew(root, base + "_canvas");
    engine::Canvas* canvas = TakeOrAdd<engine::Canvas>(*canvasObject);
    canvasObject->SetLayerRecursively(engine::kUiLayer);
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    if (templet) canvas->pixelPerfect = templet->pixelPerfect;
    // Canvas, camera and raycaster all start disabled, so a panel that is loading neither shows
    // nor takes input. Open enables the three together.
    canvas->setEnabled(false);
    _canvas = engine::Ref<engine::Canvas>(canvas);

    engine::GameObject* cameraObject = ChildOrNew(root, base + "_camera");
    engine::Camera* camera = TakeOrAdd<engine::Camera>(*cameraObject);
    camera->setEnabled(false);
    cameraObject->transform().setPosition(kParkedPosition);
    // Clearing only depth keeps what cameras of lower depth have drawn, so panels stack over each
    // other, and the mask limits this camera to the UI layer.
    camera->clearFlags = engine::CameraClearFlags::DepthOnly;
    camera->cullingMask = 1u << engine::kUiLayer;
    if (engine::Camera* t = ui ? ui->templetCamera() : nullptr)
        camera->orthographicSize = t->orthographicSize;
    canvas->setWorldCamera(camera);
    _camera = engine::Ref<engine::Camera>(camera);

    engine::CanvasScaler* scaler = TakeOrAdd<engine::CanvasScaler>(*canvasObject);
    if (engine::CanvasScaler* t = ui ? ui->templetCanvasScale() : nullptr) {
        scaler->uiScaleMode = t->uiScaleMode;
        scaler->referenceResolution = t->referenceResolution;
        scaler->matchWidthOrHeight = t->matchWidthOrHeight;
        scaler->referencePixelsPerUnit = t->referencePixelsPerUnit;
    }
    _canvasScale = engine::Ref<engine::CanvasScaler>(scaler);

    engine::GraphicRaycaster* raycaster = TakeOrAdd<engine::GraphicRaycaster>(*canvasObject);
    raycaster->setEnabled(false);
    _graphicRaycaster = engine::Ref<engine::GraphicRaycaster>(raycaster);
}

bool VPanel::isOpened() const { return _machine && _machine->isInState<VPanelOpenedState>(); }

// A panel whose machine is gone, as after DoDestroy, or has no trunk state yet counts as closed
// too.
bool VPanel::isClosed() const {
    return !_machine || !_machine->trunkState() || _machine->isInState<VPanelClosedState>();
}

float VPanel::uiScale() const { return LerpScale(_canvasScale.get()); }

void VPanel::Raise(EPanelState state) {
    if (isDestroyed()) return;
    // Listeners receive a shared pointer, which keeps the panel alive through the call even if one
    // of them drops the last other owner.
    onPanelStateChange(self(), state);
}

// ---- pre-load ----

engine::GameObject* VPanel::SceneRoot() const {
    if (_prefabName.empty()) return nullptr;
    auto ui = V::UIModule();
    engine::GameObject* root = ui ? ui->uiRoot() : nullptr;
    if (!root) return nullptr;
    engine::Transform* canvas = root->transform().Find(baseName() + "_canvas");
    engine::Transform* placed = canvas ? canvas->Find(_prefabName) : nullptr;
    return placed ? placed->gameObject() : nullptr;
}

void VPanel::Request(const std::string& shortPath) { _inPreloadingAssetPathList.push_back(shortPath); }

bool VPanel::IsRequested(const std::string& shortPath) const {
    return std::find(_inPreloadingAssetPathList.begin(), _inPreloadingAssetPathList.end(), shortPath) !=
           _inPreloadingAssetPathList.end();
}

void VPanel::PreLoad(VPanelCallBack callBack, const ObjectArray& args) {
    SetUpCanvas();
    if (callBack) _preloadCallBackList.push_back(std::move(callBack));
    auto ui = V::UIModule();
    auto pools = V::Module<VPoolModule>();
    // Answers may arrive after the panel is gone. The weak pointer lets them find that out and
    // does not keep the panel alive for them.
    std::weak_ptr<VPanel> weak = self();
    auto answer = [weak](const std::string& path) {
        if (auto p = weak.lock(); p && !p->isDestroyed()) p->OnPreloadAnswer(path);
    };
    auto loaded = [answer](const std::string& path, const ObjectArray&) { answer(path); };

    if (auto atlases = pools ? pools->GetPool<VAtlasPool>() : nullptr) {
        for (const std::string& name : PreLoadUGUIAtlas({})) {
            const std::string path = VAtlasPool::AtlasShortPath(name);
            // A path still pending is not asked for twice, whether two lists name it or PreLoad is
            // called again. The path is recorded before the pool is asked, so that its answer
            // finds an entry to remove.
            if (IsRequested(path)) continue;
            Request(path);
            atlases->GetAsset(path, [answer, path](const std::string&, const VNoneInstancePool::AssetPtr&,
                                                   const ObjectArray&) { answer(path); });
        }
    }
    // The panel prefab is needed only when no root is attached and none is placed in the scene.
    if (!_rootAttached && !_prefabName.empty() && !SceneRoot()) {
        const std::string path = ui ? ui->GetUIAssetShortPath(_prefabName, EUIAsset::Panel)
                                    : VUIModule::UIAssetShortPath(_prefabName, EUIAsset::Panel);
        auto panels = pools ? pools->GetPool<VPanelPool>() : nullptr;
        if (panels && !IsRequested(path)) {
            Request(path);
            panels->PreInstances(path, 1, loaded);
        }
    }
    if (auto components = pools ? pools->GetPool<VComponentPool>() : nullptr) {
        for (const std::string& path : PreLoadComponents(args)) {
            if (IsRequested(path)) continue;
            Request(path);
            components->PreInstances(path, 10, loaded);
        }
    }
    if (auto textures = pools ? pools->GetPool<VTexturePool>() : nullptr) {
        for (const std::string& path : PreLoadTextures(args)) {
            if (IsRequested(path)) continue;
            Request(path);
            textures->PreLoadAsset(path, loaded);
        }
    }
    if (auto effects = pools ? pools->GetPool<VUIEffectPool>() : nullptr) {
        for (const std::string& path : PreLoadUIEffects(args)) {
            if (IsRequested(path)) continue;
            Request(path);
            effects->PreInstances(path, 1, loaded);
        }
    }
    if (_inPreloadingAssetPathList.empty()) {
        // Completion never happens inside the call.
        auto callBacks = V::CallBackModule();
        if (!callBacks) callBacks = VCallBackModule::Current();
        // Without a callback module the completion cannot be scheduled, so the callback stays
        // queued and this call ends with the error.
        if (!callBacks) {
            engine::Log::Error(baseName() + " 预加载无法完成: 没有回调模块");
            return;
        }
        callBacks->AddCallBack(0, [weak](const ObjectArray&) {
            if (auto p = weak.lock(); p && !p->isDestroyed()) p->OnPreLoadComplete();
        });
    }
}

void VPanel::OnPreloadAnswer(const std::string& shortPath) {
    auto it = std::find(_inPreloadingAssetPathList.begin(), _inPreloadingAssetPathList.end(), shortPath);
    // An answer for a path that is not pending is ignored, so a repeated one cannot complete the
    // load again. With "a" and "b" pending, the answer for "a" leaves one entry and the answer for
    // "b" empties the list and completes.
    if (it == _inPreloadingAssetPathList.end()) return;
    _inPreloadingAssetPathList.erase(it);
    if (_inPreloadingAssetPathList.empty()) OnPreLoadComplete();
}

void VPanel::OnPreLoadComplete() {
    if (!_rootAttached) {
        engine::GameObject* root = SceneRoot();
        if (root) {
            // Remembers where the root came from: DoDestroy destroys one found in the scene and
            // does not offer it to the pool.
            _gameObjectFromClient = true;
        } else if (!_prefabName.empty()) {
            auto ui = V::UIModule();
            const std::string path = ui ? ui->GetUIAssetShortPath(_prefabName, EUIAsset::Panel)
                                        : VUIModule::UIAssetShortPath(_prefabName, EUIAsset::Panel);
            if (auto panels = VPoolModule::Find<VPanelPool>()) root = panels->GetInstance(path);
        }
        AttachRoot(root);
    }
    // The list is moved out first, so a callback that calls PreLoad again adds to a fresh list and
    // does not disturb this loop. Callbacks from several PreLoad calls made while loading all run
    // here.
    std::vector<VPanelCallBack> callBacks = std::move(_preloadCallBackList);
    _preloadCallBackList.clear();
    VPanelPtr me = self();
    for (auto& cb : callBacks) cb(me);
}

void VPanel::AttachRoot(engine::GameObject* root) {
    _rootAttached = true;
    // No root was found or pooled, so an empty object stands in and the rest of the set-up can go
    // on.
    if (!root) root = engine::GameObject::Create(_prefabName).get();
    if (engine::Canvas* canvas = _canvas.get()) {
        root->transform().SetParent(&canvas->transform(), false);
        root->SetLayerRecursively(canvas->gameObject()->layer());
    }
    if (auto* rt = root->GetComponent<engine::RectTransform>()) {
        // Anchors from 0 to 1 with a zero size delta stretch the root over the whole canvas,
        // whatever placement the prefab was saved with.
        rt->setAnchoredPosition3D({0, 0, 0});
        rt->setSizeDelta({0, 0});
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({1, 1});
        rt->setPivot({0.5f, 0.5f});
        _rectTransform = engine::Ref<engine::RectTransform>(rt);
    } else {
        root->transform().setLocalPosition({0, 0, 0});
    }
    root->transform().setLocalRotation(0);
    root->transform().setLocalScale({1, 1, 1});
    root->SetActive(true);
    _gameobject = engine::Ref<engine::GameObject>(root);

    // The search starts at the root itself and climbs, so the nearest view wins. With none on the
    // way up, the reference stays empty.
    for (engine::Transform* t = &root->transform(); t; t = t->parent())
        if (VUIView* view = t->gameObject()->GetComponent<VUIView>()) {
            _view = engine::Ref<VUIView>(view);
            break;
        }

    engine::CanvasGroup* group = TakeOrAdd<engine::CanvasGroup>(*root);
    // The root starts deaf to input. Enabling the raycaster in Open does not change these two
    // flags.
    group->interactable = false;
    group->blocksRaycasts = false;
    _canvasGroup = engine::Ref<engine::CanvasGroup>(group);

    engine::Animator* animator = TakeOrAdd<engine::Animator>(*root);
    // A controller that came with the prefab is kept; the module's default fills in only when
    // there is none.
    if (!animator->runtimeAnimatorController())
        if (auto ui = V::UIModule()) animator->setRuntimeAnimatorController(ui->defaultAnimatorController());
    animator->setEnabled(true);
    // Panel animations and effects keep running while the game clock is stopped.
    for (engine::Animator* a : root->GetComponentsInChildren<engine::Animator>(true))
        a->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    for (engine::ParticleEmitter* e : root->GetComponentsInChildren<engine::ParticleEmitter>(false))
        e->unscaledTime = true;
    _animator = engine::Ref<engine::Animator>(animator);

    // Runs last, so the start code finds the root, view, canvas group and animator references
    // already set.
    DoStart();
}

std::vector<std::string> VPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {}; }
std::vector<std::string> VPanel::PreLoadTextures(const ObjectArray&) { return {}; }
std::vector<std::string> VPanel::PreLoadUIEffects(const ObjectArray&) { return {}; }
std::vector<std::string> VPanel::PreLoadComponents(const ObjectArray&) { return {}; }

// ---- levels, open and close ----

void VPanel::UpdateLevels(int level) {
    engine::Camera* camera = _camera.get();
    if (!camera) return;
    // Depth and distance grow together with the level: level 2 has the start depth plus two depth
    // intervals and sits three Z intervals along negative Z. The height stays that of the parked
    // position.
    camera->depth = static_cast<float>(VDefine::Panel_Depth_Start + VDefine::Panel_Depth_Interval * level);
    camera->transform().setPosition(
        {0, kParkedPosition.y,
         -static_cast<float>(VDefine::Panel_Z_Interval) * static_cast<float>(level + 1)});
}

void VPanel::Open(bool direct, const ObjectArray&) {
    if (!_machine) return;
    // The flag covers the time between the request and the opened state, when isOpened is still
    // false.
    if (isOpened() || _requestOpened) {
        engine::Log::Error("逻辑异常……");
        return;
    }
    auto ui = V::UIModule();
    if (!ui || !ui->IsPanelWillOpened(this)) {
        engine::Log::Error("调用不规范,界面的打开只能通过VUIModule的接口进行操作");
        return;
    }
    if (_canvas) _canvas->setEnabled(true);
    if (_graphicRaycaster) _graphicRaycaster->setEnabled(true);
    if (_camera) _camera->setEnabled(true);
    // Must be up before the machine is told to enter a state, since OnMachineEnterState completes
    // the opening only while it is set.
    _requestOpened = true;
    if (direct)
        _machine->Enter<VPanelOpenedState>(nullptr);
    else
        _machine->Enter<VPanelOpeningState>(nullptr);
    Raise(EPanelState::Opening);
}

void VPanel::Opened() {
    // Lowered before the possible Enter below, so the report of that entry does not call Opened a
    // second time.
    _requestOpened = false;
    if (!_machine) return;
    if (!_machine->isInState<VPanelOpenedState>()) _machine->Enter<VPanelOpenedState>(nullptr);
    Raise(EPanelState::Opened);
}

void VPanel::Close(bool direct) {
    if (!_machine) return;
    if (!isOpened() && !_requestOpened) {
        engine::Log::Error("逻辑异常……");
        return;
    }
    auto ui = V::UIModule();
    // The opposite of the test in Open: the module must have stopped counting this panel as one to
    // open before it may close.
    if (ui && ui->IsPanelWillOpened(this)) {
        engine::Log::Error("调用不规范,界面的关闭只能通过VUIModule的接口进行操作……");
        return;
    }
    // Input stops at once, while canvas and camera stay on so that the closing state can still be
    // seen. HideTeardown turns them off at the end.
    if (_graphicRaycaster) _graphicRaycaster->setEnabled(false);
    _requestClosed = true;
    if (direct)
        _machine->Enter<VPanelClosedState>(nullptr);
    else
        _machine->Enter<VPanelClosingState>(nullptr);
    Raise(EPanelState::Closing);
}

void VPanel::Closed() {
    _requestClosed = false;
    if (!_machine) return;
    if (!_machine->isInState<VPanelClosedState>()) _machine->Enter<VPanelClosedState>(nullptr);
    Raise(EPanelState::Closed);
}

void VPanel::OnMachineEnterState(const engine::TypeInfo* type) {
    if (type->IsOrDerivesFrom(VPanelOpenedState::StaticType())) {
        if (_requestOpened) Opened();
    } else if (type->IsOrDerivesFrom(VPanelClosedState::StaticType())) {
        // Entering the closed state without a close request, as a machine may do at its start,
        // must not raise Closed or hide anything.
        if (!_requestClosed) return;
        Closed();
        // A listener told of the close may have destroyed the panel, and then there is nothing
        // left to hide.
        if (!isDestroyed()) HideTeardown();
    }
}

void VPanel::HideTeardown() {
    if (engine::Camera* camera = _camera.get()) {
        camera->setEnabled(false);
        camera->depth = static_cast<float>(VDefine::Panel_Depth_Start);
        camera->transform().setPosition(kParkedPosition);
    }
    if (engine::Canvas* canvas = _canvas.get()) {
        canvas->setEnabled(false);
        canvas->transform().setLocalPosition(kParkedPosition);
    }
    // Stops the module's driving of this panel only after the closed state is reached, because the
    // closing state depends on the update passes.
    if (auto ui = V::UIModule()) ui->StopDriving(self());
}

// ---- passes ----

void VPanel::DoUpdate() {
    VLogic::DoUpdate();
    // The local copy keeps the machine alive if a state destroys the panel during the pass, since
    // DoDestroy clears the member. The base pass may destroy it as well, and then the copy is null
    // and the step is skipped.
    if (auto m = _machine) m->DoUpdate();
}

void VPanel::DoFixedUpdate() {
    VLogic::DoFixedUpdate();
    if (auto m = _machine) m->DoFixedUpdate();
}

void VPanel::DoLateUpdate() {
    VLogic::DoLateUpdate();
    if (auto m = _machine) m->DoLateUpdate();
}

void VPanel::DoOnGUI() {
    VLogic::DoOnGUI();
    if (auto m = _machine) m->DoOnGUI();
}

void VPanel::DoDestroy() {
    if (isDestroyed()) return;
    // Listeners go first, so nothing that follows in the teardown can reach them.
    onPanelStateChange.Clear();
    if (_machine) {
        _machine->onEnterState.Remove(_machineHandle);
        // Someone else may still hold the machine, such as a running pass, so it has to drop its
        // raw pointer to the panel before it is released here.
        _machine->ForgetPanel();
        _machine = nullptr;
    }
    if (engine::GameObject* root = _gameobject.get()) {
        auto panels = VPoolModule::Find<VPanelPool>();
        // Without a panel pool there is nowhere to return the root, so it is destroyed like one
        // from the scene.
        if (_gameObjectFromClient || !panels)
            engine::World::Destroy(root);
        else
            panels->RetrieveInstance(root, true);
    }
    _gameobject.reset();
    _rectTransform.reset();
    _view.reset();
    _animator.reset();
    _canvasGroup.reset();
    VLogic::DoDestroy();
}

}  // namespace framework

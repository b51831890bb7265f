#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "framework/core/VModule.h"
#include "framework/ui_data/VPanel.h"

namespace framework {

// Kind of UI asset, for the short-path rule.
enum class EUIAsset : int32_t { Panel = 0, UIFont = 1, Component = 2, Atlas = 3, UIEffect = 4, Texture = 5 };
const char* EUIAssetName(EUIAsset kind);

// The one place through which panels are opened, closed, focused and looked up. It pre-loads a
// panel before its first open, stacks the open panels into drawing levels, drives them, and
// delivers open and close callbacks from a later update once the panel really is open or
// closed, never inside the request.
class VUIModule : public VModule {
    ENGINE_TYPE(VUIModule, VModule)
  public:
    using PanelStateEvent = VPanelStateEvent;

    // Raised with every state change of every registered panel.
    PanelStateEvent onPanelStateChange;

    // Needs the entry object: its child "Canvas" is the UI template.
    VUIModule();

    // Registers the two loading panels.
    void Initialize() override;
    bool AddLogic(const VLogicPtr& logic, bool replaceParent) override;

    VPanelPtr GetPanel(Type t) const;
    template <class T>
    std::shared_ptr<T> GetPanel() const {
        return LogicCast<T>(GetPanel(T::StaticType()));
    }

    bool OpenPanel(Type panelType, bool direct, VPanelCallBack callBack, const ObjectArray& args = {});
    bool OpenPanel(const VPanelPtr& panel, bool direct, VPanelCallBack callBack,
                   const ObjectArray& args = {});
    template <class T>
    bool OpenPanel(bool direct, VPanelCallBack callBack = nullptr, const ObjectArray& args = {}) {
        return OpenPanel(T::StaticType(), direct, std::move(callBack), args);
    }

    void ClosePanel(Type t, bool direct, VPanelCallBack callBack = nullptr);
    void ClosePanel(const VPanelPtr& panel, bool direct, VPanelCallBack callBack = nullptr);
    template <class T>
    void ClosePanel(bool direct, VPanelCallBack callBack = nullptr) {
        ClosePanel(T::StaticType(), direct, std::move(callBack));
    }
    // Closes the listed types (except false) or every other registered type (except true), at
    // once and without callbacks. The loading panels are never closed this way.
    void ClosePanel(const std::vector<Type>& types, bool except);

    void TogglePanel(Type t, bool direct, VPanelCallBack callBack = nullptr, const ObjectArray& args = {});
    template <class T>
    void TogglePanel(bool direct, VPanelCallBack callBack = nullptr, const ObjectArray& args = {}) {
        TogglePanel(T::StaticType(), direct, std::move(callBack), args);
    }

    void FocusPanel(Type t);
    void FocusPanel(const VPanelPtr& target);
    template <class T>
    void FocusPanel() {
        FocusPanel(T::StaticType());
    }

    bool IsPanelWillOpened(const VPanel* target) const;
    template <class T>
    bool IsPanelWillOpened() const {
        return IsPanelWillOpened(GetPanel(T::StaticType()).get());
    }
    bool IsPanelOnTop(const VPanelPtr& target, bool containFixDepth,
                      const std::vector<VPanelPtr>* excludeList, bool requestOpened) const;
    template <class T>
    bool IsPanelOnTop(bool containFixDepth, const std::vector<VPanelPtr>* excludeList = nullptr,
                      bool requestOpened = false) const {
        return IsPanelOnTop(GetPanel(T::StaticType()), containFixDepth, excludeList, requestOpened);
    }
    VPanelPtr GetTopPanel(const std::vector<VPanelPtr>* excludeList, bool containFixDepth) const;

    bool IsTouchOrMouseOnUI(engine::Vec2 screenPosition) const;
    void PreLoadAllPanel();

    virtual std::string GetUIAssetShortPath(const std::string& assetName, EUIAsset assetType) const;
    // The rule itself, for callers without a module.
    static std::string UIAssetShortPath(const std::string& assetName, EUIAsset assetType);

    engine::Camera* templetCamera() const { return _templetCamera.get(); }
    engine::Canvas* templetCanvas() const { return _templetCanvas.get(); }
    engine::CanvasScaler* templetCanvasScale() const { return _templetCanvasScale.get(); }
    const std::shared_ptr<engine::AnimatorController>& defaultAnimatorController() const {
        return _defaultAnimatorController;
    }
    // Where the panels' canvases and cameras live: the entry object.
    engine::GameObject* uiRoot() const { return _uiRoot.get(); }
    float templetUIScale() const;
    bool enableUI() const;
    void setEnableUI(bool on);

    // The panel's teardown takes it off the drive list once it has closed.
    void StopDriving(const VPanelPtr& panel);

    void DoUpdate() override;
    void DoDestroy() override;

  private:
    void OnPanelPreLoadComplete(const VPanelPtr& panel);
    void Panel_onPanelStateChange(const VPanelPtr& panel, EPanelState state);
    void UpdatePanelLevel();
    bool IsWaitingToOpen(const VPanel* panel) const;
    static bool InList(const std::vector<VPanelPtr>& list, const VPanel* panel);
    static bool IsLoadingPanelType(Type t);
    template <class Ready>
    void Deliver(std::map<VPanelPtr, std::vector<VPanelCallBack>>& pending, Ready ready);

    engine::Ref<engine::GameObject> _uiRoot;
    engine::Ref<engine::Camera> _templetCamera;
    engine::Ref<engine::Canvas> _templetCanvas;
    engine::Ref<engine::CanvasScaler> _templetCanvasScale;
    std::shared_ptr<engine::AnimatorController> _defaultAnimatorController;
    std::map<VPanelPtr, bool> _waitOpenDirectDict;
    std::map<VPanelPtr, ObjectArray> _waitOpenArgsDict;
    std::map<VPanelPtr, std::vector<VPanelCallBack>> _waitOpenCallBackListDict;
    std::map<VPanelPtr, std::vector<VPanelCallBack>> _waitClosedCallBackListDict;
    std::vector<VPanelPtr> _dynamicDepthPanelList;
    std::vector<VPanelPtr> _fixDepthPanelList;
};

}  // namespace framework

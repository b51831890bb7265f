#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLogic.h"
#include "framework/ui_data/EPanelState.h"
#include "framework/ui_data/VDefine.h"
#include "framework/ui_data/VPanelMachine.h"
#include "framework/ui_data/VUIView.h"

namespace framework {

class VPanel;
using VPanelPtr = std::shared_ptr<VPanel>;
using VPanelCallBack = std::function<void(const VPanelPtr&)>;
using VPanelStateEvent = VMulticast<const VPanelPtr&, EPanelState>;

// The base of every screen. A panel has its own canvas and camera under the entry object, loads
// its root object from the panel pool before its first open, and moves through Closed, Opening,
// Opened and Closing following its animator. Only the UI module opens and closes panels.
class VPanel : public VLogic {
    ENGINE_TYPE(VPanel, VLogic)
  public:
    VPanelStateEvent onPanelStateChange;

    // Needs the UI module registered: the canvas and camera copy its template.
    explicit VPanel(std::string prefabName = "", int32_t fixDepth = VDefine::Panel_Dynamic_Depth);

    const std::string& prefabName() const { return _prefabName; }
    engine::Canvas* canvas() const { return _canvas.get(); }
    engine::CanvasScaler* canvasScale() const { return _canvasScale.get(); }
    engine::Camera* camera() const { return _camera.get(); }
    engine::GraphicRaycaster* graphicRaycaster() const { return _graphicRaycaster.get(); }
    engine::GameObject* gameobject() const { return _gameobject.get(); }
    engine::RectTransform* rectTransform() const { return _rectTransform.get(); }
    engine::Animator* animator() const { return _animator.get(); }
    engine::CanvasGroup* canvasGroup() const { return _canvasGroup.get(); }
    const std::shared_ptr<VPanelMachine>& machine() const { return _machine; }
    int32_t fixDepth() const { return _fixDepth; }
    bool requestOpened() const { return _requestOpened; }
    bool isOpening() const { return _requestOpened; }
    bool requestClosed() const { return _requestClosed; }
    bool isClosing() const { return _requestClosed; }
    bool isOpened() const;
    bool isClosed() const;
    float uiScale() const;

    // The view found when the root object was attached, when it is a T.
    template <class T>
    T* GetView() const {
        return engine::TypeCast<T>(_view.get());
    }

    // Loads what the panel needs, then calls callBack with the panel from a later update.
    void PreLoad(VPanelCallBack callBack, const ObjectArray& args);

    virtual std::vector<std::string> PreLoadUGUIAtlas(const ObjectArray& args);
    virtual std::vector<std::string> PreLoadTextures(const ObjectArray& args);
    virtual std::vector<std::string> PreLoadUIEffects(const ObjectArray& args);
    virtual std::vector<std::string> PreLoadComponents(const ObjectArray& args);
    virtual void UpdateLevels(int level);
    virtual void Open(bool direct, const ObjectArray& args);
    virtual void Opened();
    virtual void Close(bool direct);
    virtual void Closed();

    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoOnGUI() override;
    void DoDestroy() override;

    // The base name of the canvas and camera objects: the asset name, else the type name.
    std::string baseName() const;

  private:
    friend class VUIModule;
    // Finds or makes the canvas and camera; run at registration, once the panel's own type
    // (which names them when the asset name is empty) is known.
    void SetUpCanvas();
    bool IsRequested(const std::string& shortPath) const;
    VPanelPtr self();
    void Raise(EPanelState state);
    void OnMachineEnterState(const engine::TypeInfo* type);
    void Request(const std::string& shortPath);
    void OnPreloadAnswer(const std::string& shortPath);
    void OnPreLoadComplete();
    void AttachRoot(engine::GameObject* root);
    engine::GameObject* SceneRoot() const;
    void HideTeardown();

    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::CanvasScaler> _canvasScale;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::GraphicRaycaster> _graphicRaycaster;
    engine::Ref<engine::GameObject> _gameobject;
    engine::Ref<engine::RectTransform> _rectTransform;
    engine::Ref<VUIView> _view;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::CanvasGroup> _canvasGroup;
    std::shared_ptr<VPanelMachine> _machine;
    int _machineHandle = 0;
    bool _requestOpened = false;
    bool _requestClosed = false;
    std::string _prefabName;
    int32_t _fixDepth;
    std::vector<std::string> _inPreloadingAssetPathList;
    std::vector<VPanelCallBack> _preloadCallBackList;
    bool _gameObjectFromClient = false;
    bool _rootAttached = false;
};

}  // namespace framework

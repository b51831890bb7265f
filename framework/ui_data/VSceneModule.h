#pragma once
#include <memory>

#include "framework/core/VCallBackModule.h"
#include "framework/core/VModule.h"
#include "framework/ui_data/VScene.h"

namespace framework {

// Holds the scene that is current, drives it, and tells when one is entered or left.
class VSceneModule : public VModule {
    ENGINE_TYPE(VSceneModule, VModule)
public:
    // Null before the first scene and while a scene load runs.
    const VScenePtr& currentScene() const { return _currentScene; }

    // Null does nothing. The current scene is not left here: the scene-loading module left it
    // before the loader ran.
    void EnterScene(const VScenePtr& nextScene);
    // Takes the current scene off the drive list and destroys it.
    void LeaveCurrent();

    VMulticast<const VScenePtr&> onEnterScene;
    VMulticast<const VScenePtr&> onLeaveScene;

private:
    VScenePtr _currentScene;
};

using VSceneModulePtr = std::shared_ptr<VSceneModule>;

}  // namespace framework

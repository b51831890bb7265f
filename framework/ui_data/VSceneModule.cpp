/*
 * Changes the current scene: a new one is started before it joins the drive list, and listeners
 * are told last on entering and on leaving.
 */
#include "framework/ui_data/VSceneModule.h"

namespace framework {

void VSceneModule::EnterScene(const VScenePtr& nextScene) {
    if (!nextScene) return;
    _currentScene = nextScene;
    nextScene->DoStart();
    AddToDirveList(nextScene);
    onEnterScene(nextScene);
}

void VSceneModule::LeaveCurrent() {
    if (!_currentScene) return;
    // Kept in a local so that currentScene() is already null when the listeners run, while they
    // still receive the scene.
    VScenePtr left = std::move(_currentScene);
    _currentScene = nullptr;
    RemoveFromDirveList({left}, false, true);
    onLeaveScene(left);
}

}  // namespace framework

/*
 * Unloads the scene's bundle on destruction and drops the loader, so a repeated call does not
 * unload it again.
 */
#include "framework/ui_data/VScene.h"

#include "framework/core/V.h"
#include "framework/core/VLoadModule.h"

namespace framework {

void VScene::DoDestroy() {
    if (_sceneLoader) {
        if (auto loadModule = V::LoadModule()) loadModule->UnLoadBundle(_sceneLoader->sceneBundlePath());
        _sceneLoader = nullptr;
    }
    VLogic::DoDestroy();
}

}  // namespace framework

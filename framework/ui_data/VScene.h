#pragma once
#include <memory>

#include "framework/core/VLogic.h"
#include "framework/ui_data/VSceneLoader.h"

namespace framework {

// A scene of the game: a logic object paired with the loader of its scene bundle. The scene
// module calls DoStart when it enters the scene and destroys it when the next load begins.
class VScene : public VLogic {
    ENGINE_TYPE(VScene, VLogic)
public:
    explicit VScene(VSceneLoaderPtr sceneLoader) : _sceneLoader(std::move(sceneLoader)) {}

    const VSceneLoaderPtr& sceneLoader() const { return _sceneLoader; }

    // Gives back the one use of the scene bundle; a derived scene destroys its own objects first.
    void DoDestroy() override;

private:
    VSceneLoaderPtr _sceneLoader;
};

using VScenePtr = std::shared_ptr<VScene>;

// Adds nothing to its base.
class VSingleScene : public VScene {
    ENGINE_TYPE(VSingleScene, VScene)
public:
    using VScene::VScene;
};

}  // namespace framework

#pragma once
#include "framework/core/VLaunchLoader.h"
#include "framework/ui_data/VSceneLoadModule.h"

// The game's launch loader: the framework's stages, then the daily tasks read their rows.
class MLaunchLoader : public framework::VLaunchLoader {
    ENGINE_TYPE(MLaunchLoader, framework::VLaunchLoader)
  public:
    MLaunchLoader() = default;
    void LoadOtherAssets() override;
};

// The game's scene-loading module, built with the game's launch loader; it takes the framework
// scene-loading module's place in the registry.
class MSceneLoaderModule : public framework::VSceneLoadModule {
    ENGINE_TYPE(MSceneLoaderModule, framework::VSceneLoadModule)
  public:
    MSceneLoaderModule();
};

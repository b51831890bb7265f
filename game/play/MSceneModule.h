#pragma once
#include "framework/ui_data/VSceneModule.h"

// The game's scene module; it takes the framework scene module's place in the registry.
class MSceneModule : public framework::VSceneModule {
    ENGINE_TYPE(MSceneModule, framework::VSceneModule)
  public:
    MSceneModule() = default;
};

#pragma once
#include "framework/ui_data/VUIModule.h"

// The game's UI module: it takes the framework UI module's place, registers the game's panels
// and turns the back key into the back operation of the topmost open game panel. Least form:
// it registers the panels that exist so far, in their places of the full list.
class MUIModule : public framework::VUIModule {
    ENGINE_TYPE(MUIModule, framework::VUIModule)
  public:
    static constexpr double BACK_KEY_GUARD = 2.0;

    MUIModule();
    void Initialize() override;
    void DoUpdate() override;

  private:
    void HandleBackKey();
    bool _backGuard = false;
    double _backGuardSince = 0;
};

#pragma once
#include <functional>
#include <vector>

#include "framework/ui_data/VUIModule.h"

// The game's UI module: it takes the framework UI module's place, registers every game panel in
// one fixed order and turns the back key into the back operation of the topmost open game panel.
class MUIModule : public framework::VUIModule {
    ENGINE_TYPE(MUIModule, framework::VUIModule)
  public:
    // A press whose key-up was missed is forgotten after this long (unscaled seconds).
    static constexpr float BACK_KEY_GUARD = 2.0f;

    using PanelFactory = std::function<framework::VLogicPtr()>;
    // The game's panels in registration order.
    static const std::vector<PanelFactory>& PanelRegistry();

    MUIModule();
    void Initialize() override;
    void DoUpdate() override;

    bool isPressed() const { return _isPressed; }

  private:
    void HandleBackKey();
    bool _isPressed = false;
    float _resetTime = -1;
};

#pragma once
#include <functional>

#include "game/screens/MPlaceholderPanel.h"

// Least form of the rating prompt.
class MRatePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MRatePanel, MPlaceholderPanel)
  public:
    // The opener's callback hears the outcome: 1 rated, 0 declined.
    struct MRatePanelArgs {
        explicit MRatePanelArgs(std::function<void(int)> callback_) : callback(std::move(callback_)) {}
        std::function<void(int)> callback;
    };

    MRatePanel() : MPlaceholderPanel("rate_panel", MPanelType::Middle) {}
};

// Least form of the star rating board.
class MStarRatePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MStarRatePanel, MPlaceholderPanel)
  public:
    MStarRatePanel() : MPlaceholderPanel("starrate_panel", MPanelType::Middle) {}
};

// Least form of the thanks after rating.
class MThankPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MThankPanel, MPlaceholderPanel)
  public:
    MThankPanel() : MPlaceholderPanel("thank_panel", MPanelType::Middle) {}
};

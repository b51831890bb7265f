#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the rating prompt.
class MRatePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MRatePanel, MPlaceholderPanel)
  public:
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

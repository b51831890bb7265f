#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the free-gem panel.
class MFreegemPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MFreegemPanel, MPlaceholderPanel)
  public:
    MFreegemPanel() : MPlaceholderPanel("freegems_panel", MPanelType::Middle) {}
};

// Least form of the ad prize boxes.
class MAdPrizePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MAdPrizePanel, MPlaceholderPanel)
  public:
    MAdPrizePanel() : MPlaceholderPanel("adprize_panel", MPanelType::Middle) {}
};

// Least form of the prop prize.
class MAdPropPrizePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MAdPropPrizePanel, MPlaceholderPanel)
  public:
    MAdPropPrizePanel() : MPlaceholderPanel("adpropprize_panel", MPanelType::Middle) {}
};

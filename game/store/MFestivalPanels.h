#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the festival reward panel.
class MSpecialFestivalRewardPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MSpecialFestivalRewardPanel, MPlaceholderPanel)
  public:
    MSpecialFestivalRewardPanel() : MPlaceholderPanel("hlwreward_panel", MPanelType::Full) {}
};

#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the social-page reward panel.
class MGotFBRewardPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MGotFBRewardPanel, MPlaceholderPanel)
  public:
    MGotFBRewardPanel() : MPlaceholderPanel("reward_panel", MPanelType::Full) {}
};

// Least form of the daily share panel.
class MDailySharePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MDailySharePanel, MPlaceholderPanel)
  public:
    MDailySharePanel() : MPlaceholderPanel("dailyshare_panel", MPanelType::Full) {}
};

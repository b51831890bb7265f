#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the level list.
class MChallengePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MChallengePanel, MPlaceholderPanel)
  public:
    MChallengePanel() : MPlaceholderPanel("challenge_panel", MPanelType::Full) {}
};

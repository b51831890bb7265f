#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the pause panel.
class MPausePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MPausePanel, MPlaceholderPanel)
  public:
    MPausePanel() : MPlaceholderPanel("pause_panel", MPanelType::Full) {}
};

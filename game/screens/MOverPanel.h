#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the level-end panel.
class MOverPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MOverPanel, MPlaceholderPanel)
  public:
    MOverPanel() : MPlaceholderPanel("over_panel", MPanelType::Full) {}
};

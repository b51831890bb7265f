#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the revive panel.
class MRevivePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MRevivePanel, MPlaceholderPanel)
  public:
    MRevivePanel() : MPlaceholderPanel("revive_panel", MPanelType::Full) {}
};

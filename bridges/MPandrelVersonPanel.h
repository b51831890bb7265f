#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the update prompt.
class MPandrelVersonPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MPandrelVersonPanel, MPlaceholderPanel)
  public:
    MPandrelVersonPanel() : MPlaceholderPanel("verson_panel", MPanelType::Full) {}
};

#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the cloud-or-local archive choice.
class MContrastPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MContrastPanel, MPlaceholderPanel)
  public:
    MContrastPanel() : MPlaceholderPanel("contrast_panel", MPanelType::Full) {}
};

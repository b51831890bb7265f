#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the two-button confirmation.
class MConfirmPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MConfirmPanel, MPlaceholderPanel)
  public:
    MConfirmPanel() : MPlaceholderPanel("confirm_panel", MPanelType::Full) {}
};

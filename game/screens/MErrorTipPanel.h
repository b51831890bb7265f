#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the timed tip.
class MErrorTipPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MErrorTipPanel, MPlaceholderPanel)
  public:
    MErrorTipPanel() : MPlaceholderPanel("error_tips_panel", MPanelType::Middle) {}
};

#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the add-ball tip.
class MaddBallTipPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MaddBallTipPanel, MPlaceholderPanel)
  public:
    MaddBallTipPanel() : MPlaceholderPanel("addBallTips_panel", MPanelType::Full) {}
};

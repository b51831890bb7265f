#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the prop help list.
class MPropTipsPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MPropTipsPanel, MPlaceholderPanel)
  public:
    MPropTipsPanel() : MPlaceholderPanel("propTips_panel", MPanelType::Middle) {}
};

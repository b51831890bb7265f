#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the super-aim offer panel, opened when a super-aim trial ends.
class MSuperaimSalePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MSuperaimSalePanel, MPlaceholderPanel)
  public:
    MSuperaimSalePanel() : MPlaceholderPanel("SuperAimBuy_panel", MPanelType::Full) {}
};

#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the limited-time sale.
class MPromotionPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MPromotionPanel, MPlaceholderPanel)
  public:
    MPromotionPanel() : MPlaceholderPanel("promotion_panel", MPanelType::Middle) {}
};

// Least form of the new-player gift.
class MNewPlayerGiftPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MNewPlayerGiftPanel, MPlaceholderPanel)
  public:
    MNewPlayerGiftPanel() : MPlaceholderPanel("newplayergift_panel", MPanelType::Full) {}
};

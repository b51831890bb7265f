#pragma once
#include <string>

#include "game/screens/MPlaceholderPanel.h"

// Arguments of the super-aim tip.
struct SuperAimTipPanelArgs {
    std::string title;
    std::string content;
};

// Least form of the super-aim tip.
class MSuperAimTipPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MSuperAimTipPanel, MPlaceholderPanel)
  public:
    MSuperAimTipPanel() : MPlaceholderPanel("superaimtips_panel", MPanelType::Middle) {}
};

// Least form of the gift show.
class MShowGiftPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MShowGiftPanel, MPlaceholderPanel)
  public:
    MShowGiftPanel() : MPlaceholderPanel("showgift_panel", MPanelType::Middle) {}
};

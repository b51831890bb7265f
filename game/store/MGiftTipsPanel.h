#pragma once
#include <string>

#include "game/screens/MPlaceholderPanel.h"
#include "game/store/EGiftType.h"

// Arguments of the reward pop-up.
struct GiftTipsArgs {
    EGiftType giftType = EGiftType::Coin;
    int number = 0;
    std::string title_text;
    std::string content_text;
};

// Least form of the reward pop-up: shows the title, the content and, for coins, "+amount". It
// only shows; the caller grants the reward.
class MGiftTipsPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MGiftTipsPanel, MPlaceholderPanel)
  public:
    MGiftTipsPanel() : MPlaceholderPanel("giftTips_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    // The record it was last opened with.
    const GiftTipsArgs& args() const { return _args; }

  private:
    GiftTipsArgs _args;
};

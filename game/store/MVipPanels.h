#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the subscription offer.
class MVipFullPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MVipFullPanel, MPlaceholderPanel)
  public:
    MVipFullPanel() : MPlaceholderPanel("vipfull_panel", MPanelType::Full) {}
};

// Least form of the subscription pop-up.
class MVipPopPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MVipPopPanel, MPlaceholderPanel)
  public:
    MVipPopPanel() : MPlaceholderPanel("vippop_panel", MPanelType::Full) {}
};

// Least form of the subscriber tip panel; the caller grants the daily gift in its open callback.
class MVipTipPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MVipTipPanel, MPlaceholderPanel)
  public:
    MVipTipPanel() : MPlaceholderPanel("viptip_panel", MPanelType::Middle) {}
};

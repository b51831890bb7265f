#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the level-start panel; its fixed depth keeps it above play.
class MGameStartPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MGameStartPanel, MPlaceholderPanel)
  public:
    MGameStartPanel() : MPlaceholderPanel("gamestart_panel", MPanelType::Middle, 500) {}
};

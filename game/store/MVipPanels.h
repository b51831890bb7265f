#pragma once
#include <string>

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
    // Where the pop-up is shown.
    struct MPopOpenArgs {
        explicit MPopOpenArgs(std::string scene_) : scene(std::move(scene_)) {}
        std::string scene;
    };

    MVipPopPanel() : MPlaceholderPanel("vippop_panel", MPanelType::Full) {}
};

#pragma once
#include <functional>

#include "game/screens/MPlaceholderPanel.h"

// Least form of the in-game panel: it lies over the play field showing the level number. It
// keeps the rules other screens rely on: opening it closes the other panels but the few that
// may stay above play, and opening it away from the play scene goes back into play.
class MGamePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MGamePanel, MPlaceholderPanel)
  public:
    MGamePanel() : MPlaceholderPanel("game_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;

    // The game entry's way back into play; set by the entry when it starts.
    static inline std::function<void()> enterGamingScene;
};

#pragma once

class GamingScene;

// Presses on the bare board: a press that no screen element takes starts a touch of the board,
// its release ends it. The in-game bar's own touch area is a screen element and so takes its
// presses first; this keeps the board playable wherever no screen covers it.
class BoardTouchArea {
  public:
    // Once per frame, before the aim strategy reads the touch.
    void Update(GamingScene& scene);
    bool ownsTouch() const { return _ownsTouch; }

  private:
    bool _ownsTouch = false;
};

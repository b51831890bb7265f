#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"

class MHomePanelView : public framework::VUIView {
    ENGINE_TYPE(MHomePanelView, framework::VUIView)
  public:
    engine::Text* coin_text() const { return GetField<engine::Text>("coin_text"); }
    engine::Text* level_text() const { return GetField<engine::Text>("level_text"); }
    engine::Button* play_button() const { return GetField<engine::Button>("play_button"); }
    // Templates name it "MHomePanelView".
    static void RegisterComponent();
};

// Least form of the home panel: the coin count, the highest unlocked level and Play, which
// starts that level in the play scene and opens the game panel.
class MHomePanel : public MPanel {
    ENGINE_TYPE(MHomePanel, MPanel)
  public:
    MHomePanel() : MPanel("home_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;
    void OnPlay();

  private:
    void ShowCoins(int coins);
    // The row key of the highest unlocked level and its number; 0 when the level list is empty.
    int HighestUnlockedLevel(int& levelNumber) const;
    int _coinHandle = 0;
    bool _playBound = false;
};

#pragma once
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"

class MHomePanelView : public framework::VUIView {
    ENGINE_TYPE(MHomePanelView, framework::VUIView)
  public:
    engine::Text* coin_text() const { return GetField<engine::Text>("coin_text"); }
    engine::Text* level_text() const { return GetField<engine::Text>("level_text"); }
    engine::Button* play_button() const { return GetField<engine::Button>("play_button"); }
    engine::Button* task_button() const { return GetField<engine::Button>("task_button"); }
    engine::Text* task_text() const { return GetField<engine::Text>("task_text"); }
    engine::Image* task_red_dot() const { return GetField<engine::Image>("task_red_dot"); }
    // Templates name it "MHomePanelView".
    static void RegisterComponent();
};

// Least form of the home panel: the coin count, the highest unlocked level, Play, which
// starts that level in the play scene and opens the game panel, and the task button with its
// red dot.
class MHomePanel : public MPanel {
    ENGINE_TYPE(MHomePanel, MPanel)
  public:
    static constexpr int TASK_TEXT = 117001;

    MHomePanel() : MPanel("home_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;
    void OnPlay();
    void OnTask();
    // True while any of the five task chains has a step left to claim.
    static bool HasUnfinishedTask();
    void RefreshTaskRedDot();

  private:
    void ShowCoins(int coins);
    void BindButtons();
    // The row key of the highest unlocked level and its number; 0 when the level list is empty.
    int HighestUnlockedLevel(int& levelNumber) const;
    int _coinHandle = 0;
    // Panels closing above the home panel may have changed the chains (a claim on the task panel).
    int _panelStateHandle = 0;
    bool _buttonsBound = false;
};

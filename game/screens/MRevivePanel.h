#pragma once
#include <functional>

#include "game/screens/MPlaceholderPanel.h"

// Least form of the revive offer: it shows its template; OK revives, closing it without a
// revive ends the level.
class MRevivePanel : public MPlaceholderPanel {
    ENGINE_TYPE(MRevivePanel, MPlaceholderPanel)
  public:
    struct ReviveArgs {
        ReviveArgs(int reviveState, std::function<void()> getAction)
            : ReviveState(reviveState), GetAction(std::move(getAction)) {}
        int ReviveState;
        std::function<void()> GetAction;
    };

    MRevivePanel() : MPlaceholderPanel("revive_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnPressBack() override;
    // Runs the revive once and closes.
    void Revive();
    // Closes without a revive: the level ends.
    void GiveUp();

    const std::optional<ReviveArgs>& openArgs() const { return _args; }

  private:
    std::optional<ReviveArgs> _args;
};

#pragma once
#include <optional>
#include <vector>

#include "game/screens/MPlaceholderPanel.h"

// Least form of the level-start panel: it names the level it was opened for.
class MGameStartPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MGameStartPanel, MPlaceholderPanel)
  public:
    struct MGameStartPanelArgs {
        MGameStartPanelArgs(int level_, std::vector<std::vector<int>> typeArrays_)
            : level(level_), typeArrays(std::move(typeArrays_)) {}
        int level;
        // The level's block-type grid, the last row lowest.
        std::vector<std::vector<int>> typeArrays;
    };

    static constexpr int FIX_DEPTH = 500;
    MGameStartPanel() : MPlaceholderPanel("gamestart_panel", MPanelType::Middle, FIX_DEPTH) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    const std::optional<MGameStartPanelArgs>& panelargs() const { return _panelargs; }

  private:
    std::optional<MGameStartPanelArgs> _panelargs;
};

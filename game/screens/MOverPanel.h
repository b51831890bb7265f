#pragma once
#include <optional>

#include "game/screens/MPlaceholderPanel.h"

// The level-end panel's open argument. Every level end pays the coins of its stars, so the
// reward flag is always set.
struct MOverPanelArgs {
    MOverPanelArgs(int score_, int stars_, bool /*isReward_*/, int sortIndex_)
        : score(score_), stars(stars_), isReward(true), sortIndex(sortIndex_) {}
    int score;
    int stars;
    bool isReward;
    int sortIndex;
};

// Least form of the level-end panel: it shows the level, score and stars it was opened with.
class MOverPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MOverPanel, MPlaceholderPanel)
  public:
    MOverPanel() : MPlaceholderPanel("over_panel", MPanelType::Full) {}
    void Open(bool direct, const framework::ObjectArray& args) override;
    // The record of the last opening that carried one.
    const std::optional<MOverPanelArgs>& openArgs() const { return _openArgs; }

  private:
    std::optional<MOverPanelArgs> _openArgs;
};

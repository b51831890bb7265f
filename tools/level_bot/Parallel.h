#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/level_bot/LevelBot.h"

namespace levelbot {

struct RunConfig {
    std::string packageDir;
    std::string levelTable;  // empty: the package's own table
    std::string workDir;     // each process keeps its data folder below it
    BotSettings settings;
    std::optional<BotSettings> strong;  // also play every level with this search
    int jobs = 1;
};

// Plays the levels in worker processes, each with the whole game launched once (the game's
// singletons are per process). onResult gets every result in level order as soon as it and
// all before it are in. The results come back in the order of `levels`; false with a message
// when a worker could not start the game.
bool RunLevels(const RunConfig& config, const std::vector<int>& levels,
               const std::function<void(const LevelResult&)>& onResult, std::vector<LevelResult>& out,
               std::string& error);

// "1-2000", "7", "1-2000/100" (every hundredth from the first) or a comma-separated list of
// those; empty when unreadable.
std::vector<int> ParseLevels(const std::string& text);

}  // namespace levelbot

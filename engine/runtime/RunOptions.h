#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The executable's command line.
struct RunOptions {
    bool headless = false;
    int64_t frames = -1;
    std::string screenshot;
    int64_t screenshotAt = -1;
    std::string dataDir;
    std::string packageDir;
    std::string inputFile;
    std::string recordFile;  // --record: the session's input written as an input script
    std::optional<uint64_t> seed;
    std::string clock;  // "YYYY-MM-DD HH:MM:SS"
    std::string platformScript;  // the stand-in platform host's script; empty: no activity
    // The simulated device's screen in pixels.
    int screenWidth = 540;
    int screenHeight = 960;
    bool help = false;

    // False with `error` set on an unknown flag or a bad value.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
    // $XDG_DATA_HOME/<game>, else $HOME/.local/share/<game>.
    static std::string DefaultDataDir(const std::string& game);
};

}  // namespace engine

#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The executable's command line.
struct RunOptions {
    bool headless = false;
    bool drawEveryFrame = false;  // headless: draw frames nobody captures too
    int64_t frames = -1;
    std::string screenshot;
    int64_t screenshotAt = -1;
    std::string dataDir;
    std::string packageDir;
    std::string inputFile;
    std::string recordFile;  // --record: the session's input written as an input script
    std::optional<uint64_t> seed;
    std::string clock;           // "YYYY-MM-DD HH:MM:SS"
    std::string platformScript;  // the stand-in platform host's script; empty: no activity
    // The simulated device's screen in pixels.
    int screenWidth = 540;
    int screenHeight = 960;
    // How long each launch splash stays at least; -1 keeps the game's own time (test runs shorten it).
    int64_t splashSeconds = -1;
    bool help = false;
    bool version = false;

    // One flag of the command line: its line in --help and what it sets. Every flag is one
    // entry of Flags(), so a new flag is one line there.
    struct Flag {
        const char* name;   // "--frames"
        const char* alias;  // "-h", or nullptr
        const char* value;  // what follows the flag ("N"), or nullptr for a switch
        const char* help;
        // Takes the value (empty for a switch); false with `error` set when it is bad.
        bool (*apply)(RunOptions& options, const std::string& value, std::string& error);
    };
    static std::span<const Flag> Flags();

    // False with `error` set on an unknown flag or a bad value.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    // One line of synopsis, for a bad command line.
    static std::string Usage();
    // The whole --help text: every flag, the default data folder, the input-script format and
    // the keys.
    static std::string Help(const std::string& game);
    // $XDG_DATA_HOME/<game>, else $HOME/.local/share/<game>.
    static std::string DefaultDataDir(const std::string& game);
};

}  // namespace engine

// The level bot's throughput on one core: every hundredth level of the packaged level table
// played in this process through the play scene, as level_bot plays them.
//
//   level_bot_bench [--levels 1-2000/100]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tools/level_bot/LevelBot.h"
#include "tools/level_bot/Parallel.h"

// Plays the chosen levels one after another in a single session and reports wins, turns, frames
// and the rates worked out from wall time. Settings are loaded and the session is opened before
// the clock starts, and it is closed after the clock stops, so neither counts towards the rates.
// The exit code is 2 when the level list, the settings or the package cannot be used, and 0
// otherwise, even if levels are lost.
int main(int argc, char** argv) {
    std::string levelsText = "1-2000/100";
    if (argc == 3 && std::strcmp(argv[1], "--levels") == 0) levelsText = argv[2];
    const std::vector<int> levels = levelbot::ParseLevels(levelsText);
    levelbot::BotSettings settings;
    std::string error;
    if (levels.empty() ||
        !levelbot::BotSettings::Load(BOUNCE_SOURCE_DIR "/tools/level_bot/bot.ini", settings, error)) {
        std::fprintf(stderr, "level_bot_bench: %s\n", error.empty() ? "bad --levels" : error.c_str());
        return 2;
    }
    // Memory-backed storage is preferred so that disk speed weighs less on the result; the process
    // id keeps simultaneous runs apart.
    const std::filesystem::path tmp =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::string dir = (tmp / ("level_bot_bench_" + std::to_string(::getpid()))).string();
    levelbot::BotSession session;
    if (!session.Open(BOUNCE_BINARY_DIR "/package", dir, "", error)) {
        std::fprintf(stderr, "level_bot_bench: %s\n", error.c_str());
        return 2;
    }
    int won = 0, turns = 0;
    long long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int level : levels) {
        const levelbot::LevelResult r = session.Play(level, settings);
        won += r.won;
        turns += r.turns;
        frames += r.frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session.Close();
    std::filesystem::remove_all(dir);
    // For example, 20 levels in 30 s give 20 * 60 / 30 = 40 per minute, from which the report
    // extrapolates 2000 / 40 = 50 min.
    const double perMinute = seconds > 0 ? levels.size() * 60.0 / seconds : 0;
    std::printf("level bot, one core, levels %s: %zu levels (%d won), %d turns, %lld frames in %.1f s\n",
                levelsText.c_str(), levels.size(), won, turns, frames, seconds);
    std::printf("  %.1f levels per minute, %.0f frames per second; 2000 levels would take %.0f min on one core\n",
                perMinute, seconds > 0 ? frames / seconds : 0.0, perMinute > 0 ? 2000 / perMinute : 0.0);
    return 0;
}

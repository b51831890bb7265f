// Plays levels of the level table headless through the game's play scene and reports how each
// one went.
//   level_bot [--levels 1-2000[/N]] [--table levels.csv] [--package DIR] [--settings bot.ini]
//             [--csv out.csv] [--chart out.png] [--jobs N]
//   level_bot --chart out.png --from out.csv      (draws the chart of an earlier run)
// Exits 1 when a level is lost, 2 on bad arguments or when the game cannot start.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tools/level_bot/Chart.h"
#include "tools/level_bot/Parallel.h"

using namespace levelbot;

namespace {

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--levels A-B[/N]] [--table FILE] [--package DIR] [--settings FILE] [--csv FILE]\n"
                 "          [--chart FILE.png] [--jobs N]\n"
                 "       %s --chart FILE.png --from FILE.csv\n",
                 self, self);
    return 2;
}

double PerBall(const LevelResult& r) { return r.balls > 0 ? double(r.numbers) / r.balls : 0; }

}  // namespace

int main(int argc, char** argv) {
    RunConfig config;
    config.packageDir = std::string(BOUNCE_BINARY_DIR) + "/package";
    config.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string levelsText = "1-2000", settingsPath = std::string(BOUNCE_SOURCE_DIR) + "/tools/level_bot/bot.ini";
    std::string csvPath, chartPath, fromCsv;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--levels" && (v = next()))
            levelsText = v;
        else if (a == "--table" && (v = next()))
            config.levelTable = v;
        else if (a == "--package" && (v = next()))
            config.packageDir = v;
        else if (a == "--settings" && (v = next()))
            settingsPath = v;
        else if (a == "--csv" && (v = next()))
            csvPath = v;
        else if (a == "--chart" && (v = next()))
            chartPath = v;
        else if (a == "--from" && (v = next()))
            fromCsv = v;
        else if (a == "--trace")
            trace = true;
        else if (a == "--jobs" && (v = next()))
            config.jobs = std::atoi(v);
        else
            return Usage(argv[0]);
    }
    std::string error;
    if (!fromCsv.empty()) {
        std::vector<ChartPoint> points;
        if (chartPath.empty() || !ReadChartCsv(fromCsv, points, error) || !DrawChart(points, chartPath, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.empty() ? "--from needs --chart" : error.c_str());
            return 2;
        }
        std::printf("chart: %s\n", chartPath.c_str());
        return 0;
    }
    const std::vector<int> levels = ParseLevels(levelsText);
    if (levels.empty() || config.jobs < 1) return Usage(argv[0]);
    if (!BotSettings::Load(settingsPath, config.settings, error)) {
        std::fprintf(stderr, "level_bot: %s\n", error.c_str());
        return 2;
    }
    config.settings.trace = trace;
    // The game saves (and syncs) after every turn; a memory-backed folder keeps that cheap.
    const std::filesystem::path tmp =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    config.workDir = (tmp / ("level_bot_" + std::to_string(::getpid()))).string();

    std::ofstream csv;
    if (!csvPath.empty()) {
        csv.open(csvPath);
        csv << "level,key,won,turns,score,stars,rows,balls,blocks,numbers,numbers_per_ball,recalls,trials,frames,note\n";
    }
    const auto start = std::chrono::steady_clock::now();
    int won = 0, lost = 0;
    long long turns = 0, frames = 0;
    std::vector<LevelResult> results;
    const bool ok = RunLevels(
        config, levels,
        [&](const LevelResult& r) {
            (r.won ? won : lost)++;
            turns += r.won ? r.turns : 0;
            frames += r.frames;
            std::printf("level %d %s turns %d score %d stars %d  rows %d balls %d blocks %d number/ball %.1f%s%s\n",
                        r.level, r.won ? "won " : "LOST", r.turns, r.score, r.stars, r.rows, r.balls, r.blocks,
                        PerBall(r), r.note.empty() ? "" : "  ", r.note.c_str());
            std::fflush(stdout);
            if (csv) {
                char perBall[32];
                std::snprintf(perBall, sizeof perBall, "%.2f", PerBall(r));
                csv << r.level << ',' << r.key << ',' << (r.won ? 1 : 0) << ',' << r.turns << ',' << r.score << ','
                    << r.stars << ',' << r.rows << ',' << r.balls << ',' << r.blocks << ',' << r.numbers << ','
                    << perBall << ',' << r.recalls << ',' << r.trials << ',' << r.frames << ',' << r.note << '\n';
            }
        },
        results, error);
    std::filesystem::remove_all(config.workDir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("summary: %d levels (%s), %d won, %d lost; %.1f turns per won level on average; %lld frames; "
                "%.0f s with %d processes, %.1f levels per minute\n",
                won + lost, levelsText.c_str(), won, lost, won ? double(turns) / won : 0.0, frames, seconds,
                config.jobs, seconds > 0 ? (won + lost) * 60.0 / seconds : 0.0);
    if (!ok) {
        std::fprintf(stderr, "level_bot: %s\n", error.c_str());
        return 2;
    }
    if (csv) {
        csv.close();
        std::printf("csv: %s\n", csvPath.c_str());
    }
    if (!chartPath.empty()) {
        std::vector<ChartPoint> points;
        for (const auto& r : results) points.push_back({r.level, r.won, r.rows, PerBall(r), r.turns});
        if (!DrawChart(points, chartPath, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.c_str());
            return 2;
        }
        std::printf("chart: %s\n", chartPath.c_str());
    }
    return lost > 0 ? 1 : 0;
}

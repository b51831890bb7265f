// Plays levels of the level table headless through the game's play scene and reports how each
// one went.
//   level_bot [--levels 1-2000[/N]] [--table levels.csv] [--package DIR] [--settings bot.ini]
//             [--csv out.csv] [--chart out.png] [--jobs N] [--strong strong.ini]
//             [--three-stars BOT_BELOW,STRONG_ABOVE]   (exits 1 unless the bot earns three stars on
//             fewer than BOT_BELOW of the levels and the strong search on more than STRONG_ABOVE)
//   level_bot --aims SHARE [--aim-turns N] [--levels 1] ...   (plays each level once per aim
//             angle, the first N turns (3) at that angle and the rest as the bot plays; exits 1
//             when a level is won with fewer than SHARE of the aims)
//   level_bot --from out.csv [--chart out.png] [--table levels.csv]
//             (reports on an earlier run and draws its chart; with a table its stars are
//             counted against that table's three-star scores)
// Exits 1 when a level is lost, 2 on bad arguments or when the game cannot start.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tools/level_bot/Chart.h"
#include "tools/level_bot/Parallel.h"

using namespace levelbot;

namespace {

// Returns the exit status itself, so a caller can end with return Usage(argv[0]). The format holds
// three %s for the program name, one for each form of the command, so adding a form means adding
// another self.
int Usage(const char* self) {
    std::fprintf(
        stderr,
        "usage: %s [--levels A-B[/N]] [--table FILE] [--package DIR] [--settings FILE] [--csv FILE]\n"
        "          [--chart FILE.png] [--jobs N] [--strong FILE] [--three-stars BOT_BELOW,STRONG_ABOVE]\n"
        "       %s --aims SHARE [--aim-turns N] [--levels A-B] [--settings FILE] [--jobs N]\n"
        "       %s --from FILE.csv [--chart FILE.png] [--table FILE]\n",
        self, self, self);
    return 2;
}

// The cast keeps the fraction: 45 numbers over 10 balls give 4.5. A result without balls gives 0
// instead of a division by zero.
double PerBall(const LevelResult& r) { return r.balls > 0 ? double(r.numbers) / r.balls : 0; }

double Percent(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0; }

// How the levels of a run went, star by star, for the bot and for its strong search.
struct Tally {
    // Strong losses are counted only when the caller says a strong search was played, so
    // strongPlayed stays 0 in a plain run and switches off the second line of Print.
    int won = 0, lost = 0, strongLost = 0, strongPlayed = 0;
    int stars[4] = {}, strongStars[4] = {};

    // Counts one level. The caller must pass the same value of strong for a whole run, because
    // strongPlayed is the divisor of the strong shares.
    void Add(const ChartPoint& p, bool strong) {
        (p.won ? won : lost)++;
        // The clamp keeps the index inside the four slots. A lost level goes into lost and not
        // into stars[0], so stars[0] holds levels that were won with no star.
        if (p.won) ++stars[std::clamp(p.stars, 0, 3)];
        if (!strong) return;
        ++strongPlayed;
        p.strongWon ? ++strongStars[std::clamp(p.strongStars, 0, 3)] : ++strongLost;
    }
    // A fraction from 0 to 1, not a percentage, with lost levels in the divisor: 30 three-star
    // levels among 180 won and 20 lost give 30 / 200 = 0.15. The limits of --three-stars are
    // compared on this same scale.
    double ThreeStarShare() const { return won + lost > 0 ? double(stars[3]) / (won + lost) : 0; }
    double StrongThreeStarShare() const { return strongPlayed ? double(strongStars[3]) / strongPlayed : 0; }
    void Print() const {
        // Percentages are taken over all levels played, lost ones included. Wins without a star
        // are not listed, so the printed counts can add up to less than n.
        const int n = won + lost;
        std::printf(
            "stars: the bot's levels with 3 stars %d (%.1f %%), 2 stars %d (%.1f %%), 1 star %d (%.1f %%), "
            "lost %d\n",
            stars[3], Percent(stars[3], n), stars[2], Percent(stars[2], n), stars[1], Percent(stars[1], n),
            lost);
        if (strongPlayed)
            std::printf(
                "stars: the strong search's levels with 3 stars %d (%.1f %%), 2 stars %d (%.1f %%), 1 star "
                "%d "
                "(%.1f %%), lost %d\n",
                strongStars[3], Percent(strongStars[3], strongPlayed), strongStars[2],
                Percent(strongStars[2], strongPlayed), strongStars[1], Percent(strongStars[1], strongPlayed),
                strongLost);
    }
};

// Fills the point by position, so the order here has to follow the order of ChartPoint's members.
// Both the tally and the chart of a live run are fed through this conversion.
ChartPoint PointOf(const LevelResult& r) {
    return {r.level, r.won,   r.rows,      PerBall(r),    r.turns,
            r.score, r.stars, r.strongWon, r.strongScore, r.strongStars};
}

// An earlier run's CSV: its summary and stars, counted again against a table when one is given.
int Report(const std::string& csvPath, const std::string& tablePath, const std::string& chartPath) {
    std::vector<ChartPoint> points;
    std::map<int, int> threeStars;
    std::string error;
    // The table is read only when a path was given and the CSV could be read. Whichever read
    // fails, its message is in error.
    if (!ReadChartCsv(csvPath, points, error) ||
        (!tablePath.empty() && !ReadThreeStarScores(tablePath, threeStars, error))) {
        std::fprintf(stderr, "level_bot: %s\n", error.c_str());
        return 2;
    }
    Tally tally;
    bool strong = false;
    // One strong win anywhere turns on strong counting for the whole run. Without this test, a CSV
    // with no strong wins would have each of its levels tallied as a strong loss.
    for (const auto& p : points) strong = strong || p.strongWon;
    long long turns = 0;
    for (auto& p : points) {
        // With a table, the stars read from the CSV are replaced before they are tallied and
        // charted. A level absent from the table ends the report, since its stars could not be
        // counted on the same basis as the others.
        if (!threeStars.empty()) {
            const auto s3 = threeStars.find(p.level);
            if (s3 == threeStars.end()) {
                std::fprintf(stderr, "level_bot: level %d is not in %s\n", p.level, tablePath.c_str());
                return 2;
            }
            p.stars = p.won ? StarsOf(p.score, s3->second) : 0;
            p.strongStars = p.strongWon ? StarsOf(p.strongScore, s3->second) : 0;
        }
        tally.Add(p, strong);
        // Only the turns of won levels are summed, because the average below divides by the number
        // of wins.
        turns += p.won ? p.turns : 0;
    }
    std::printf("summary: %zu levels from %s, %d won, %d lost; %.1f turns per won level on average\n",
                points.size(), csvPath.c_str(), tally.won, tally.lost,
                tally.won ? double(turns) / tally.won : 0.0);
    tally.Print();
    if (!chartPath.empty()) {
        if (!DrawChart(points, chartPath, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.c_str());
            return 2;
        }
        std::printf("chart: %s\n", chartPath.c_str());
    }
    return tally.lost > 0 ? 1 : 0;
}

// Each level played once per aim angle of the settings, its first turns shooting only that
// angle: how many of them still win tells how forgiving it is to a player's first plain shots.
int RunAims(RunConfig config, const std::vector<int>& levels, double share, int turns) {
    const std::vector<float> angles = config.settings.Angles();
    std::vector<int> wins(levels.size(), 0);
    // One full run over all levels per angle. The config was taken by value, so the opening fields
    // changed here do not reach the caller's settings.
    for (float a : angles) {
        config.settings.openingAngle = a;
        config.settings.openingTurns = turns;
        config.settings.tries = 1;
        std::vector<LevelResult> results;
        std::string error;
        // No callback is passed: the results are read from the vector once the whole run for this
        // angle is in.
        if (!RunLevels(config, levels, {}, results, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.c_str());
            return 2;
        }
        for (size_t i = 0; i < results.size(); ++i) {
            // RunLevels returns results in the order of levels, so index i means the same level in
            // every pass and wins[i] adds up over the angles.
            wins[i] += results[i].won;
            std::printf("level %d aim %.0f %s turns %d score %d\n", results[i].level, a,
                        results[i].won ? "won " : "LOST", results[i].turns, results[i].score);
        }
    }
    int below = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const int n = static_cast<int>(angles.size());
        // The product is not rounded: a share of 0.75 with 10 angles asks for 7.5, so 8 wins pass
        // and 7 are marked BELOW.
        const bool ok = wins[i] >= share * n;
        below += !ok;
        std::printf("aims: level %d won with %d of %d aims (%.0f %%)%s\n", levels[i], wins[i], n,
                    Percent(wins[i], n), ok ? "" : "  BELOW");
    }
    return below > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunConfig config;
    config.packageDir = std::string(BOUNCE_BINARY_DIR) + "/package";
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one process.
    config.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string levelsText = "1-2000", settingsPath = std::string(BOUNCE_SOURCE_DIR) + "/tools/level_bot/bot.ini";
    std::string csvPath, chartPath, fromCsv, strongPath;
    // Negative means the option was not given, so 0 remains a usable value for each of them.
    double aims = -1, botThreeStarsBelow = -1, strongThreeStarsAbove = -1;
    int aimTurns = 3;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps past the option's value only if there is one. For an option at the end of the line
        // it returns null, the condition fails, no later branch matches and the chain ends in
        // Usage.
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
        else if (a == "--strong" && (v = next()))
            strongPath = v;
        else if (a == "--aims" && (v = next()))
            aims = std::atof(v);
        else if (a == "--aim-turns" && (v = next()))
            aimTurns = std::atoi(v);
        else if (a == "--three-stars" && (v = next())) {
            if (std::sscanf(v, "%lf,%lf", &botThreeStarsBelow, &strongThreeStarsAbove) != 2)
                return Usage(argv[0]);
        } else if (a == "--trace")
            trace = true;
        else if (a == "--jobs" && (v = next()))
            config.jobs = std::atoi(v);
        else
            return Usage(argv[0]);
    }
    std::string error;
    // Comes before the level list and the settings are looked at, so reporting on an earlier CSV
    // needs neither.
    if (!fromCsv.empty()) return Report(fromCsv, config.levelTable, chartPath);
    const std::vector<int> levels = ParseLevels(levelsText);
    // atoi gives 0 for text that is not a number, so a misspelt --jobs value is also caught here.
    if (levels.empty() || config.jobs < 1) return Usage(argv[0]);
    if (botThreeStarsBelow >= 0 && strongPath.empty()) return Usage(argv[0]);
    if (!BotSettings::Load(settingsPath, config.settings, error)) {
        std::fprintf(stderr, "level_bot: %s\n", error.c_str());
        return 2;
    }
    // Set after Load, so the command line has the last word on tracing; the strong settings get
    // the same flag below.
    config.settings.trace = trace;
    if (!strongPath.empty()) {
        config.strong.emplace();
        if (!BotSettings::Load(strongPath, *config.strong, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.c_str());
            return 2;
        }
        config.strong->trace = trace;
    }
    // The game saves (and syncs) after every turn; a memory-backed folder keeps that cheap.
    const std::filesystem::path tmp =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps the folders of runs going on at the same time apart, which matters
    // because the whole folder is deleted at the end.
    config.workDir = (tmp / ("level_bot_" + std::to_string(::getpid()))).string();

    if (aims >= 0) {
        const int status = RunAims(config, levels, aims, aimTurns);
        std::filesystem::remove_all(config.workDir);
        return status;
    }
    std::ofstream csv;
    if (!csvPath.empty()) {
        csv.open(csvPath);
        csv << "level,key,won,turns,score,stars,rows,balls,blocks,numbers,numbers_per_ball,recalls,trials,"
               "frames,"
               "strong_won,strong_score,strong_stars,note\n";
    }
    const auto start = std::chrono::steady_clock::now();
    int won = 0, lost = 0;
    Tally tally;
    long long turns = 0, frames = 0;
    std::vector<LevelResult> results;
    // The callback gets results in level order, so the console lines and CSV rows come out sorted
    // as in levels while later levels are still being played.
    const bool ok = RunLevels(
        config, levels,
        [&](const LevelResult& r) {
            (r.won ? won : lost)++;
            tally.Add(PointOf(r), config.strong.has_value());
            turns += r.won ? r.turns : 0;
            frames += r.frames;
            char strong[64] = "";
            if (config.strong)
                std::snprintf(strong, sizeof strong, "  strong %s score %d stars %d",
                              r.strongWon ? "won" : "LOST", r.strongScore, r.strongStars);
            std::printf(
                "level %d %s turns %d score %d stars %d  rows %d balls %d blocks %d number/ball %.1f%s%s%s\n",
                r.level, r.won ? "won " : "LOST", r.turns, r.score, r.stars, r.rows, r.balls, r.blocks,
                PerBall(r), strong, r.note.empty() ? "" : "  ", r.note.c_str());
            // When stdout is a pipe or a file it is normally buffered in blocks; flushing here
            // lets a reader follow the run level by level.
            std::fflush(stdout);
            // Without --csv the stream was never opened. Its first write then sets the error
            // state, so this test is false for later results and the closing test after the run
            // skips the csv line too.
            if (csv) {
                char perBall[32];
                // Fixed to two decimals here, since the stream's default format would vary the
                // number of digits.
                std::snprintf(perBall, sizeof perBall, "%.2f", PerBall(r));
                csv << r.level << ',' << r.key << ',' << (r.won ? 1 : 0) << ',' << r.turns << ',' << r.score
                    << ',' << r.stars << ',' << r.rows << ',' << r.balls << ',' << r.blocks << ','
                    << r.numbers << ',' << perBall << ',' << r.recalls << ',' << r.trials << ',' << r.frames
                    << ',' << r.strongWon << ',' << r.strongScore << ',' << r.strongStars << ',' << r.note
                    << '\n';
            }
        },
        results, error);
    // Runs before ok is checked, so the workers' data is removed after a failed run as well.
    std::filesystem::remove_all(config.workDir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Printed even when the run failed, and then covers the results that reached the callback. The
    // rate is levels times 60 over seconds: 120 levels in 30 s are 240 per minute.
    std::printf("summary: %d levels (%s), %d won, %d lost; %.1f turns per won level on average; %lld frames; "
                "%.0f s with %d processes, %.1f levels per minute\n",
                won + lost, levelsText.c_str(), won, lost, won ? double(turns) / won : 0.0, frames, seconds,
                config.jobs, seconds > 0 ? (won + lost) * 60.0 / seconds : 0.0);
    if (!ok) {
        std::fprintf(stderr, "level_bot: %s\n", error.c_str());
        return 2;
    }
    tally.Print();
    if (csv) {
        csv.close();
        std::printf("csv: %s\n", csvPath.c_str());
    }
    if (!chartPath.empty()) {
        std::vector<ChartPoint> points;
        for (const auto& r : results) points.push_back(PointOf(r));
        if (!DrawChart(points, chartPath, error)) {
            std::fprintf(stderr, "level_bot: %s\n", error.c_str());
            return 2;
        }
        std::printf("chart: %s\n", chartPath.c_str());
    }
    // Both comparisons are strict, so a share equal to its limit fails. With 0.2,0.8 a bot share
    // of 0.15 and a strong share of 0.85 pass. The check stands after the CSV and the chart, so
    // both are there to look at when it fails.
    if (botThreeStarsBelow >= 0 && !(tally.ThreeStarShare() < botThreeStarsBelow &&
                                     tally.StrongThreeStarShare() > strongThreeStarsAbove)) {
        std::printf(
            "level_bot: three stars for the bot on %.1f %% of the levels (wanted below %.1f %%), for the "
            "strong search on %.1f %% (wanted above %.1f %%)\n",
            100 * tally.ThreeStarShare(), 100 * botThreeStarsBelow, 100 * tally.StrongThreeStarShare(),
            100 * strongThreeStarsAbove);
        return 1;
    }
    return lost > 0 ? 1 : 0;
}

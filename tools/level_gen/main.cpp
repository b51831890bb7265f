// Writes the level table from a seed: the first levels from their own rows of first_levels.csv
// (size and the block kinds and props they bring in), the rest from a difficulty curve by
// chapter, with the regeneration counts and three-star scores of plan.csv. The first levels'
// numbers are scaled onto a rising ramp of block number per ball. The same inputs give the
// same bytes.
//   level_gen <level_gen.ini> <curve.csv> <first_levels.csv> <plan.csv> <StagesplitSheetData.csv> <out.csv>
// and, after the level bot has played a table with its strong search, its CSV folded into the
// plan: a lost level is made again with the next attempt, a won one gets the strong search's
// score as its three-star score.
//   level_gen --update-plan <plan.csv> <level_bot.csv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"

namespace {

constexpr int kColumns = 9;
constexpr int kLastLevel = 2000;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Plain comma-separated rows with a header; no quoted cells.
std::vector<std::map<std::string, std::string>> ReadPlainCsv(const std::string& path) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(Read(path));
    std::string line;
    std::vector<std::string> header;
    auto split = [](const std::string& l) {
        std::vector<std::string> out;
        std::string cell;
        std::istringstream s(l);
        while (std::getline(s, cell, ',')) out.push_back(cell);
        if (!l.empty() && l.back() == ',') out.emplace_back();
        return out;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (header.empty()) {
            header = split(line);
            continue;
        }
        auto cells = split(line);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<std::string, std::string> ReadIni(const std::string& path) {
    std::map<std::string, std::string> out;
    std::istringstream in(Read(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// splitmix64: the same numbers on every platform, unlike the standard distributions.
struct Rng {
    uint64_t s;
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Roll() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

struct Params {
    double rows, balls, density, numberPerBall, triangles, booms, addBall, rays;
    double doubles = 0.05;  // share of the squares that are code 2
    std::vector<int> rayCodes = {18, 19, 20, 24};
    int emptyLowLines = 0;         // lines at the bottom of the text left without blocks
    std::vector<int> brings = {};  // kinds the level brings in: one of them stands on it
};

struct Level {
    int key, level, rows, blocks, balls, bestScore;
    std::vector<std::vector<int>> types, numbers;
    std::string typeText, numberText;
};

std::string GridText(const std::vector<std::vector<int>>& g) {
    std::string out;
    for (size_t i = 0; i < g.size(); ++i) {
        if (i) out += '\n';
        for (size_t j = 0; j < g[i].size(); ++j) {
            if (j) out += ',';
            out += std::to_string(g[i][j]);
        }
    }
    return out;
}

Level Make(int level, int attempt, const Params& p, uint64_t seed, double lowScale, double attemptScale) {
    Rng rng{seed ^ (0x9E3779B97F4A7C15ull * static_cast<uint64_t>(level)) ^
            (0xD1B54A32D192ED03ull * static_cast<uint64_t>(attempt + 1))};
    Level l{};
    l.key = 10000 + level;
    l.level = level;
    l.rows = static_cast<int>(std::lround(p.rows));
    l.balls = static_cast<int>(std::lround(p.balls));
    l.types.assign(l.rows, std::vector<int>(kColumns, 0));
    l.numbers = l.types;
    const double scale = std::pow(attemptScale, attempt);
    for (int i = 0; i < l.rows; ++i) {
        const bool low = i >= l.rows - 2;
        if (i >= l.rows - p.emptyLowLines) continue;
        // Lines that enter later (nearer the top of the text) are a little stronger.
        const double height = 0.85 + 0.3 * (1.0 - double(i) / std::max(1, l.rows - 1));
        for (int c = 0; c < kColumns; ++c) {
            if (rng.Roll() >= p.density * (low ? 0.8 : 1.0)) continue;
            const double kind = rng.Roll();
            int type = 1;
            if (kind < p.triangles)
                type = 3 + rng.Below(4);
            else if (kind < p.triangles + p.booms)
                type = 7 + rng.Below(4);
            else if (rng.Roll() < p.doubles)
                type = 2;
            double n = p.numberPerBall * p.balls * (0.6 + 0.8 * rng.Roll()) * height * scale * (low ? lowScale : 1.0);
            if (type == 2) n /= 2;  // code 2 doubles its number
            l.types[i][c] = type;
            l.numbers[i][c] = std::max(1, static_cast<int>(std::lround(n)));
            ++l.blocks;
        }
        auto place = [&](int code) {
            std::vector<int> free;
            for (int c = 0; c < kColumns; ++c)
                if (l.types[i][c] == 0) free.push_back(c);
            if (!free.empty()) l.types[i][free[static_cast<size_t>(rng.Below(static_cast<int>(free.size())))]] = code;
        };
        if (rng.Roll() < p.addBall) place(21);
        if (!p.rayCodes.empty() && rng.Roll() < p.rays)
            place(p.rayCodes[static_cast<size_t>(rng.Below(static_cast<int>(p.rayCodes.size())))]);
    }
    // A level that brings in a kind shows it even when the rolls left it out.
    bool shown = p.brings.empty();
    for (const auto& line : l.types)
        for (int code : line)
            shown = shown || std::find(p.brings.begin(), p.brings.end(), code) != p.brings.end();
    for (int i = l.rows / 2; !shown && i < l.rows; ++i)
        for (int c = 0; c < kColumns && !shown; ++c)
            if (l.types[i][c] == 0) {
                l.types[i][c] = p.brings.front();
                if (p.brings.front() <= 10) l.numbers[i][c] = 1, ++l.blocks;
                shown = true;
            }
    return l;
}

std::string Cell(const std::string& s) {
    if (s.find_first_of(",\n\"") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// Block number per starting ball, code 2 counted twice: the difficulty measure the level bot
// prints beside each level.
double NumberPerBall(const Level& l) {
    long long sum = 0;
    for (size_t i = 0; i < l.types.size(); ++i)
        for (size_t c = 0; c < l.types[i].size(); ++c)
            if (l.types[i][c] >= 1 && l.types[i][c] <= 10)
                sum += l.numbers[i][c] * (l.types[i][c] == 2 ? 2 : 1);
    return l.balls > 0 ? double(sum) / l.balls : 0;
}

// Rounds down, then gives the cells with the largest remainders one more until the level's sum
// reaches the target's, so small numbers still land on the ramp.
void ScaleNumbersTo(Level& l, double target) {
    const double now = NumberPerBall(l);
    if (now <= 0) return;
    const long long want = std::llround(target * l.balls);
    long long sum = 0;
    std::vector<std::pair<double, std::pair<size_t, size_t>>> rest;
    for (size_t i = 0; i < l.types.size(); ++i)
        for (size_t c = 0; c < l.types[i].size(); ++c) {
            const int type = l.types[i][c];
            if (type < 1 || type > 10) continue;
            const double exact = l.numbers[i][c] * target / now;
            l.numbers[i][c] = std::max(1, static_cast<int>(std::floor(exact)));
            sum += l.numbers[i][c] * (type == 2 ? 2 : 1);
            rest.push_back({exact - std::floor(exact), {i, c}});
        }
    std::stable_sort(rest.begin(), rest.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [_, cell] : rest) {
        if (sum >= want) break;
        ++l.numbers[cell.first][cell.second];
        sum += l.types[cell.first][cell.second] == 2 ? 2 : 1;
    }
}

std::vector<int> Codes(const std::string& list) {
    std::vector<int> out;
    std::istringstream in(list);
    std::string code;
    while (std::getline(in, code, ';'))
        if (!code.empty()) out.push_back(std::stoi(code));
    return out;
}

// The strong search's score is the three-star score: careful play reaches it, the plain bot's
// game earns two stars (7 tenths of it).
int UpdatePlan(const std::string& planPath, const std::string& botPath) {
    std::map<int, std::pair<int, int>> plan;
    for (auto& row : ReadPlainCsv(planPath))
        plan[std::stoi(row.at("level"))] = {std::stoi(row.at("attempt")), std::stoi(row.at("bestScore"))};
    int lost = 0, won = 0;
    for (auto& row : ReadPlainCsv(botPath)) {
        const int level = std::stoi(row.at("level"));
        auto& [attempt, best] = plan[level];
        if (row.at("won") == "1") {
            if (!row.count("strong_won") || row.at("strong_won") != "1") {
                std::fprintf(stderr, "level_gen: %s has no strong search's game of level %d\n",
                             botPath.c_str(), level);
                return 2;
            }
            // Capped where the plain game still earns two stars.
            const int twoStars = std::stoi(row.at("score")) * 10 / 7 / 10 * 10;
            best = std::max(10, std::min(std::stoi(row.at("strong_score")), twoStars));
            ++won;
        } else {
            ++attempt;
            best = 0;
            ++lost;
        }
    }
    std::ofstream out(planPath, std::ios::binary);
    out << "level,attempt,bestScore\n";
    for (const auto& [level, v] : plan) out << level << ',' << v.first << ',' << v.second << '\n';
    std::printf("level_gen: plan %s: %d won levels scored, %d lost levels to make again\n", planPath.c_str(), won,
                lost);
    return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--update-plan") return UpdatePlan(argv[2], argv[3]);
    if (argc != 7) {
        std::fprintf(
            stderr,
            "usage: %s <level_gen.ini> <curve.csv> <first_levels.csv> <plan.csv> <StagesplitSheetData.csv> "
            "<out.csv>\n"
            "       %s --update-plan <plan.csv> <level_bot.csv>\n",
            argv[0], argv[0]);
        return 2;
    }
    engine::Log::SetConsole(false);
    auto ini = ReadIni(argv[1]);
    const uint64_t seed = std::stoull(ini.at("seed"));
    const double lowScale = std::stod(ini.at("low_lines_number_scale"));
    const double attemptScale = std::stod(ini.at("attempt_number_scale"));
    const int rampThrough = std::stoi(ini.at("ramp_through"));
    const double rampFrom = std::stod(ini.at("ramp_from")), rampTo = std::stod(ini.at("ramp_to"));
    const double rampTolerance = std::stod(ini.at("ramp_tolerance"));
    std::map<int, std::map<std::string, std::string>> curve, first;
    for (auto& row : ReadPlainCsv(argv[2])) curve[std::stoi(row.at("stage"))] = row;
    for (auto& row : ReadPlainCsv(argv[3])) first[std::stoi(row.at("level"))] = row;
    std::map<int, std::pair<int, int>> plan;  // level -> attempt, bestScore
    for (auto& row : ReadPlainCsv(argv[4]))
        plan[std::stoi(row.at("level"))] = {std::stoi(row.at("attempt")), std::stoi(row.at("bestScore"))};
    std::vector<std::map<std::string, std::string>> stages = ReadPlainCsv(argv[5]);

    std::ostringstream out;
    out << "key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore,#note\n";
    out << "9999,9999,0,0,0," << ini.at("version") << ",,0,level-data version\n";
    double lastMeasure = 0;
    for (int level = 1; level <= kLastLevel; ++level) {
        const auto [attempt, best] = plan.count(level) ? plan[level] : std::pair<int, int>{0, 0};
        Params p{};
        if (first.count(level)) {
            const auto& f = first[level];
            p = Params{std::stod(f.at("rows")),      std::stod(f.at("balls")),
                       std::stod(f.at("density")),   1,
                       std::stod(f.at("triangles")), std::stod(f.at("booms")),
                       std::stod(f.at("add_ball")),  std::stod(f.at("rays"))};
            p.doubles = std::stod(f.at("doubles"));
            p.rayCodes = Codes(f.at("ray_codes"));
            p.emptyLowLines = std::stoi(f.at("empty_low_lines"));
            p.brings = Codes(f.at("brings"));
        } else {
            const std::map<std::string, std::string>* stage = nullptr;
            int begin = 0, end = 0;
            for (const auto& st : stages) {
                const int b = std::stoi(st.at("beginIndex")), e = std::stoi(st.at("endIndex"));
                if (level >= b && level <= e && curve.count(std::stoi(st.at("key")))) {
                    stage = &curve[std::stoi(st.at("key"))];
                    begin = b, end = e;
                }
            }
            if (!stage) {
                std::fprintf(stderr, "level_gen: no chapter of the curve holds level %d\n", level);
                return 2;
            }
            const double t = end > begin ? double(level - begin) / double(end - begin) : 0;
            auto at = [&](const std::string& name) {
                const double a = std::stod(stage->at(name + "_from")), b = std::stod(stage->at(name + "_to"));
                return a + (b - a) * t;
            };
            p = Params{at("rows"),      at("balls"), at("density"),  at("number_per_ball"),
                       at("triangles"), at("booms"), at("add_ball"), at("rays")};
        }
        Level l = Make(level, attempt, p, seed, lowScale, attemptScale);
        if (level <= rampThrough) {
            const double target =
                rampThrough > 1 ? rampFrom + (rampTo - rampFrom) * double(level - 1) / double(rampThrough - 1)
                                : rampFrom;
            ScaleNumbersTo(l, target);
            const double measure = NumberPerBall(l);
            std::printf("level_gen: ramp level %d number/ball %.2f\n", level, measure);
            if (level > 1 && measure < lastMeasure * (1 - rampTolerance)) {
                std::fprintf(stderr,
                             "level_gen: level %d's number per ball %.2f falls below level %d's %.2f\n",
                             level, measure, level - 1, lastMeasure);
                return 2;
            }
            lastMeasure = measure;
        }
        l.typeText = GridText(l.types);
        l.numberText = GridText(l.numbers);
        out << l.key << ',' << level << ',' << l.rows << ',' << l.blocks << ',' << l.balls << ',' << Cell(l.typeText)
            << ',' << Cell(l.numberText) << ',' << best << ",level " << level << '\n';
    }
    std::ofstream file(argv[6], std::ios::binary);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "level_gen: cannot write %s\n", argv[6]);
        return 2;
    }
    std::printf("level_gen: %d levels written to %s\n", kLastLevel, argv[6]);
    return 0;
}

// Writes the level table: the kept first levels as they are, the rest made from a seed and a
// difficulty curve by chapter, with the regeneration counts and three-star scores of plan.csv.
// The same inputs give the same bytes.
//   level_gen <level_gen.ini> <curve.csv> <kept_levels.csv> <plan.csv> <StagesplitSheetData.csv> <out.csv>
// and, after the level bot has played a table, its CSV folded into the plan: a lost level is
// made again with the next attempt, a won one gets its three-star score from the bot's score.
//   level_gen --update-plan <level_gen.ini> <plan.csv> <level_bot.csv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataRegistry.h"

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
            else if (rng.Roll() < 0.05)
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
        if (rng.Roll() < p.rays) {
            static const int kRays[] = {18, 19, 20, 24};
            place(kRays[rng.Below(4)]);
        }
    }
    l.typeText = GridText(l.types);
    l.numberText = GridText(l.numbers);
    return l;
}

std::string Cell(const std::string& s) {
    if (s.find_first_of(",\n\"") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

// Three stars ask for a better game than the bot's: its score times the factor, up to tens.
int BestScore(int botScore, double factor) {
    return std::max(10, static_cast<int>(std::ceil(double(botScore) * factor / 10.0)) * 10);
}

int UpdatePlan(const std::string& iniPath, const std::string& planPath, const std::string& botPath) {
    auto ini = ReadIni(iniPath);
    const double factor = std::stod(ini.at("best_score_factor"));
    std::map<int, std::pair<int, int>> plan;
    for (auto& row : ReadPlainCsv(planPath))
        plan[std::stoi(row.at("level"))] = {std::stoi(row.at("attempt")), std::stoi(row.at("bestScore"))};
    int lost = 0, won = 0;
    for (auto& row : ReadPlainCsv(botPath)) {
        const int level = std::stoi(row.at("level"));
        auto& [attempt, best] = plan[level];
        if (row.at("won") == "1") {
            best = BestScore(std::stoi(row.at("score")), factor);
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
    if (argc == 5 && std::string(argv[1]) == "--update-plan") return UpdatePlan(argv[2], argv[3], argv[4]);
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: %s <level_gen.ini> <curve.csv> <kept_levels.csv> <plan.csv> <StagesplitSheetData.csv> "
                     "<out.csv>\n",
                     argv[0]);
        return 2;
    }
    engine::Log::SetConsole(false);
    auto ini = ReadIni(argv[1]);
    const uint64_t seed = std::stoull(ini.at("seed"));
    const int keepThrough = std::stoi(ini.at("keep_through"));
    const double lowScale = std::stod(ini.at("low_lines_number_scale"));
    const double attemptScale = std::stod(ini.at("attempt_number_scale"));
    std::map<int, std::map<std::string, std::string>> curve;
    for (auto& row : ReadPlainCsv(argv[2])) curve[std::stoi(row.at("stage"))] = row;
    std::vector<framework::VCsvIssue> issues;
    std::string error;
    auto kept = std::dynamic_pointer_cast<framework::LevelInfoSheetData>(
        framework::VSheetDataRegistry::MakeFromCsv("LevelInfoSheetData", Read(argv[3]), issues, &error));
    if (!kept || !issues.empty()) {
        std::fprintf(stderr, "level_gen: %s cannot be read %s\n", argv[3], error.c_str());
        return 2;
    }
    std::map<int, std::pair<int, int>> plan;  // level -> attempt, bestScore
    for (auto& row : ReadPlainCsv(argv[4]))
        plan[std::stoi(row.at("level"))] = {std::stoi(row.at("attempt")), std::stoi(row.at("bestScore"))};
    std::vector<std::map<std::string, std::string>> stages = ReadPlainCsv(argv[5]);

    std::ostringstream out;
    out << "key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore,#note\n";
    out << "9999,9999,0,0,0," << ini.at("version") << ",,0,level-data version\n";
    for (int level = 1; level <= kLastLevel; ++level) {
        const auto [attempt, best] = plan.count(level) ? plan[level] : std::pair<int, int>{0, 0};
        Level l{};
        std::shared_ptr<framework::LevelInfoRowData> keptRow;
        if (level <= keepThrough) {
            for (const auto& r : kept->rows())
                if (r && r->sortIndex == level) keptRow = r;
            if (!keptRow) {
                std::fprintf(stderr, "level_gen: level %d is not in %s\n", level, argv[3]);
                return 2;
            }
        }
        if (keptRow && attempt == 0) {
            l = Level{keptRow->key, level, keptRow->maxRows, keptRow->blockCount, keptRow->ballCount, 0, {}, {},
                      keptRow->typeConfig, keptRow->numberConfig};
        } else {
            const std::map<std::string, std::string>* stage = nullptr;
            int begin = 0, end = 0;
            for (const auto& s : stages) {
                const int b = std::stoi(s.at("beginIndex")), e = std::stoi(s.at("endIndex"));
                if (level >= b && level <= e && curve.count(std::stoi(s.at("key")))) {
                    stage = &curve[std::stoi(s.at("key"))];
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
            Params p{at("rows"),      at("balls"), at("density"), at("number_per_ball"),
                     at("triangles"), at("booms"), at("add_ball"), at("rays")};
            // A kept level made again keeps its size: only its blocks are new.
            if (keptRow) p.rows = keptRow->maxRows, p.balls = keptRow->ballCount;
            l = Make(level, attempt, p, seed, lowScale, attemptScale);
        }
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

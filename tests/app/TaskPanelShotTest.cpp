// The home screen's task button and the task panel as a player meets them: the game's executable
// run headless on a data folder that has been through a first start, with the chains' progress
// written into the save file beforehand, and the pictures it drew looked at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/storage/SaveFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDay = "2024-05-02 10:00:00";
// The home screen is up from about frame 330 (the loading panel's splash pictures come first).
constexpr int kHomeFrames = 450;
// Where the home template puts the task button, in window pixels.
constexpr const char* kTaskButton = "270 816";
// The subscription offer comes up over the home screen at its first opening; its button
// (its close cross, window pixels) puts it away.
constexpr const char* kOfferButton = "52 60";
constexpr int kOfferFrame = 400;
constexpr const char* kTaskPanelBackLine = "响应返回事件按钮的panel是 task_panel";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kRedDot{255, 59, 92};
constexpr Rgb kGoButton{28, 183, 131};
constexpr Rgb kClaimButton{37, 182, 197};
constexpr Rgb kHomeTaskButton{45, 168, 255};

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    bool Is(int x, int y, Rgb c, int tolerance = 8) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
               std::abs(p[2] - c.b) <= tolerance;
    }
    // Within x0 <= x < x1, y0 <= y < y1 only.
    int CountIn(Rgb c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x) n += Is(x, y, c) ? 1 : 0;
        return n;
    }
    int Count(Rgb c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += Is(x, y, c) ? 1 : 0;
        return n;
    }
};

// Input that taps the subscription offer's button once the home screen is up.
std::string OfferAway() {
    return std::to_string(kOfferFrame) + " down " + kOfferButton + "\n" + std::to_string(kOfferFrame + 2) +
           " up " + kOfferButton + "\n";
}

struct GameRun {
    int exitCode = -1;
    std::string log;
    Shot shot;
    bool shotRead = false;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ChainRows {
    int steps = 0;
    int topRequirement = 0;
};

// The task table as the package ships it, by chain type.
std::map<std::string, ChainRows> TaskTable() {
    std::map<std::string, ChainRows> chains;
    std::istringstream in(ReadText(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/TaskSheetData.csv"));
    std::string line;
    std::vector<std::string> header;
    auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::stringstream s(text);
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        return cells;
    };
    if (std::getline(in, line)) header = split(line);
    auto column = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        return header.size();
    };
    const size_t type = column("tasktype"), requirement = column("requirement");
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line);
        if (type >= cells.size() || requirement >= cells.size()) continue;
        ChainRows& rows = chains[cells[type]];
        ++rows.steps;
        rows.topRequirement = std::max(rows.topRequirement, std::stoi(cells[requirement]));
    }
    return chains;
}

// Every step of the chain claimed; the level chain's level is the first one.
std::vector<int> Finished(const ChainRows& rows, const std::string& type) {
    return {rows.topRequirement, rows.steps, type == "2" ? 1 : 0};
}

class TaskPanelShotTest : public ::testing::Test {
  protected:
    // One first start for the whole suite: it sends the new player into level 1, so the
    // first-level flag and the unfinished level it left are then cleared for the later runs to
    // open the home screen.
    static void SetUpTestSuite() {
        prepared_ = fs::temp_directory_path() / ("bounce-taskshot-" + std::to_string(::getpid()));
        fs::remove_all(prepared_);
        fs::create_directories(prepared_ / "data");
        const GameRun first = Run(prepared_, "first", "2024-05-02 09:00:00", 300, "");
        prepareLog_ = first.log;
        const engine::SaveFile save(prepared_ / "data" / engine::SaveFile::kDefaultFileName);
        prepared_ok_ = first.exitCode == 0 && save.Load<bool>("MFirstEntryLevel_01", false) &&
                       save.Save("MFirstEntryLevel_01", false).ok() &&
                       save.DeleteKey("StageBlocksMessage").ok();
    }
    static void TearDownTestSuite() { fs::remove_all(prepared_); }

    void SetUp() override {
        ASSERT_TRUE(prepared_ok_) << prepareLog_;
        NewDataDir();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A copy of the prepared data folder for the next run.
    void NewDataDir() {
        static int run = 0;
        if (!dir_.empty()) fs::remove_all(dir_);
        dir_ = prepared_ / ("case-" + std::to_string(++run));
        fs::create_directories(dir_);
        fs::copy(prepared_ / "data", dir_ / "data", fs::copy_options::recursive);
    }

    void SetProgress(const engine::SaveIntArrayMap& progress) const {
        ASSERT_TRUE(engine::SaveFile(dir_ / "data" / engine::SaveFile::kDefaultFileName)
                        .Save("MTaskProgress", progress)
                        .ok());
    }

    static GameRun Run(const fs::path& dir, const std::string& name, const std::string& clock, int frames,
                       const std::string& script, const std::string& extra = "") {
        GameRun r;
        const fs::path shot = dir / (name + ".png");
        const fs::path out = dir / (name + ".txt");
        std::string cmd = std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR +
                          "/package --data-dir " + (dir / "data").string() + " --clock \"" + clock +
                          "\" --frames " + std::to_string(frames) + " --screenshot " + shot.string() + " " +
                          extra;
        if (!script.empty()) {
            const fs::path input = dir / (name + "-input.txt");
            std::ofstream(input) << script;
            cmd += " --input " + input.string();
        }
        cmd += " > " + out.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.log = ReadText(out);
        r.shotRead = engine::LoadPngPixels(shot.string(), r.shot.w, r.shot.h, r.shot.px);
        return r;
    }
    GameRun Run(const std::string& name, int frames, const std::string& script = "",
                const std::string& extra = "") const {
        return Run(dir_, name, kDay, frames, script, extra);
    }

    static inline fs::path prepared_;
    static inline bool prepared_ok_ = false;
    static inline std::string prepareLog_;
    fs::path dir_;
};

TEST_F(TaskPanelShotTest, HomeShowsTheTaskRedDotWhileAnyChainIsUnfinished) {
    const std::map<std::string, ChainRows> table = TaskTable();
    ASSERT_EQ(table.size(), 5u);
    engine::SaveIntArrayMap allFinished;
    for (const auto& [type, rows] : table) allFinished[type] = Finished(rows, type);
    engine::SaveIntArrayMap oneLeft = allFinished;
    oneLeft["5"] = {0, table.at("5").steps - 1, 0};  // the last block step still to claim

    struct Case {
        const char* name;
        engine::SaveIntArrayMap progress;
        bool dot;
    };
    const Case cases[] = {
        {"fresh", {}, true},
        {"one-left", oneLeft, true},
        {"all-finished", allFinished, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDataDir();
        if (!c.progress.empty()) SetProgress(c.progress);
        const GameRun r = Run(c.name, kHomeFrames, OfferAway());
        ASSERT_EQ(r.exitCode, 0) << r.log;
        ASSERT_TRUE(r.shotRead);
        EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;
        // The home screen is up, with its blue task button.
        EXPECT_GT(r.shot.Count(kHomeTaskButton), 5000);
        // The dot sits on the task button's upper right corner (other icons carry the same red).
        const int red = r.shot.CountIn(kRedDot, 150, 760, 420, 870);
        if (c.dot)
            EXPECT_GT(red, 300);
        else
            EXPECT_LT(red, 20);
    }
}

// Rows of the picture holding a button colour, merged into bands from top to bottom.
struct Band {
    Rgb colour;
    int top, bottom;
    int middle() const { return (top + bottom) / 2; }
};

std::vector<Band> ButtonBands(const Shot& shot, std::initializer_list<Rgb> colours) {
    std::vector<Band> bands;
    for (int y = 0; y < shot.h; ++y)
        for (Rgb c : colours) {
            int n = 0;
            for (int x = 0; x < shot.w; ++x) n += shot.Is(x, y, c, 6) ? 1 : 0;
            if (n < 30) continue;
            if (!bands.empty() && bands.back().colour == c && bands.back().bottom >= y - 2)
                bands.back().bottom = y;
            else
                bands.push_back({c, y, y});
        }
    return bands;
}

TEST_F(TaskPanelShotTest, TaskButtonOpensThePanelWithOneItemPerChainInOrder) {
    const std::map<std::string, ChainRows> table = TaskTable();
    ASSERT_EQ(table.size(), 5u);
    // Stars, props-to-claim, skins and blocks to do; the level chain done.
    SetProgress({{"1", {0, 0, 0}},
                 {"2", Finished(table.at("2"), "2")},
                 {"3", {table.at("3").topRequirement, 0, 0}},
                 {"4", {0, 0, 0}},
                 {"5", {0, 0, 0}}});
    const int click = kHomeFrames;
    const int shotAt = click + 80;
    const std::string script = OfferAway() + std::to_string(click) + " down " + kTaskButton + "\n" +
                               std::to_string(click + 2) + " up " + kTaskButton + "\n" +
                               // The back key reaches the panel on top.
                               std::to_string(shotAt + 5) + " key escape down\n" +
                               std::to_string(shotAt + 10) + " key escape up\n";
    const GameRun r = Run("panel", shotAt + 20, script, "--screenshot-at " + std::to_string(shotAt));
    ASSERT_EQ(r.exitCode, 0) << r.log;
    ASSERT_TRUE(r.shotRead);
    EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(kTaskPanelBackLine), std::string::npos) << r.log;

    // One button per chain with a step left, top to bottom: go, (finished level chain), claim, go, go.
    const std::vector<Band> bands = ButtonBands(r.shot, {kGoButton, kClaimButton});
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].colour, kGoButton);
    EXPECT_EQ(bands[1].colour, kClaimButton);
    EXPECT_EQ(bands[2].colour, kGoButton);
    EXPECT_EQ(bands[3].colour, kGoButton);
    // Items are evenly spaced; the level chain's row between the first two shows no button.
    const int pitch = bands[3].middle() - bands[2].middle();
    EXPECT_GT(pitch, 60);
    EXPECT_NEAR(bands[2].middle() - bands[1].middle(), pitch, 3);
    EXPECT_NEAR(bands[1].middle() - bands[0].middle(), 2 * pitch, 3);
    for (const Band& b : bands) EXPECT_GT(b.bottom - b.top, 30);
}

}  // namespace

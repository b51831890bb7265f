// Level 1 played by the game's executable from input scripts (tests/app/play_scripts), as a
// player would play it: a turn, a won level and the next one's start, a lost level, a game closed mid-turn,
// a step back, a recall and temporary balls, exact replays and a window session recorded and
// replayed headless.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "game/data/MEntry.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSeedAndClock = " --seed 7 --clock \"2026-12-26 10:00:00\"";

// A level's three-star score as the level table gives it (the cell after its number grid).
int ThreeStarScore(int level) {
    const std::string table =
        testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/LevelInfoSheetData.csv");
    std::smatch m;
    const std::regex row("\"," + std::string("([0-9]+),level ") + std::to_string(level) + "\n");
    return std::regex_search(table, m, row) ? std::stoi(m[1]) : -1;
}

// The number in the `column`-th cell (from 0) of the row of that key in one of the game's tables
// (assets/tables); -1 without it.
int TableNumber(const std::string& table, int key, int column) {
    std::istringstream rows(testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables" / table));
    for (std::string row; std::getline(rows, row);) {
        if (row.rfind(std::to_string(key) + ",", 0) != 0) continue;
        int at = 0;
        bool quoted = false;
        std::string cell;
        for (char c : row + ",") {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                if (at++ == column) return std::stoi(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
    }
    return -1;
}
int LevelBalls(int key) { return TableNumber("LevelInfoSheetData.csv", key, 4); }
int PropPrice(int key) { return TableNumber("PropbtnSheetData.csv", key, 2); }
constexpr int kTemporaryBallsProp = 10005, kStepBackProp = 10006;

class PlayScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-play-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Script(const std::string& name) {
        return std::string(BOUNCE_SOURCE_DIR) + "/tests/app/play_scripts/" + name;
    }
    // One run of the game on the data folder `data` (kept between runs), without the launch
    // splash waits the scripts' frames do not count on; returns its log.
    std::string Play(const std::string& data, const std::string& args, bool headless = true) {
        const fs::path log = dir_ / (data + "-" + std::to_string(++runs_) + ".log");
        std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
                          (headless ? " --headless" : "") + " --splash-seconds 0 --package " +
                          BOUNCE_BINARY_DIR + "/package --data-dir " + (dir_ / data).string() + " " + args +
                          " > " + log.string() + " 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << testsupport::ReadText(log);
        return testsupport::ReadText(log);
    }
    nlohmann::json Save(const std::string& data) {
        auto j = nlohmann::json::parse(testsupport::ReadText(dir_ / data / "save.json"), nullptr, false);
        EXPECT_FALSE(j.is_discarded());
        return j;
    }
    int Coins(const std::string& data) { return Save(data)["CoinsNumber"]["value"].get<int>(); }
    nlohmann::json Record(const std::string& data, const std::string& key) {
        auto save = Save(data);
        if (!save.contains(key)) return {};
        return nlohmann::json::parse(save[key]["value"].get<std::string>(), nullptr, false);
    }

    // Pixels of rows [y0, y1) of an RGBA picture `w` wide that have the colour.
    template <class Colour>
    static int CountPixels(int w, const std::vector<uint8_t>& px, int y0, int y1, Colour colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) n += colour(&px[(y * w + x) * 4]);
        return n;
    }

    fs::path dir_;
    int runs_ = 0;
};

TEST_F(PlayScenarioTest, ReplaysOfTheSameSeedClockAndInputAreByteForByteEqual) {
    for (const char* data : {"a", "b"})
        Play(data, "--frames 760 --screenshot " + (dir_ / (std::string(data) + ".png")).string() +
                       " --input " + Script("first_shot.txt") + kSeedAndClock);
    const std::string saveA = testsupport::ReadText(dir_ / "a" / "save.json"), shotA = testsupport::ReadText(dir_ / "a.png");
    ASSERT_FALSE(saveA.empty());
    ASSERT_FALSE(shotA.empty());
    EXPECT_TRUE(saveA == testsupport::ReadText(dir_ / "b" / "save.json")) << "the save files differ";
    EXPECT_TRUE(shotA == testsupport::ReadText(dir_ / "b.png")) << "the final pictures differ";
}

TEST_F(PlayScenarioTest, AShotPlaysItsTurnAndTheRowsReachTheFailLine) {
    const std::string log = Play("lose", "--frames 1500 --input " + Script("lose_level.txt") + kSeedAndClock);
    EXPECT_NE(log.find("OnShootBall"), std::string::npos) << log;
    EXPECT_NE(log.find("游戏失败！"), std::string::npos) << log;
    // The level's play and its failure are on record.
    auto levels = Record("lose", "StageAllMessageJson");
    ASSERT_TRUE(levels.is_object());
    EXPECT_EQ(levels["LevelCount"][1], 1);
    EXPECT_GT(levels["LevelScore"][1].get<int>(), 0) << "blocks broken by the turn scored";
    auto failures = Save("lose")["RepeatCheckRecord"]["value"];
    ASSERT_TRUE(failures.is_array());
    EXPECT_EQ(failures[0], 10001);
    EXPECT_EQ(failures[1], 1);
}

TEST_F(PlayScenarioTest, ThreeDraggedShotsWinLevel1AndTheLevelEndShowsItsStars) {
    const fs::path shot = dir_ / "end.png";
    const std::string log = Play("win", "--frames 1120 --screenshot " + shot.string() + " --input " +
                                            Script("win_level.txt") + kSeedAndClock);
    EXPECT_NE(log.find("finishLevel Stage_1"), std::string::npos) << log;
    EXPECT_EQ(log.find("游戏失败！"), std::string::npos) << log;
    EXPECT_EQ(Save("win")["UnlockStageCount"]["value"], 2);
    auto levels = Record("win", "StageAllMessageJson");
    ASSERT_TRUE(levels.is_object());
    EXPECT_EQ(levels["LevelStars"][1], 3);
    const int threeStars = ThreeStarScore(1);
    ASSERT_GT(threeStars, 26 * 11) << "level 1's three-star score comes from the level bot's play";
    EXPECT_GE(levels["LevelScore"][1].get<int>(), threeStars) << "three stars take the level's three-star score";
    EXPECT_EQ(Record("win", "StageBlocksMessage")["_sortIndex"], 0)
        << "a won level leaves no unfinished level";
    // The level-end panel covers the board: its blue body below the level box and its three
    // yellow stars.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(shot.string(), w, h, px));
    auto count = [&](int y0, int y1, auto colour) { return CountPixels(w, px, y0, y1, colour); };
    auto yellow = [](const uint8_t* p) { return p[0] > 220 && p[1] > 170 && p[2] < 80; };
    auto panel = [](const uint8_t* p) {
        return p[0] > 30 && p[0] < 75 && p[1] > 40 && p[1] < 85 && p[2] > 90 && p[2] < 140;
    };
    EXPECT_GT(count(h * 60 / 100, h * 70 / 100, panel), 30000) << "the panel's body";
    EXPECT_GT(count(h * 18 / 100, h * 31 / 100, yellow), 8000) << "three stars";
}

TEST_F(PlayScenarioTest, NextOnTheLevelEndStartsLevel2WithItsStartPanel) {
    const fs::path shot = dir_ / "start.png";
    const std::string log = Play("next", "--frames 1400 --screenshot " + shot.string() + " --input " +
                                             Script("win_then_next.txt") + kSeedAndClock);
    const auto won = log.find("finishLevel Stage_1");
    ASSERT_NE(won, std::string::npos) << log;
    EXPECT_NE(log.find("GamingScene StartGame 10002", won), std::string::npos) << log;
    EXPECT_EQ(log.find("游戏失败！"), std::string::npos) << log;
    // Level 2's start panel: its green Play button and the level's light blue blocks in its
    // preview, where the level end had neither.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(shot.string(), w, h, px));
    auto count = [&](int y0, int y1, auto colour) { return CountPixels(w, px, y0, y1, colour); };
    auto green = [](const uint8_t* p) { return p[1] > 180 && p[0] < 120 && p[2] < 130; };
    auto block = [](const uint8_t* p) { return p[0] > 80 && p[0] < 150 && p[1] > 170 && p[2] > 200; };
    EXPECT_GT(count(h * 70 / 100, h * 78 / 100, green), 15000) << "the Play button";
    EXPECT_GT(count(h * 8 / 100, h * 58 / 100, block), 30000) << "level 2's blocks in the preview";
}

// The full board people watch the frame speed on (tests/app/full_board): a saved level whose
// blocks make a closed chamber, restored with 500 balls; its shot fills the chamber with balls.
TEST_F(PlayScenarioTest, TheFullBoardIsRestoredAndItsShotFillsTheChamberWithBalls) {
    const fs::path board = fs::path(BOUNCE_SOURCE_DIR) / "tests/app/full_board";
    fs::create_directories(dir_ / "board");
    fs::copy(board / "save.json", dir_ / "board" / "save.json");
    const fs::path shot = dir_ / "board.png";
    const std::string log = Play("board", "--frames 1300 --screenshot " + shot.string() + " --input " +
                                              (board / "shot.txt").string() + kSeedAndClock);
    EXPECT_NE(log.find("GamingScene RestoreGame 10001"), std::string::npos) << log;
    EXPECT_NE(log.find("OnShootBall"), std::string::npos) << log;
    EXPECT_EQ(Record("board", "StageBallsMessage")["_ballsCount"], 500) << "the turn's start is kept";
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(shot.string(), w, h, px));
    // Inside the chamber's walls: white balls, about a hundred pixels each.
    auto white = [](const uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; };
    int balls = 0;
    for (int y = h * 22 / 100; y < h * 68 / 100; ++y)
        for (int x = w * 12 / 100; x < w * 88 / 100; ++x) balls += white(&px[(size_t(y) * w + x) * 4]);
    EXPECT_GT(balls, 100 * 100) << "more than a hundred balls in flight";
}

TEST_F(PlayScenarioTest, AGameClosedMidTurnKeepsTheTurnsStart) {
    const std::string log =
        Play("quit", "--frames 100000 --input " + Script("quit_mid_turn.txt") + kSeedAndClock);
    EXPECT_NE(log.find("OnShootBall"), std::string::npos) << log;
    // Closed with the balls in the air: the saved balls are the turn's start, all in the
    // launcher on the launch line's centre.
    auto balls = Record("quit", "StageBallsMessage");
    ASSERT_TRUE(balls.is_object());
    EXPECT_EQ(balls["_ballsCount"], 5);
    EXPECT_EQ(balls["_tempBallsCount"], 0);
    EXPECT_NEAR(balls["_positionX"].get<double>(), 0, 1e-6);
    const auto blocks = Record("quit", "StageBlocksMessage");
    ASSERT_TRUE(blocks.is_object());
    EXPECT_FALSE(blocks["_typeArray"].get<std::string>().empty());
    // The next start plays that field again.
    const std::string again = Play("quit", "--frames 500" + std::string(kSeedAndClock));
    EXPECT_TRUE(again.find("GamingScene RestoreGame") != std::string::npos ||
                again.find("GamingScene StartGame 10001") != std::string::npos)
        << again;
    EXPECT_EQ(Record("quit", "StageBlocksMessage")["_typeArray"], blocks["_typeArray"]);
}

// The step back pressed while the first shot's balls fly: the same shot played again from the
// field it put back ends its turn exactly as that shot does on a new level, and the step back's
// price is paid.
TEST_F(PlayScenarioTest, AStepBackMidShotPutsTheFieldBackToTheTurnsStartAndTakesItsPrice) {
    const std::string log =
        Play("back", "--frames 1000 --input " + Script("step_back_mid_shot.txt") + kSeedAndClock);
    Play("fresh", "--frames 1000 --input " + Script("first_shot.txt") + kSeedAndClock);
    EXPECT_EQ(testsupport::MissingInOrder(log, {"OnShootBall", "onEvent backstep", "OnShootBall", "合理"}),
              "")
        << log;
    const auto firstShot = log.find("OnShootBall");
    EXPECT_EQ(log.substr(firstShot, log.find("OnShootBall", firstShot + 1) - firstShot).find("合理"),
              std::string::npos)
        << "the stepped-back shot ended no turn\n"
        << log;
    ASSERT_GT(PropPrice(kStepBackProp), 0);
    EXPECT_EQ(Coins("back"), Coins("fresh") - PropPrice(kStepBackProp));
    EXPECT_EQ(Record("back", "StageBlocksMessage"), Record("fresh", "StageBlocksMessage"));
    EXPECT_EQ(Record("back", "StageBallsMessage"), Record("fresh", "StageBallsMessage"));
}

// A recall while the stream still launches: the turn ends with every ball of the launcher kept,
// gathered where they left from, as no ball had landed yet.
TEST_F(PlayScenarioTest, ARecallMidStreamEndsTheTurnAndKeepsTheBalls) {
    const std::string log =
        Play("recall", "--frames 800 --input " + Script("recall_mid_stream.txt") + kSeedAndClock);
    EXPECT_EQ(testsupport::MissingInOrder(log, {"OnShootBall", "回收完毕", "合理"}), "") << log;
    const int levelBalls = LevelBalls(MEntry::FIRST_LEVEL_KEY);
    ASSERT_GT(levelBalls, 0);
    auto balls = Record("recall", "StageBallsMessage");
    ASSERT_TRUE(balls.is_object());
    EXPECT_EQ(balls["_ballsCount"], levelBalls);
    EXPECT_EQ(balls["_tempBallsCount"], 0);
    EXPECT_NEAR(balls["_positionX"].get<double>(), 0, 1e-6);
    EXPECT_EQ(Record("recall", "StageBlocksMessage")["_parentDownCount"], 1) << "the next line entered";
}

// The temporary-balls prop adds as many balls as the launcher holds, saved as temporary with the
// level and paid; the next start re-adds them, and a recall mid-stream ends their turn and takes
// them out again.
TEST_F(PlayScenarioTest, TemporaryBallsAreAddedForATurnAndARecalledTurnClearsThem) {
    const int levelBalls = LevelBalls(MEntry::FIRST_LEVEL_KEY);
    ASSERT_GT(levelBalls, 0);
    const std::string added = "加球后的数量为 = " + std::to_string(2 * levelBalls);
    const std::string first =
        Play("temp", "--frames 100000 --input " + Script("temporary_balls.txt") + kSeedAndClock);
    EXPECT_EQ(testsupport::MissingInOrder(first, {added, "onEvent addball"}), "") << first;
    auto balls = Record("temp", "StageBallsMessage");
    ASSERT_TRUE(balls.is_object());
    EXPECT_EQ(balls["_ballsCount"], levelBalls);
    EXPECT_EQ(balls["_tempBallsCount"], levelBalls);
    ASSERT_GT(PropPrice(kTemporaryBallsProp), 0);
    EXPECT_EQ(Coins("temp"), MEntry::FIRST_RUN_COINS - PropPrice(kTemporaryBallsProp));

    const std::string second =
        Play("temp", "--frames 800 --input " + Script("recall_mid_stream.txt") + kSeedAndClock);
    EXPECT_EQ(testsupport::MissingInOrder(
                  second, {"GamingScene RestoreGame 10001", added, "OnShootBall", "回收临时的球球", "合理"}),
              "")
        << second;
    balls = Record("temp", "StageBallsMessage");
    EXPECT_EQ(balls["_ballsCount"], levelBalls);
    EXPECT_EQ(balls["_tempBallsCount"], 0);
    EXPECT_NEAR(balls["_positionX"].get<double>(), 0, 1e-6);
    EXPECT_EQ(Coins("temp"), MEntry::FIRST_RUN_COINS - PropPrice(kTemporaryBallsProp));
}

TEST_F(PlayScenarioTest, AWindowSessionRecordedReplaysHeadlessExactly) {
    const fs::path rec = dir_ / "session.txt";
    // The window (SDL's dummy video driver) takes the player's input from the script here;
    // the recorder writes what reached the game.
    Play("window",
         "--frames 760 --input " + Script("first_shot.txt") + " --record " + rec.string() + kSeedAndClock,
         false);
    const std::string recorded = testsupport::ReadText(rec);
    ASSERT_NE(recorded.find("--seed 7 --clock \"2026-12-26 10:00:00\" --screen 540x960"), std::string::npos)
        << recorded;
    ASSERT_NE(recorded.find("450 down 167 486"), std::string::npos) << recorded;
    Play("replay", "--frames 760 --input " + rec.string() + kSeedAndClock);
    const std::string window = testsupport::ReadText(dir_ / "window" / "save.json");
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(window == testsupport::ReadText(dir_ / "replay" / "save.json"))
        << "the replay's save differs";
}

}  // namespace

// The main journey through the play screens, played by the game's executable from
// play_scripts/journey.txt with the stand-in platform's videos watched: level 1 won, Next to
// level 2's start panel, Play, pause and resume, lost, revived by a video, lost again, the level
// end, Home, the level list and level 1 again; then a second start on that save.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

class JourneyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-journey-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One headless run on the kept data folder, returning its log.
    std::string Play(const std::string& args) {
        const fs::path log = dir_ / ("run-" + std::to_string(++runs_) + ".log");
        const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
                                " --headless --splash-seconds 0 --package " + BOUNCE_BINARY_DIR +
                                "/package --data-dir " + (dir_ / "data").string() +
                                " --seed 7 --clock \"2026-12-26 10:00:00\" " + args + " > " + log.string() +
                                " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n"
                                                                   << testsupport::ReadText(log);
        return testsupport::ReadText(log);
    }
    nlohmann::json Save() {
        auto j = nlohmann::json::parse(testsupport::ReadText(dir_ / "data" / "save.json"), nullptr, false);
        EXPECT_TRUE(j.is_object());
        return j;
    }
    nlohmann::json Record(const nlohmann::json& save, const std::string& key) {
        if (!save.contains(key)) return {};
        return nlohmann::json::parse(save[key]["value"].get<std::string>(), nullptr, false);
    }

    fs::path dir_;
    int runs_ = 0;
};

TEST_F(JourneyTest, WinNextPauseResumeLoseReviveLoseHomeLevelListAndLevel1AgainAreSavedAndResumed) {
    const std::string scripts = std::string(BOUNCE_SOURCE_DIR) + "/tests/app/play_scripts/";
    const std::string log = Play("--frames 3560 --input " + scripts + "journey.txt --platform-script " +
                                 scripts + "videos_watched.json");
    // Each step's log line, in the journey's order.
    const std::vector<std::string> steps = {
        "GamingScene StartGame 10001",     // first start plays level 1
        "finishLevel Stage_1",             // won
        "GamingScene StartGame 10002",     // Next: level 2 behind its start panel
        "startLevel Stage_2",              //
        "MADClickPauseModule count = 1,",  // paused
        "OnShootBall",                     // resumed: the shots play
        "游戏失败！",                      // the rows reach the fail line
        "showVideo(relive)",               // the revive offer's video
        "游戏复活调用成功！",              // revived
        "OnShootBall",                     //
        "游戏失败！",                      // the line again: no second revive
        "failLevel Stage_2",               // the level end of the failure
        "MHomePanel,isFirstOpen",          // Home
        "_levelInfoDataList = 2000",       // the level list
        "GamingScene StartGame 10001",     // level 1 from the list
    };
    ASSERT_EQ(testsupport::MissingInOrder(log, steps), "") << log;
    EXPECT_EQ(log.find("failLevel Stage_1"), std::string::npos) << log;
    EXPECT_EQ(log.find("GamingScene RestoreGame"), std::string::npos) << log;

    const auto save = Save();
    EXPECT_EQ(save["UnlockStageCount"]["value"], 2) << "a lost level unlocks nothing";
    EXPECT_EQ(save["CoinsNumber"]["value"], 205)
        << "the starting 200, level 1's three stars 5, the failure none";
    const auto levels = Record(save, "StageAllMessageJson");
    ASSERT_TRUE(levels.is_object());
    EXPECT_EQ(levels["LevelStars"][1], 3);
    EXPECT_EQ(levels["LevelStars"][2], 0) << "level 2 was lost";
    EXPECT_EQ(levels["LevelCount"][1], 2) << "level 1 played twice";
    EXPECT_EQ(levels["LevelCount"][2], 1);
    const auto failures = save["RepeatCheckRecord"]["value"];
    ASSERT_TRUE(failures.is_array());
    EXPECT_EQ(failures[0], 10002) << "level 2's failure on record";
    EXPECT_EQ(failures[1], 1);
    EXPECT_EQ(Record(save, "StageBlocksMessage")["_sortIndex"], 1) << "level 1 is the game in progress";

    // A second start on that save restores level 1 and keeps the progress.
    const std::string again = Play("--frames 400");
    EXPECT_NE(again.find("GamingScene RestoreGame 10001"), std::string::npos) << again;
    const auto after = Save();
    EXPECT_EQ(after["UnlockStageCount"]["value"], 2);
    EXPECT_EQ(after["CoinsNumber"]["value"], 205);
    const auto levelsAfter = Record(after, "StageAllMessageJson");
    EXPECT_EQ(levelsAfter["LevelStars"][1], 3);
    EXPECT_EQ(levelsAfter["LevelCount"][2], 1);
}

}  // namespace

// The last level of the set as a player who has unlocked all of them meets it: the game's
// executable run headless from play_scripts/last_level_first_turn.txt on a save whose unlocked
// count was raised to 2000.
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

#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

class LastLevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-last-level-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        engine::PlayerPrefs::Open(fs::path());
        fs::remove_all(dir_);
    }
    std::string Run(const std::string& args, const std::string& name) {
        const fs::path log = dir_ / (name + ".log");
        const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
                                " --headless --splash-seconds 0 --package " + BOUNCE_BINARY_DIR +
                                "/package --data-dir " + (dir_ / "data").string() +
                                " --seed 7 --clock \"2026-12-26 10:00:00\" " + args + " > " + log.string() +
                                " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << testsupport::ReadText(log);
        return testsupport::ReadText(log);
    }
    fs::path dir_;
};

TEST_F(LastLevelTest, UnlockedThroughTheSaveLevel2000StartsFromHomeAndItsFirstTurnIsSaved) {
    // A first start writes the new player's save; then every level is unlocked in it, the way
    // a long-time player's save holds them, and the first level's guide is over.
    Run("--frames 400", "first");
    const engine::SaveFile save(dir_ / "data" / engine::SaveFile::kDefaultFileName);
    ASSERT_TRUE(save.Save("UnlockStageCount", 2000).ok());
    ASSERT_TRUE(save.Save("MFirstEntryLevel_01", false).ok());
    ASSERT_TRUE(save.DeleteKey("StageBlocksMessage").ok());
    engine::PlayerPrefs::Open(dir_ / "data" / "prefs.json");
    engine::PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 2000);
    engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Open(fs::path());

    const std::string log = Run("--frames 1500 --screenshot " + (dir_ / "turn.png").string() + " --input " +
                                    std::string(BOUNCE_SOURCE_DIR) + "/tests/app/play_scripts/last_level_first_turn.txt",
                                "second");
    ASSERT_EQ(testsupport::MissingInOrder(
                  log, {"GamingScene StartGame 12000", "startLevel Stage_2000", "OnShootBall", "回收完毕"}),
              "")
        << log;
    EXPECT_EQ(log.find("游戏失败！"), std::string::npos) << log;
    EXPECT_EQ(log.find("存档记录损坏"), std::string::npos) << log;
    // After the turn the field moved down one row and the level is saved at the next turn's start.
    const auto j = nlohmann::json::parse(save.Load<std::string>("StageBlocksMessage", ""), nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["_sortIndex"], 2000);
    EXPECT_EQ(j["_key"], 12000);
    EXPECT_EQ(j["_parentDownCount"], 1);
    EXPECT_GT(j["_presentScore"].get<int>(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "turn.png"));
}

}  // namespace

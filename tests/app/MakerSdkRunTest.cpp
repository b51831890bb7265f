// What the game's executable tells a device that has the maker SDK's analytics, as the stand-in
// platform records it: the reports of a level started, won and lost, played from
// play_scripts/journey.txt, and the toast of a saved turn that cannot be read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

class MakerSdkRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-maker-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Script(const std::string& name) {
        return std::string(BOUNCE_SOURCE_DIR) + "/tests/app/play_scripts/" + name;
    }
    // One headless run on the device of play_scripts/maker_sdk.json; returns its log.
    std::string Play(const std::string& args) {
        const fs::path log = dir_ / "run.log";
        const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
                                " --headless --splash-seconds 0 --package " + BOUNCE_BINARY_DIR +
                                "/package --data-dir " + (dir_ / "data").string() +
                                " --seed 7 --clock \"2026-12-26 10:00:00\" --platform-script " +
                                Script("maker_sdk.json") + " " + args + " > " + log.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n"
                                                                   << testsupport::ReadText(log);
        return testsupport::ReadText(log);
    }

    fs::path dir_;
};

constexpr const char* kAnalytics = "[platform] static tolvic.android.sdk.TolvicAnalytics.";
constexpr const char* kEvent = "[platform] static tolvic.android.sdk.TolvicAnalyticsEvent.onEvent(activity, ";

std::vector<std::string> Lines(const std::string& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        out.push_back(log.substr(at, log.find('\n', at) - at));
    return out;
}

TEST_F(MakerSdkRunTest, ALevelStartedWonAndTheNextStartedAndLostReachTheMakerSdkInOrder) {
    const std::string log = Play("--frames 3000 --input " + Script("journey.txt"));
    const std::string a = kAnalytics, e = kEvent;
    const std::vector<std::string> steps = {
        e + "Game_start_challenge)",   // a first-time player goes straight into level 1
        a + "startLevel(Stage_1)",     //
        a + "setPlayerLevel(4)",       // the first level started
        a + "setPlayerLevel(6)",       // the first shot
        a + "setPlayerLevel(7)",       // won, level 2 unlocked
        a + "finishLevel(Stage_1)",    //
        e + "Game_start_challenge)",   // Next
        a + "startLevel(Stage_2)",     //
        a + "setPlayerLevel(4)",       // the first-level flag stays until a start panel closes
        a + "setPlayerLevel(5)",       // level 2's start panel: Play
        e + "revive_video)",           // revived by a video
        a + "use(videorevive, 1, 0)",  //
        a + "failLevel(Stage_2)",      // lost
    };
    ASSERT_EQ(testsupport::MissingInOrder(log, steps), "") << log;
    // Nothing else reached the analytics: the calls above are all of them.
    std::vector<std::string> all = Lines(log, a), events = Lines(log, e);
    all.insert(all.end(), events.begin(), events.end());
    EXPECT_EQ(all.size(), steps.size()) << log;
    EXPECT_EQ(log.find(a + "finishLevel(Stage_2)"), std::string::npos) << log;
}

TEST_F(MakerSdkRunTest, AnUnreadableSavedTurnShowsTheToastAndPlaysTheLevelAfresh) {
    // Level 1 left mid-level, its saved turn with a revive counter no level can have.
    const auto board = nlohmann::json::parse(
        testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "tests/app/full_board/save.json"));
    auto blocks = nlohmann::json::parse(board["StageBlocksMessage"]["value"].get<std::string>());
    blocks["_isCanRevive"] = 7;
    nlohmann::json save = board;
    save["StageBlocksMessage"]["value"] = blocks.dump();
    std::ofstream(dir_ / "data" / "save.json") << save.dump();

    const std::string log = Play("--frames 400");
    const std::string toast = "[platform] toast makeText(";
    const auto toasts = Lines(log, toast);
    ASSERT_EQ(toasts.size(), 1u) << log;
    // The toast is posted to the platform's UI thread, so it may be logged before or after the
    // level's new start; each follows the refused record.
    for (const std::string& after : {toast, kAnalytics + std::string("startLevel(Stage_1)")})
        ASSERT_EQ(testsupport::MissingInOrder(log, {"GamingScene RestoreGame 10001", "保存的关卡记录无效", after}), "")
            << log;
    // The text of 112002 in the game's language, as the text table holds it.
    const std::string table =
        testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/TextSheetData.csv");
    const auto row = table.find("\n112002,");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(table.substr(row, table.find('\n', row + 1) - row)
                  .find(toasts[0].substr(toast.size(), toasts[0].size() - toast.size() - 1)),
              std::string::npos)
        << toasts[0];
}

}  // namespace

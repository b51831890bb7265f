// The login gift as a player meets it on the third day: the game's executable run headless on a
// kept data folder, days apart, with the scripted platform host playing the videos and taps from
// generated input scripts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/render/Texture.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

using testsupport::GameRun;

// Window pixels (540 x 960) of the buttons the runs tap.
struct Point {
    int x, y;
};
constexpr Point kCollect{165, 675}, kDailyVideo{375, 675}, kDailyClose{495, 225};
// The daily gift opens by itself after a minute of play.
constexpr int kDailyGiftFrame = 3640;

class RewardRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-rewardrun-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Tap(int frame, Point p) {
        input_ << frame << " down " << p.x << " " << p.y << "\n"
               << frame + 2 << " up " << p.x << " " << p.y << "\n";
    }

    // One run on the kept data folder at the day's clock with the taps so far, which it clears.
    GameRun Play(const std::string& day, int frames, const std::string& platform, int shotAt = 0) {
        const int n = ++runs_;
        const fs::path input = dir_ / ("input-" + std::to_string(n) + ".txt");
        std::ofstream(input) << input_.str();
        input_.str("");
        const fs::path script = dir_ / ("platform-" + std::to_string(n) + ".json");
        std::ofstream(script) << platform;
        const fs::path shot = dir_ / ("shot-" + std::to_string(n) + ".png");
        const fs::path log = dir_ / ("run-" + std::to_string(n) + ".log");
        std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
                          " --headless --splash-seconds 0 --package " + BOUNCE_BINARY_DIR +
                          "/package --data-dir " + (dir_ / "data").string() + " --seed 7 --clock \"" + day +
                          " 10:00:00\" --platform-script " + script.string() + " --input " + input.string() +
                          " --frames " + std::to_string(frames) + " --screenshot " + shot.string();
        if (shotAt > 0) cmd += " --screenshot-at " + std::to_string(shotAt);
        cmd += " > " + log.string() + " 2>&1";
        GameRun r;
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.log = testsupport::ReadText(log);
        EXPECT_EQ(r.exitCode, 0) << r.log;
        EXPECT_TRUE(engine::LoadPngPixels(shot.string(), r.w, r.h, r.px)) << shot;
        return r;
    }
    nlohmann::json Saved(const std::string& key) {
        auto j = nlohmann::json::parse(testsupport::ReadText(dir_ / "data" / "save.json"), nullptr, false);
        return j.is_object() && j.contains(key) ? j[key]["value"] : nlohmann::json();
    }
    static int Count(const std::string& log, const std::string& part) {
        int n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    // Reaches the third login day: two short starts on the days before.
    void StartTwoDaysEarlier() {
        Play("2026-12-24", 150, "{}");
        Play("2026-12-25", 150, "{}");
    }

    fs::path dir_;
    std::ostringstream input_;
    int runs_ = 0;
};

constexpr const char* kVideos = R"({"video": {"ready": true, "outcome": "completed"},
                                    "switches": {"incentive_ad_2": true}})";
constexpr const char* kNoVideo = R"({"video": {"ready": false}})";

TEST_F(RewardRunTest, LoginDayThreeIsCollectedOnceAndDoubledOnceByOneVideo) {
    StartTwoDaysEarlier();
    ASSERT_EQ(Saved("DailyLoginTrack"), 2);
    const int start = Saved("CoinsNumber").get<int>();
    Tap(kDailyGiftFrame + 40, kCollect);
    Tap(kDailyGiftFrame + 60, kCollect);
    Tap(kDailyGiftFrame + 90, kDailyVideo);
    Tap(kDailyGiftFrame + 160, kDailyVideo);
    const GameRun r = Play("2026-12-26", kDailyGiftFrame + 220, kVideos);
    EXPECT_EQ(Saved("CoinsNumber"), start + 2 * 100)
        << "the third day's 100, once collected and once for the video";
    EXPECT_EQ(Saved("DailyLoginTrack"), 3);
    EXPECT_EQ(Saved("DailyGiftTrack"), 1);
    EXPECT_EQ(Saved("DailyGiftAdTrack"), 1);
    EXPECT_EQ(Count(r.log, "activity showVideo(signin)"), 1) << r.log;
}

TEST_F(RewardRunTest, WithoutAVideoTheLoginGiftOffersNoneAndGrantsNothingForATapThere) {
    StartTwoDaysEarlier();
    const int start = Saved("CoinsNumber").get<int>();
    Tap(kDailyGiftFrame + 40, kDailyVideo);  // hidden: nothing there
    Tap(kDailyGiftFrame + 60, kDailyClose);
    const GameRun r = Play("2026-12-26", kDailyGiftFrame + 120, kNoVideo);
    EXPECT_NE(r.log.find("activity hasRewardAd(signin)"), std::string::npos) << r.log;
    EXPECT_EQ(Count(r.log, "showVideo("), 0) << r.log;
    EXPECT_EQ(Saved("CoinsNumber"), start);
    EXPECT_EQ(Saved("DailyGiftTrack"), 0);
    EXPECT_EQ(Saved("DailyGiftAdTrack"), 0);
}

}  // namespace

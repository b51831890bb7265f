// The login gift, the free coins and the prize boxes as a player meets them: the game's
// executable run headless on a kept data folder, days apart, with the scripted platform host
// playing the videos and taps from generated input scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

using testsupport::GameRun;

// Window pixels (540 x 960) of the buttons the runs tap.
struct Point {
    int x, y;
};
constexpr Point kCollect{165, 675}, kDailyVideo{375, 675}, kDailyClose{495, 225};
// Without a video the collect button stands alone in the middle.
constexpr Point kLoneCollect{270, 675};
constexpr Point kBarFree{500, 97};
constexpr Point kFreeWatch{270, 675};
constexpr Point kMiddleBox{270, 480}, kPrize{270, 480}, kBoxesClose{510, 225}, kBoxesWatch{270, 667};
constexpr Point kPropClose{480, 270};
// The five marks of the free-coin panel, above their numbers.
constexpr Point kMarks[] = {{105, 448}, {187, 448}, {270, 448}, {352, 448}, {435, 448}};
// The daily gift opens by itself after a minute of play.
constexpr int kDailyGiftFrame = 3640;
// Play is entered and its bar answers taps.
constexpr int kReady = 400;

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
               << frame + 6 << " up " << p.x << " " << p.y << "\n";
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
        GameRun r = testsupport::RunGame(cmd, log, shot);
        EXPECT_EQ(r.exitCode, 0) << r.log;
        EXPECT_FALSE(r.px.empty()) << "no picture at " << shot;
        return r;
    }
    nlohmann::json Saved(const std::string& key) {
        auto j = nlohmann::json::parse(testsupport::ReadText(dir_ / "data" / "save.json"), nullptr, false);
        return j.is_object() && j.contains(key) ? j[key]["value"] : nlohmann::json();
    }
    static int Count(const std::string& log, const std::string& part) { return testsupport::CountOf(log, part); }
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

// Day one: the daily gift collected after its minute, so that it does not come back that day.
class FreeCoinsRunTest : public RewardRunTest {
  protected:
    void CollectTodaysGift() {
        Tap(kDailyGiftFrame + 40, kLoneCollect);
        Tap(kDailyGiftFrame + 70, kDailyClose);
        Play("2026-12-24", kDailyGiftFrame + 120, "{}");
        ASSERT_EQ(Saved("DailyGiftTrack"), 1);
    }
    // One free video from the in-game bar, a box and its reveal, then closed; returns the
    // frame after it. The fifth video shows the prop prize instead, closed too.
    int OneVideo(int f, bool fifth) {
        Tap(f, kBarFree);
        Tap(f + 40, kFreeWatch);
        if (fifth) {
            Tap(f + 110, kPropClose);
            return f + 150;
        }
        Tap(f + 100, kMiddleBox);
        Tap(f + 170, kPrize);
        Tap(f + 340, kBoxesClose);
        return f + 380;
    }
    // The mark's colour: the video arrow is pink, later marks dark.
    static bool Pink(const GameRun& r, Point p) { return r.At(p.x, p.y)[0] > 180 && r.At(p.x, p.y)[1] < 140; }
    static bool Dark(const GameRun& r, Point p) {
        return r.At(p.x, p.y)[0] < 90 && r.At(p.x, p.y)[1] < 90 && r.At(p.x, p.y)[2] < 90;
    }
    // The day's first four amounts as drawn at the day's start.
    int Amount(int i) { return Saved("MADVideoTop4Reawrd").at(static_cast<size_t>(i)).get<int>(); }
};

TEST_F(FreeCoinsRunTest, FiveMarksThePropOfTheFifthVideoAndNoWatchingAfterFifteen) {
    CollectTodaysGift();
    const int start = Saved("CoinsNumber").get<int>();
    // The marks before any video.
    Tap(kReady, kBarFree);
    GameRun r = Play("2026-12-24", kReady + 60, kVideos);
    EXPECT_TRUE(Pink(r, kMarks[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Dark(r, kMarks[i])) << i;
    // Three videos, then the marks again.
    int f = kReady;
    for (int v = 0; v < 3; ++v) f = OneVideo(f, false);
    Tap(f, kBarFree);
    r = Play("2026-12-24", f + 60, kVideos);
    EXPECT_EQ(Saved("MADVideoCount"), 3);
    EXPECT_EQ(Saved("CoinsNumber"), start + Amount(0) + Amount(1) + Amount(2))
        << "the day's first three, in order";
    EXPECT_TRUE(Pink(r, kMarks[3]));
    EXPECT_TRUE(Dark(r, kMarks[4]));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Pink(r, kMarks[i]) || Dark(r, kMarks[i])) << i;
    // The fourth and the fifth: the fifth pays one of today's prop and no coins.
    const size_t prop = static_cast<size_t>(Saved("MADDailyPropKey").get<int>() - 10001);
    const int props = Saved("GamePropInventory").at(prop).get<int>();
    f = OneVideo(kReady, false);
    f = OneVideo(f, true);
    r = Play("2026-12-24", f + 20, kVideos);
    EXPECT_EQ(Saved("MADVideoCount"), 5);
    EXPECT_EQ(Saved("CoinsNumber"), start + Amount(0) + Amount(1) + Amount(2) + Amount(3))
        << "no coins for the fifth";
    EXPECT_EQ(Saved("GamePropInventory").at(prop).get<int>(), props + 1);
    // A sixth: the marks are gone.
    f = OneVideo(kReady, false);
    Tap(f, kBarFree);
    r = Play("2026-12-24", f + 60, kVideos);
    EXPECT_EQ(Saved("MADVideoCount"), 6);
    for (const Point& p : kMarks) EXPECT_FALSE(Pink(r, p) || Dark(r, p)) << p.x;
    // Up to fifteen; then the watch button does nothing.
    f = kReady;
    for (int v = 6; v < 15; ++v) f = OneVideo(f, false);
    Play("2026-12-24", f + 20, kVideos);
    EXPECT_EQ(Saved("MADVideoCount"), 15);
    Tap(kReady, kBarFree);
    Tap(kReady + 40, kFreeWatch);
    r = Play("2026-12-24", kReady + 100, kVideos);
    EXPECT_EQ(Count(r.log, "showVideo(free)"), 0) << r.log;
    EXPECT_EQ(Saved("MADVideoCount"), 15);
}

TEST_F(FreeCoinsRunTest, TheFirstBoxPaysTheDaysFirstAmountAndItsButtonsComeTwoSecondsAfterTheReveal) {
    CollectTodaysGift();
    fs::copy(dir_ / "data", dir_ / "day-one", fs::copy_options::recursive);
    const int start = Saved("CoinsNumber").get<int>();
    // The prize is let go 176 frames after the first tap and flies back for half a second.
    constexpr int kReveal = kReady + 176 + 30;
    auto pick = [&] {
        Tap(kReady, kBarFree);
        Tap(kReady + 40, kFreeWatch);
        Tap(kReady + 100, kMiddleBox);
        Tap(kReady + 170, kPrize);
    };
    // The watch button's tint over its area.
    auto watchShown = [](const GameRun& r) {
        int n = 0;
        for (int y = kBoxesWatch.y - 30; y < kBoxesWatch.y + 30; ++y)
            for (int x = kBoxesWatch.x - 100; x < kBoxesWatch.x + 100; ++x) {
                const uint8_t* px = r.At(x, y);
                n += std::abs(px[0] - 76) < 20 && std::abs(px[1] - 177) < 20 && std::abs(px[2] - 144) < 20;
            }
        return n > 2000;
    };
    pick();
    const GameRun before = Play("2026-12-24", kReveal + 160, kVideos, kReveal + 110);
    EXPECT_EQ(Saved("CoinsNumber"), start + Amount(0)) << "the first of the day's four amounts";
    EXPECT_EQ(Saved("MADVideoCount"), 1);
    EXPECT_FALSE(watchShown(before));
    // The same day again from the same save: the run replays alike.
    fs::remove_all(dir_ / "data");
    fs::copy(dir_ / "day-one", dir_ / "data", fs::copy_options::recursive);
    pick();
    const GameRun after = Play("2026-12-24", kReveal + 160, kVideos, kReveal + 135);
    EXPECT_TRUE(watchShown(after));
    EXPECT_EQ(Saved("CoinsNumber"), start + Amount(0));
}

// The login gift's video given up (the platform says nothing), its panel closed, and a success
// for it a minute later: it grants nothing and opens nothing over the game.
TEST_F(RewardRunTest, AGivenUpLoginGiftVideoPaysNothingWhenItsSuccessComesAfterThePanelClosed) {
    StartTwoDaysEarlier();
    // An ad-free player (the save's owned marker): no idle interstitial comes between and ends
    // the video's wait.
    {
        const fs::path save = dir_ / "data" / "save.json";
        auto j = nlohmann::json::parse(testsupport::ReadText(save));
        j["RemoveAD"] = {{"type", "int"}, {"value", 0x5A3C71}};
        std::ofstream(save) << j.dump(1);
        fs::remove(dir_ / "data" / "save.json.bac");
    }
    const int start = Saved("CoinsNumber").get<int>();
    Tap(kDailyGiftFrame + 40, kDailyVideo);
    Tap(kDailyGiftFrame + 80, kDailyClose);
    const int late = (kDailyGiftFrame + 40) / 60 + 60;  // seconds on the host's clock
    const std::string platform =
        R"({"video": {"ready": true, "outcome": "cancelled"}, "switches": {"incentive_ad_2": true},
            "results": [{"at": )" +
        std::to_string(late) + R"(, "code": 5, "msg": "signin"}]})";
    const GameRun r = Play("2026-12-26", (late + 3) * 60, platform);
    EXPECT_EQ(Count(r.log, "activity showVideo(signin)"), 1) << r.log;
    EXPECT_EQ(Count(r.log,
                    "video result after the video of signin dropped: dailyGift_panel closed, "
                    "nothing granted"),
              1)
        << r.log;
    EXPECT_EQ(Saved("CoinsNumber"), start);
    EXPECT_EQ(Saved("DailyGiftAdTrack"), 0);
}

}  // namespace

// The rating, share, redemption and profile flows as a player reaches them, played by the game's
// executable headless with the scripted platform host standing in for the store page, the share
// and the redemption service. Each run starts a new player on level 1; most then pause, go Home
// and close the membership offer before their own taps; the share wins level 1 first.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/Texture.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

// Pause, Home, the membership offer's cross: home is up by frame 600.
constexpr const char* kToHome =
    "300 down 43 40\n306 up 43 40\n400 down 270 765\n406 up 270 765\n540 down 52 60\n546 up 52 60\n";
constexpr int kStartCoins = 200;  // a new player's coins

class RewardFlowsRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-rewardflows-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One headless run of a new player with the taps after home and the platform's script.
    testsupport::GameRun Play(const std::string& name, const std::string& taps, const std::string& platform,
                              int frames, const std::string& before = kToHome) {
        const fs::path data = dir_ / name;
        fs::create_directories(data);
        std::ofstream(dir_ / (name + ".txt")) << before << taps;
        std::ofstream(dir_ / (name + ".json")) << platform;
        const fs::path log = dir_ / (name + ".log"), shot = dir_ / (name + ".png");
        const std::string cmd =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
            " --headless --splash-seconds 0 --package " + BOUNCE_BINARY_DIR + "/package --data-dir " +
            data.string() + " --seed 7 --clock \"2026-12-26 10:00:00\" --input " +
            (dir_ / (name + ".txt")).string() + " --platform-script " + (dir_ / (name + ".json")).string() +
            " --frames " + std::to_string(frames) + " --screenshot " + shot.string();
        testsupport::GameRun r = testsupport::RunGame(cmd, log, shot, name);
        EXPECT_EQ(r.exitCode, 0) << r.log;
        EXPECT_FALSE(r.px.empty()) << shot;
        save_ = nlohmann::json::parse(testsupport::ReadText(data / "save.json"), nullptr, false);
        return r;
    }
    int Coins() const { return save_.is_object() ? save_["CoinsNumber"]["value"].get<int>() : -1; }
    bool Rated() const {
        return save_.is_object() && save_.contains("IsRateFinish") &&
               save_["IsRateFinish"]["value"].get<bool>();
    }

    fs::path dir_;
    nlohmann::json save_;
};

TEST_F(RewardFlowsRunTest, RateThenTheStorePageReportPays500AndThanksOnce) {
    // Home's rate button, then the prompt's rate button.
    const auto r = Play("rate", "640 down 480 518\n646 up 480 518\n720 down 270 570\n726 up 270 570\n",
                        R"({"rate_returns": true})", 1000);
    EXPECT_EQ(testsupport::CountOf(r.log, "[platform] activity gotoMarket()"), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "MRatePanel reports 1 to its opener"), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "MRatePanel store page reported: +500 coins"), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "MThankPanel opened"), 1);
    EXPECT_EQ(Coins(), kStartCoins + 500);
    EXPECT_TRUE(Rated());
    // The thank-you panel's yellow close button on top.
    ASSERT_EQ(r.w, 540);
    const uint8_t* close = r.At(185, 612);
    EXPECT_GT(close[0], 200);
    EXPECT_GT(close[1], 150);
    EXPECT_LT(close[2], 80);
}

TEST_F(RewardFlowsRunTest, NoAndCloseOnTheRatingPromptReportZeroAndPayNothing) {
    const auto r = Play("decline",
                        "640 down 480 518\n646 up 480 518\n720 down 270 660\n726 up 270 660\n"   // "not now"
                        "800 down 480 518\n806 up 480 518\n880 down 472 248\n886 up 472 248\n",  // the cross
                        R"({"rate_returns": true})", 1000);
    EXPECT_EQ(testsupport::CountOf(r.log, "MRatePanel reports 0 to its opener"), 2);
    EXPECT_EQ(testsupport::CountOf(r.log, "gotoMarket"), 0);
    EXPECT_EQ(testsupport::CountOf(r.log, "MThankPanel opened"), 0);
    EXPECT_EQ(Coins(), kStartCoins);
    EXPECT_FALSE(Rated());
}

TEST_F(RewardFlowsRunTest, SharingTwiceFromTheLevelEndPays200Once) {
    // Level 1 won, then twice: the level end's share button and the prompt's share button (the
    // reward pop-up of the first closed by a tap).
    const std::string win =
        testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "tests/app/play_scripts/win_level.txt");
    const auto r = Play("share",
                        "1140 down 382 720\n1146 up 382 720\n1220 down 270 645\n1226 up 270 645\n"
                        "1400 down 270 900\n1406 up 270 900\n"
                        "1500 down 382 720\n1506 up 382 720\n1580 down 270 645\n1586 up 270 645\n",
                        R"({"share_returns": true})", 1700, win);
    EXPECT_NE(r.log.find("finishLevel Stage_1"), std::string::npos) << r.log;
    EXPECT_EQ(testsupport::CountOf(r.log, "[platform] activity share()"), 2);
    EXPECT_EQ(testsupport::CountOf(r.log, "----->share reward +200 coins"), 1);
    EXPECT_EQ(Coins(), kStartCoins + 5 + 200);  // the level's 5, one share's 200
}

TEST_F(RewardFlowsRunTest, TheSocialPageRewardIsGrantedOnceAndItsPageOpenedAtEachTap) {
    // Home's social button, the offer's button, the reward pop-up closed, the social button again:
    // the second tap only opens the page.
    const auto r = Play("social",
                        "640 down 401 52\n646 up 401 52\n720 down 270 645\n726 up 270 645\n"
                        "800 down 270 900\n806 up 270 900\n880 down 401 52\n886 up 401 52\n",
                        R"({"static": {"tolvic.android.sdk.TolvicLike": {},
                                       "tolvic.android.sdk.TolvicAnalyticsEvent": {},
                                       "tolvic.android.sdk.TolvicSDK": {"getOnlineParam": {
                                           "in_game_url": "{FB_event_icon_url=https://social.example/e}"}}}})",
                        1000);
    EXPECT_EQ(testsupport::CountOf(r.log, "TolvicLike.openFacebook(activity, https://social.example/e)"), 2)
        << r.log;
    EXPECT_EQ(testsupport::CountOf(r.log, "TolvicAnalyticsEvent.onEvent(activity, Facebook_btn)"), 2)
        << r.log;
    ASSERT_TRUE(save_.is_object());
    EXPECT_TRUE(save_["IsClickFacebook"]["value"].get<bool>());
    EXPECT_EQ(save_["FacebookEventURL"]["value"], "https://social.example/e");
    // A new player owns none of the skins: the offer's ball, once, and no coins.
    const auto balls = save_["UnLockedBallsList"]["value"];
    EXPECT_EQ(std::count(balls.begin(), balls.end(), 10015), 1) << balls;
    EXPECT_EQ(Coins(), kStartCoins);
}

// Settings, its redemption row, the code field, the code, the redeem button.
constexpr const char* kToRedeem =
    "640 down 52 52\n646 up 52 52\n720 down 270 607\n726 up 270 607\n"
    "800 down 270 450\n806 up 270 450\n";

TEST_F(RewardFlowsRunTest, AnAcceptedCodeGrantsItsProductOnceAndTheLogNeverHoldsIt) {
    const auto r =
        Play("code", std::string(kToRedeem) + "820 text GIFT-CODE-1\n860 down 270 637\n866 up 270 637\n",
             R"({"redemption": {"GIFT-CODE-1": "1"}})", 1000);
    EXPECT_EQ(testsupport::CountOf(r.log, "----->OnUseRedemptionCode : length 11, starts \"GI\""), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "----->deliver product 1 "), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "GIFT-CODE-1"), 0) << r.log;
    EXPECT_EQ(Coins(), kStartCoins + 600);  // product 1's delivery
}

TEST_F(RewardFlowsRunTest, AnEmptyOrRefusedCodeGrantsNothing) {
    const auto r = Play("refused",
                        std::string(kToRedeem) +
                            "860 down 270 637\n866 up 270 637\n"  // nothing typed
                            "880 down 270 450\n886 up 270 450\n"  // the field again
                            "900 text BAD-CODE-9\n940 down 270 637\n946 up 270 637\n",
                        R"({"redemption": {"GIFT-CODE-1": "1"}})", 1100);
    EXPECT_EQ(testsupport::CountOf(r.log, "[platform] toast makeText(Please enter a code.)"), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "[platform] activity useRedemptionCode("), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "[platform] result onFailed(1003, length 10, starts \"BA\")"), 1);
    EXPECT_EQ(testsupport::CountOf(r.log, "BAD-CODE-9"), 0) << r.log;
    EXPECT_EQ(testsupport::CountOf(r.log, "deliver product"), 0);
    EXPECT_EQ(Coins(), kStartCoins);
}

TEST_F(RewardFlowsRunTest, TheProfileLoginWaitsAtMostThirtySecondsForTheSocialNetwork) {
    // Home's player button, then the profile's login button: no social network answers.
    const auto r = Play("profile", "640 down 487 52\n646 up 487 52\n760 down 165 780\n766 up 165 780\n", "{}",
                        760 + 31 * 60);
    EXPECT_EQ(testsupport::CountOf(r.log, "MWaitingPanel: no answer in 30 s, closed"), 1) << r.log;
    // The profile again, the guest's login button in its tint (86, 118, 202).
    const uint8_t* login = r.At(90, 780);
    EXPECT_NEAR(login[0], 86, 30);
    EXPECT_NEAR(login[1], 118, 30);
    EXPECT_NEAR(login[2], 202, 30);
}

}  // namespace

// The publisher SDK bridge and its result receiver on the data layer's entry, with the scripted
// platform host answering from its own thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSdk.h"
#include "game/data/DataRecord.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

// Drives the ad, pay and time calls of SDKManager and TolvicSdk against a scripted host, and
// checks both what reaches the platform and what its answers change in the game. Most tests begin
// with Use, which installs a host with a JSON script and fetches the two singletons. Calls counts
// what the host received, while Settle lets its answers cross to the game thread. Results can also
// be fed in by hand through proxy. Game time moves only with the frames a test runs, so delays are
// counted in frames.
class SdkBridgeTest : public gametest::DataFixture {
  protected:
    void SetUp() override {
        // Local time is UTC here so that midnights and ticks are fixed numbers.
        setenv("TZ", "UTC", 1);
        // The C library picks up a changed TZ here; without it the midnights below could follow
        // the machine's own zone.
        tzset();
        DataFixture::SetUp();
        // Static state outlives a test in the same process, so closes counted by one test would
        // shift the banner waits of the next.
        DataRecord::CloseBannerCount = 0;
        DataRecord::IsCloseBannerAD = false;
        std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/assets/tables/DeliverySheetData.csv");
        std::ostringstream csv;
        csv << in.rdbuf();
        LoadTable("DeliverySheetData", csv.str());
    }
    void TearDown() override {
        // The host goes first, while the data layer is still up.
        platform_.reset();
        DataFixture::TearDown();
    }
    void Use(const std::string& script) {
        platform_.reset();
        platform_.emplace(script);
        sdk_ = SDKManager::Instance();
        receiver_ = DravikCallbackManager::Instance();
        ASSERT_TRUE(sdk_ && receiver_);
    }
    // Valid only after Use: before it platform_ is empty and there is nothing to dereference.
    engine::ScriptedHost& host() { return platform_->host(); }
    // Waits for the host's thread before counting. The count runs from the last Use, so a test
    // compares totals: 1 after the first native ad, 2 after the next.
    int Calls(const std::string& method) {
        host().WaitIdle();
        return host().Count("activity", method);
    }
    // What the platform answered reaches the game 0.2 s of game time later.
    void Settle() {
        // Both steps are needed: the wait lets the host finish answering, then 15 frames of 1/60 s
        // give 0.25 s, just past the 0.2 s hand-over.
        host().WaitIdle();
        Frames(15);
    }
    std::shared_ptr<engine::PlatformCallback> proxy() { return host().adCallBack(); }

    std::optional<testsupport::ScriptedHostScope> platform_;
    SDKManager* sdk_ = nullptr;
    DravikCallbackManager* receiver_ = nullptr;
};

// An action is stored under its key, a second AddAction replaces the first, and running it takes
// it out. Hence two callbacks for "video" leave first at 0 and second at 1.
TEST_F(SdkBridgeTest, ACallbackRunsOnceAndTheLaterRegistrationWins) {
    Use("{}");
    int first = 0, second = 0, free = 0;
    sdk_->AddAction("video", [&] { ++first; });
    sdk_->AddAction("video", [&] { ++second; });
    receiver_->DoDravikCallback("video");
    receiver_->DoDravikCallback("video");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    sdk_->AddAction("free", [&] { ++free; });
    sdk_->AddAction("free", nullptr);  // ignored: the earlier one stays
    receiver_->DoDravikCallback("free");
    EXPECT_EQ(free, 1);

    sdk_->AddAction("rate", [&] { ++first; });
    sdk_->RemoveAction("rate");
    receiver_->DoDravikCallback("rate");
    // A key without an action is a quiet no-op, whether it was removed or never there.
    receiver_->DoDravikCallback("never_added");
    EXPECT_EQ(first, 0);
}

// Readiness is tested before the switch, so "relive", which is not ready, costs no switchState
// call and "free" costs one.
TEST_F(SdkBridgeTest, TheVideoSwitchIsAskedOnlyWhenAVideoIsReady) {
    Use(R"({"video_placements": {"relive": {"ready": false}, "free": {"ready": true}},
            "switches": {"incentive_ad_2": true}})");
    EXPECT_FALSE(sdk_->HasIncentiveVideo("relive"));
    EXPECT_EQ(Calls("switchState"), 0);
    EXPECT_TRUE(sdk_->HasIncentiveVideo("free"));
    EXPECT_EQ(Calls("switchState"), 1);
}

TEST_F(SdkBridgeTest, ANativeAdIsAskedForOnceUntilItIsHidden) {
    Use("{}");
    sdk_->ShowNative(300, 200, 10, 20, "pause");
    sdk_->ShowNative(300, 200, 10, 20, "pause");
    EXPECT_EQ(Calls("showNative"), 1);
    sdk_->HideNative();
    sdk_->ShowNative(300, 200, 10, 20, "end");
    EXPECT_EQ(Calls("showNative"), 2);
}

TEST_F(SdkBridgeTest, TheBannerRotatesOnTheGameClockAndBacksOffAfterCloses) {
    Use("{}");
    // Filled from the host's journal. seen is kept across runs, so clearing events does not bring
    // old entries back.
    std::vector<std::string> events;  // "show@t" / "hide@t", t in whole seconds of game time
    size_t seen = 0;
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            Frame(0.5f);
            // Asked again after each half-second frame: the rotation advances through these
            // repeated calls, and most of them show nothing.
            sdk_->ShowBanner(1, "main");
            host().WaitIdle();
            const auto journal = host().journal();
            for (; seen < journal.size(); ++seen) {
                const auto& e = journal[seen];
                if (e.kind != "activity" || (e.name != "showBanner" && e.name != "hideBanner")) continue;
                // A quarter second is added before the cut to whole seconds, so a clock at 24.9999
                // still reads 25.
                events.push_back((e.name == "showBanner" ? "show@" : "hide@") +
                                 std::to_string(static_cast<int>(engine::Time::time() + 0.25)));
            }
        }
    };
    const double t0 = engine::Time::time();
    // The expected labels are absolute times, so the clock has to start within its first second.
    ASSERT_LT(t0, 1.0);
    // The first show comes after 25 s; then 25 s shown and 5 s hidden repeat: 25, 50, 55, 80, 85.
    run(86);
    EXPECT_EQ(events, (std::vector<std::string>{"show@25", "hide@50", "show@55", "hide@80", "show@85"}));

    // The pause panel's time scale 0 holds the rotation.
    events.clear();
    engine::Time::setTimeScale(0);
    run(100);
    engine::Time::setTimeScale(1);
    EXPECT_TRUE(events.empty());

    // The player closes the shown banner at 100 s: it is back 65 s later.
    run(14);  // game time 100
    auto close = [&] {
        // Handed straight to the callback object, as if the player had pressed the banner's close
        // button.
        proxy()->onSuccess(AdConstants::RESULT_CODE_CLOSE_BANNER, "");
        host().WaitIdle();
    };
    events.clear();
    close();
    run(70);
    EXPECT_EQ(DataRecord::CloseBannerCount, 1);
    // The first close adds a 60 s wait, then the usual 5 s gap: 100 + 60 = 160 for the hide and
    // 165 for the show. The second waits 120 s: 170 + 120 = 290, then 295.
    EXPECT_EQ(events, (std::vector<std::string>{"hide@160", "show@165"}));
    events.clear();
    close();  // second close at 170: back 125 s later
    run(130);
    EXPECT_EQ(events, (std::vector<std::string>{"hide@290", "show@295"}));
    events.clear();
    close();  // the third close ends the rotation for this run
    run(400);
    EXPECT_EQ(DataRecord::CloseBannerCount, 3);
    EXPECT_TRUE(events.empty());
}

TEST_F(SdkBridgeTest, AnAdFreePlayerSeesNoBanner) {
    Use("{}");
    // 30 s of game time: past the first show at 25 s and short of the hide at 50 s, so a banner is
    // up when the subscription starts.
    for (int i = 0; i < 60; ++i) {
        Frame(0.5f);
        sdk_->ShowBanner(1, "main");
    }
    ASSERT_EQ(Calls("showBanner"), 1);
    archive()->BeginSubscriptionState();
    // 200 s more, in which an ordinary player would see several further shows.
    for (int i = 0; i < 400; ++i) {
        Frame(0.5f);
        sdk_->ShowBanner(1, "main");
    }
    EXPECT_EQ(Calls("showBanner"), 1);
    EXPECT_EQ(Calls("hideBanner"), 1);  // the shown one goes at once
}

// Uses local pointers and its own host in place of Use, so host(), Calls and Settle must not be
// used here.
TEST_F(SdkBridgeTest, WithoutAnActivityNothingIsCalledAndEveryQueryIsFalse) {
    engine::PlatformHost::Install(std::make_unique<testsupport::CountingHost>());
    SDKManager* sdk = SDKManager::Instance();
    TolvicSdk* maker = TolvicSdk::Instance();
    ASSERT_TRUE(sdk && maker);
    EXPECT_FALSE(sdk->HasRewardAd("relive"));
    EXPECT_FALSE(sdk->HasIncentiveVideo("relive"));
    EXPECT_FALSE(sdk->SwitchState("kefu"));
    EXPECT_FALSE(sdk->HasNativeAd("end"));
    EXPECT_FALSE(sdk->ShowAdTip());
    EXPECT_FALSE(sdk->CanRate());
    EXPECT_EQ(sdk->GetPayAmount(), 0.f);
    sdk->ShowVideo("relive");
    sdk->ShowInterstitial("noaction");
    sdk->Pay("1");
    sdk->UseRedemptionCode("CODE");
    sdk->GetStandardTime();
    sdk->ShowAndroidToast("hello");
    sdk->ShowNative(1, 2, 3, 4, "pause");
    // 60 s of game time, well past the 25 s at which a banner would first be shown.
    for (int i = 0; i < 120; ++i) {
        Frame(0.5f);
        sdk->ShowBanner(1, "main");
    }
    // The answer is an empty string inside the optional, not an empty optional.
    EXPECT_EQ(maker->GetOnlineParam("user_range"), std::optional<std::string>(""));
    EXPECT_FALSE(maker->HasVideo());
    EXPECT_FALSE(maker->HasTaskList());
    // The one query here that answers true without an activity.
    EXPECT_TRUE(maker->GetCheckCtrl());
    maker->ShowAndroidToast("hello");
    maker->ShowInterstitial();
    maker->onEvent("revive_video");
    EXPECT_EQ(testsupport::CountingHost::calls, 0);
    engine::PlatformHost::Install(nullptr);
}

TEST_F(SdkBridgeTest, EveryToastShowsTheTextItWasAskedWith) {
    Use("{}");
    TolvicSdk* maker = TolvicSdk::Instance();
    sdk_->ShowAndroidToast("");
    sdk_->ShowAndroidToast("first");
    maker->ShowAndroidToast("second");
    maker->ShowAndroidToast("");
    host().WaitIdle();
    // Both bridges end in the same toast list, in the order asked, and an empty text comes out as
    // "error" from either.
    EXPECT_EQ(host().Toasts(), (std::vector<std::string>{"error", "first", "second", "error"}));
}

TEST_F(SdkBridgeTest, OnlyAWatchedVideoIsRewarded) {
    Use(R"({"video_placements": {"items": {"ready": true, "outcome": "completed"},
                                 "relive": {"ready": true, "outcome": "cancelled"},
                                 "free": {"ready": true, "outcome": "failed"}},
            "interstitial_answers_3": true})");
    int rewarded = 0;
    sdk_->AddAction("video", [&] { ++rewarded; });
    sdk_->ShowVideo("items");
    Settle();
    EXPECT_EQ(rewarded, 1);
    // The first answer used up the action and ended the outstanding video, so a repeat finds
    // nothing to pay.
    proxy()->onSuccess(AdConstants::RESULT_CODE_VIDEO, "items");  // the same answer again
    Settle();
    EXPECT_EQ(rewarded, 1);

    // A video given up leaves its callback, which an interstitial's 3 must not run.
    sdk_->AddAction("video", [&] { ++rewarded; });
    sdk_->ShowVideo("relive");
    Settle();
    sdk_->ShowInterstitial("success");
    Settle();
    // Shows that the interstitial really went out, so the unchanged reward count below says
    // something.
    EXPECT_EQ(Calls("showInterstitial"), 1);
    EXPECT_EQ(rewarded, 1);

    // A failed video takes its callback away.
    sdk_->ShowVideo("free");
    Settle();
    // The action left over from "relive" is the one removed here, which is why none is added
    // before this video.
    EXPECT_FALSE(receiver_->HasAction("video"));
    EXPECT_FALSE(receiver_->videoOutstanding());
}

// The 0.2 s delay counts scaled time, so results pile up while the scale is 0 and none is handled.
// The total of 8 * 50 = 400 shows that none is lost or doubled.
TEST_F(SdkBridgeTest, ResultsFromManyThreadsWhilePausedAreEachHandledOnceAfterResume) {
    Use("{}");
    engine::Time::setTimeScale(0);
    constexpr int kThreads = 8, kEach = 50;
    std::vector<std::thread> threads;
    auto callback = proxy();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([callback] {
            for (int i = 0; i < kEach; ++i) callback->onSuccess(AdConstants::RESULT_CODE_CLOSE_BANNER, "");
        });
    for (int i = 0; i < 30; ++i) Frame();  // frames run while the results arrive
    for (auto& t : threads) t.join();
    Frames(30);
    EXPECT_EQ(DataRecord::CloseBannerCount, 0);
    engine::Time::setTimeScale(1);
    Frames(10);  // 0.17 s
    EXPECT_EQ(DataRecord::CloseBannerCount, 0);
    // 15 frames since the resume make 0.25 s, so the delay has passed; the 30 frames after this
    // check for repeats.
    Frames(5);
    EXPECT_EQ(DataRecord::CloseBannerCount, kThreads * kEach);
    Frames(30);
    EXPECT_EQ(DataRecord::CloseBannerCount, kThreads * kEach);
}

TEST_F(SdkBridgeTest, TheFirstNetworkTimeFixesTheNewPlayerGiftEnd) {
    Use(R"({"network_time": 1714557600000})");  // 2024-05-01 10:00:00 UTC
    ASSERT_EQ(DataRecord::FirstOpenTime(), "-1");
    // Not numbers: nothing stored, so a later answer can still set it.
    for (const char* garbage : {"12ab", "", "99999999999999999999", " 1714557600000"}) {
        SCOPED_TRACE(garbage);
        proxy()->onSuccess(AdConstants::RESULT_CODE_STANDARDTIME, garbage);
        Settle();
        EXPECT_EQ(DataRecord::FirstOpenTime(), "-1");
        EXPECT_EQ(DataRecord::NewPlayerGiftEndTime(), "-1");
    }
    int fired = 0;
    sdk_->AddAction("standardTime", [&] { ++fired; });
    sdk_->GetStandardTime();
    Settle();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(DataRecord::FirstOpenTime(), "1714557600000");
    EXPECT_EQ(archive()->preNewPlayerGiftTime(), gametest::LocalTime("2024-05-02 00:00:00"));
    // The gift ends at the midnight after the first opening. That is 1714608000 s after 1970, plus
    // 62135596800 s from year 1 to 1970, times 10,000,000 ticks a second.
    EXPECT_EQ(DataRecord::NewPlayerGiftEndTime(), "638502048000000000");  // ticks of that midnight

    // A second answer is only logged.
    engine::LogCapture log;
    sdk_->AddAction("standardTime", [&] { ++fired; });
    // Exactly 24 hours after the first answer, so storing it would move the gift's end by a day.
    // The newly added action is not run either.
    proxy()->onSuccess(AdConstants::RESULT_CODE_STANDARDTIME, "1714644000000");
    Settle();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(DataRecord::FirstOpenTime(), "1714557600000");
    EXPECT_TRUE(log.Contains("----->AdConstants.RESULT_CODE_STANDARDTIME TimeTick : 1714644000000"));
}

}  // namespace

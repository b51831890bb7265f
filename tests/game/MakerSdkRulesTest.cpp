// The maker SDK side: the online-parameter reader, the rules over its groups (banner, icons,
// interstitial placements, player styles), the receiver of its messages and the analytics hooks.
#include <gtest/gtest.h>

#include <optional>

#include "bridges/MFBEvent.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/TolvicAndroidSDK.h"
#include "bridges/TolvicSDKUtil.h"
#include "bridges/TolvicSdk.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using Style = MPandrelADModule::ADplayerStyle;

TEST(OnlineParamReaderTest, ReadsTheFirstMatchingEntry) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Spaces, tabs and line feeds are dropped, but a carriage return stays in the value. The first
    // '=' splits an entry, so "link" reads "x?a=b". Keys are case-sensitive, the first of two
    // equal keys wins, and an entry without its closing brace is ignored. A brace inside an entry
    // is dropped, which joins "a" and "b" into the key "ab".
    const Case cases[] = {
        {"{a=1}{b=2}", "b", "2"},
        {"{a=1}{b=2}", "c", ""},
        {"{ open = 1 }", "open", "1"},
        {"{link=x?a=b}", "link", "x?a=b"},
        {"{a=1}{a=2}", "a", "1"},
        {"{a=1", "a", ""},
        {"xx{a=1}yy", "a", "1"},
        {"{Open=1}", "open", ""},
        {"{a=1}", "", ""},
        {"", "a", ""},
        {"{a\n=\t1}", "a", "1"},
        {"{a=1\r}", "a", "1\r"},
        {"{a{b=1}", "ab", "1"},
        {"{a}", "a", ""},
        {"{open=1}{range01_pop=2}", "range01_pop", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_EQ(TolvicSDKUtil::ParseUMengOnlineConfig(c.text, c.key), c.value);
    }
    // The capture starts after the table of cases, so it holds only the messages of the calls
    // below.
    engine::LogCapture log;
    TolvicSDKUtil::ParseUMengOnlineConfig("{a=1}{b=2}", "c");
    EXPECT_TRUE(log.Contains("Can't Get c OnlineSTR"));
    // Without this, text logged for the missing key could satisfy the checks for the empty key.
    log.Clear();
    TolvicSDKUtil::ParseUMengOnlineConfig("{a=1}", "");
    EXPECT_TRUE(log.Contains("PandrelOnlineConfigSTR is unable !"));
    // The two spaces are where the empty key is printed: an empty key logs its own message and the
    // general one.
    EXPECT_TRUE(log.Contains("Can't Get  OnlineSTR"));
}

// Runs the SDK rules against a scripted platform. A test calls Groups() first to say what the
// online parameters return, then uses the rules and counts the calls that reached the SDK class.
class MakerSdkTest : public gametest::DataFixture {
  protected:
    void TearDown() override {
        platform_.reset();
        // The rules are shared by the whole process, so values that one test reads from its groups
        // would otherwise reach the next test. The player style bounds are not restored here; a
        // test that changes them has to put them back.
        for (auto* rule :
             {&MADStartLevelModule::Rule(), &MADGameOverModule::Rule(), &MADGameOverNextModule::Rule(),
              &MADInGameLeaveModule::Rule(), &MADInGameReplayModule::Rule(), &MADClickPauseModule::Rule()})
            rule->RestoreDefaults();
        DataFixture::TearDown();
    }
    // A platform whose maker SDK serves these groups.
    void Groups(const std::string& groupsJson) {
        // Each call starts a new platform, so the call counts begin again at zero. Cases that
        // expect exactly one call or none depend on that.
        platform_.reset();
        // `groupsJson` is a JSON object from group name to group text, and it becomes the scripted
        // answer of getOnlineParam. With "{}" no group has a text, so the rules keep their
        // defaults.
        platform_.emplace(R"({"static": {")" + std::string(TolvicSdk::SDK_CLASS) +
                          R"(": {"getOnlineParam": )" + groupsJson + "}}}");
    }
    // Waits for the host to finish its pending calls before counting. The result is the total
    // since the last Groups(), so a test that shares one platform between cases has to compare
    // differences.
    int MakerInterstitials() {
        platform_->host().WaitIdle();
        return platform_->host().Count("static", std::string(TolvicSdk::SDK_CLASS) + ".showInterstitial");
    }
    std::optional<testsupport::ScriptedHostScope> platform_;
};

TEST_F(MakerSdkTest, DefaultRulesPopOnTheirIntervals) {
    Groups("{}");
    struct Case {
        const char* name;
        MADPlacementRule& rule;
        Style style;
        std::vector<bool> counts1to4;
    };
    // A rule asks when the count is a multiple of the interval for the style: the pattern false,
    // true, false, true is an interval of 2, and four times true is an interval of 1. An interval
    // of 0, a switch that is off, the style None and the value 5 never ask.
    const Case cases[] = {
        {"game over next, Range02",
         MADGameOverNextModule::Rule(),
         Style::Range02,
         {false, true, false, true}},
        {"replay, Range01", MADInGameReplayModule::Rule(), Style::Range01, {false, true, false, true}},
        {"leave, Range01 (interval 0)",
         MADInGameLeaveModule::Rule(),
         Style::Range01,
         {false, false, false, false}},
        {"leave, Range03", MADInGameLeaveModule::Rule(), Style::Range03, {true, true, true, true}},
        {"start level (switch off)",
         MADStartLevelModule::Rule(),
         Style::Range04,
         {false, false, false, false}},
        {"game over next, None", MADGameOverNextModule::Rule(), Style::None, {false, false, false, false}},
        {"game over next, style 5",
         MADGameOverNextModule::Rule(),
         static_cast<Style>(5),
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.rule.InitOnlineParams();  // the group reads empty: defaults stay
        // The platform is shared by all the cases, so only the growth of the count belongs to this
        // one.
        const int before = MakerInterstitials();
        int asked = 0;
        for (int count = 1; count <= 4; ++count) {
            EXPECT_EQ(c.rule.AutoShow(c.style, count), c.counts1to4[count - 1]) << "count " << count;
            // Adds one for each count expected to ask, so {false, true, false, true} gives 2. The
            // check after the loop then ties the returned values to the calls the SDK really got.
            asked += c.counts1to4[count - 1];
        }
        EXPECT_EQ(MakerInterstitials() - before, asked);
    }
    EXPECT_TRUE(MADGameOverNextModule::AutoShowGameOverNextAD(Style::Range02, 2));
}

TEST_F(MakerSdkTest, AGroupReadSetsTheRuleAndBadValuesFallBack) {
    // The gameover group mixes a good value, a non-number, a negative number and a missing key.
    // The pause group has an interval of 1 for each range, so only its open value of 2 can keep it
    // silent.
    Groups(R"({"interstitial_gameover": "{open=1}{range01_pop=3}{range02_pop=abc}{range03_pop=-2}",
               "interstitial_pause": "{open=2}{range01_pop=1}{range02_pop=1}{range03_pop=1}{range04_pop=1}",
               "user_range": "{range01=10}{range02=0}{range03=x}"})");
    MADPlacementRule& over = MADGameOverModule::Rule();
    // A value that differs from the default, so the check below can tell a missing key (stays 7)
    // from a bad value (falls back to the default).
    over._Urange04_pop = 7;
    over.InitOnlineParams();
    EXPECT_EQ(over._Uopen, 1);
    EXPECT_EQ(over._Urange01_pop, 3);
    EXPECT_EQ(over._Urange02_pop, 0);  // default
    EXPECT_EQ(over._Urange03_pop, 0);  // default
    EXPECT_EQ(over._Urange04_pop, 7);  // missing: unchanged
    engine::LogCapture log;
    // Reading the group a second time logs a warning against repeated initialising.
    over.InitOnlineParams();
    EXPECT_TRUE(log.Contains("不要重复初始化"));

    MADPlacementRule& pause = MADClickPauseModule::Rule();
    pause.InitOnlineParams();
    EXPECT_EQ(pause._Uopen, 2);
    // With an interval of 1 each of these counts would ask if the rule were on, so an open value
    // of 2 is stored but does not switch it on.
    for (int count = 1; count <= 3; ++count) EXPECT_FALSE(pause.AutoShow(Style::Range01, count));

    MPandrelADModule::InitOnlineParams();
    // Only range01=10 is accepted. A zero and a non-number both fall back to the default bounds,
    // 49 and 50.
    EXPECT_EQ(MPandrelADModule::Urange01, 10);
    EXPECT_EQ(MPandrelADModule::Urange02, 49);
    EXPECT_EQ(MPandrelADModule::Urange03, 50);
    // 11 lies above the new first bound of 10. Under the default bound of 20 it would still be
    // Range01.
    EXPECT_EQ(MPandrelADModule::GetPlayerStyle(11), Style::Range02);
    // The bounds are static and TearDown restores only the placement rules, so the changed one is
    // put back here. PlayerStyleTest expects the defaults.
    MPandrelADModule::Urange01 = MPandrelADModule::DEFAULT_URANGE01;
}

TEST(PlayerStyleTest, TheDefaultBoundsSplitTheUnlockedLevels) {
    // Each bound belongs to the range it closes: up to 20, up to 49, up to 50, then everything
    // above. Range03 therefore covers level 50 alone.
    const std::pair<int, Style> cases[] = {{1, Style::Range01},  {20, Style::Range01}, {21, Style::Range02},
                                           {49, Style::Range02}, {50, Style::Range03}, {51, Style::Range04}};
    for (const auto& [unlocked, style] : cases)
        EXPECT_EQ(MPandrelADModule::GetPlayerStyle(unlocked), style) << unlocked;
}

TEST_F(MakerSdkTest, AnAdFreePlayerLeavingCountsButAsksForNoAd) {
    Groups("{}");
    archive()->UnlockedStageCount(60);  // Range04: every leave would ask
    EXPECT_TRUE(MADInGameLeaveModule::CheckAndShowAD());
    EXPECT_EQ(MakerInterstitials(), 1);
    archive()->BeginSubscriptionState();
    // Read after the first leave, which has already been counted, so the three leaves below must
    // add exactly three.
    const int before = archive()->MADInGameLeave();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(MADInGameLeaveModule::CheckAndShowAD());
    EXPECT_EQ(archive()->MADInGameLeave(), before + 3);
    // The one call is from before the subscription began; the leaves after it are counted in the
    // archive but never reach the SDK.
    EXPECT_EQ(MakerInterstitials(), 1);
}

TEST_F(MakerSdkTest, TheBannerAndIconRulesFollowTheirGroups) {
    struct Case {
        const char* group;
        int playTrack;
        bool isShowOrRate;
        bool result;
        const char* call;  // the maker call it makes, or ""
    };
    // The play count must reach banner_start (2 is too low for 3, 3 is enough) and the flag must
    // be true. An ad_banner of 0 hides the banner and returns false, while a bad or missing value
    // makes no call at all.
    const Case cases[] = {
        {"{banner_start=3}{ad_banner=2}", 2, true, false, ""},
        {"{banner_start=3}{ad_banner=2}", 3, true, true, "showBanner"},
        {"{ad_banner=0}", 5, true, false, "hideBanner"},
        {"{banner_start=0}{ad_banner=1}", 5, false, false, ""},
        {"{ad_banner=x}", 5, true, false, ""},
        {"", 5, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Groups(std::string(R"({"in_app_ad_opts": ")") + c.group + "\"}");
        EXPECT_EQ(TolvicSDKUtil::ShowBannerAD(c.playTrack, c.isShowOrRate, 0), c.result);
        platform_->host().WaitIdle();
        // Both calls are counted in each case, so showing the banner where it should be hidden
        // fails as well.
        for (const char* call : {"showBanner", "hideBanner"})
            EXPECT_EQ(platform_->host().Count("static", std::string(TolvicSdk::SDK_CLASS) + "." + call),
                      std::string(c.call) == call ? 1 : 0)
                << call;
    }
    struct ShareCase {
        const char* group;
        int playTrack;
        bool isShowOrRate;
        bool asked;
    };
    // ad_interstitial is an interval: with 3, play 6 asks and play 7 does not. A fraction is
    // accepted, and 6 fits whether 2.5 is cut to 2 or rounded to 3. In these cases the flag
    // matters only where the group has interstitial_start: with it at 0 a false flag refuses,
    // while the first case asks with a false flag and no such key.
    const ShareCase shares[] = {
        {"{ad_interstitial=3}", 6, false, true},
        {"{ad_interstitial=3}", 7, false, false},
        {"{ad_interstitial=2.5}", 6, false, true},
        {"{ad_interstitial=0}", 6, false, false},
        {"{ad_interstitial=x}", 6, false, false},
        {"{interstitial_start=5}{ad_interstitial=1}", 4, true, false},
        {"{interstitial_start=0}{ad_interstitial=1}", 4, false, false},
        {"{interstitial_start=0}{ad_interstitial=1}", 4, true, true},
    };
    for (const ShareCase& c : shares) {
        SCOPED_TRACE(c.group);
        Groups(std::string(R"({"in_app_ad_opts": ")") + c.group + "\"}");
        EXPECT_EQ(TolvicSDKUtil::ShowInterstialAD(c.playTrack, c.isShowOrRate, 1), c.asked);
        EXPECT_EQ(MakerInterstitials(), c.asked ? 1 : 0);
    }

    Groups(R"({"in_app_opts": "{rate_pop=3}{rate_pop_type=1}"})");
    // Starts as true so that the false after the first call proves that the call writes it even
    // when it refuses.
    bool fiveStars = true;
    // The count of 2 is below rate_pop=3. The next call reaches 3 but is refused for its second
    // argument, and only the third call meets both conditions.
    EXPECT_FALSE(TolvicSDKUtil::ShowRateBoard(2, false, fiveStars));
    EXPECT_FALSE(fiveStars);
    EXPECT_FALSE(TolvicSDKUtil::ShowRateBoard(3, true, fiveStars));
    EXPECT_TRUE(TolvicSDKUtil::ShowRateBoard(3, false, fiveStars));
    EXPECT_TRUE(fiveStars);  // the check switch reads false on a device with the SDK

    Groups(R"({"in_app_opts": "{guide_icon_swt=1}{result_icon_swt=0}{guide_icon_type=2}"})");
    // The icon type is returned only while its switch is on; with the switch at 0 the answer is
    // -1.
    EXPECT_EQ(TolvicSDKUtil::GetInfo2HomeIcon(), 2);
    EXPECT_EQ(TolvicSDKUtil::GetInfo2OverIcon(), -1);
}

TEST_F(MakerSdkTest, ReceiverMessagesRaiseTheirEvents) {
    Groups("{}");
    TolvicAndroidSDK::EnsureReceiver();
    TolvicAndroidSDK* receiver = TolvicAndroidSDK::Instance();
    ASSERT_TRUE(receiver);
    std::vector<std::string> raised;
    // Makes a handler that notes which event was raised and with what, as "name:type,event". The
    // type comes first here, although the message sent to the receiver has the event first.
    auto record = [&raised](const char* name) {
        return [&raised, name](const std::string& type, const std::string& event) {
            raised.push_back(std::string(name) + ":" + type + "," + event);
        };
    };
    // The events are static, so each is cleared before the recorder is added; otherwise handlers
    // from elsewhere would run beside it.
    TolvicAndroidSDK::OnRewardVideoADCallBack.Clear();
    TolvicAndroidSDK::OnRewardVideoADCallBack.Add(record("rewarded"));
    TolvicAndroidSDK::OnCloseVideoADCallBack.Clear();
    TolvicAndroidSDK::OnCloseVideoADCallBack.Add(record("closed"));
    TolvicAndroidSDK::OnClickInterstitialADCallBack.Clear();
    TolvicAndroidSDK::OnClickInterstitialADCallBack.Add(record("interClick"));
    TolvicAndroidSDK::OnCloseInterstitialADCallBack.Clear();
    TolvicAndroidSDK::OnCloseInterstitialADCallBack.Add(record("interClose"));
    std::vector<std::pair<std::string, int>> rewards;
    TolvicAndroidSDK::OnGetTaskRewardsCallBack.Clear();
    TolvicAndroidSDK::OnGetTaskRewardsCallBack.Add(
        [&](const std::string& name, int count) { rewards.emplace_back(name, count); });

    int r = 0, c = 0;
    receiver->SetVideoCallBack([&] { ++r; }, [&] { ++c; });
    // The platform finds the receiver by the name of its object, so this text must match that name
    // exactly.
    const std::string name = "(singleton) TolvicAndroidSDK";
    // A message needs four comma-separated fields. With three it is dropped and raises nothing.
    engine::PlatformHost::SendMessageByName(name, "GetSDKMessage", "onRewarded,video,main");  // 3 fields
    EXPECT_TRUE(raised.empty());
    // The second field chooses between the video and the interstitial events. The reward runs the
    // reward action and drops the close action, so the video close that follows still raises its
    // event but leaves `c` at 0.
    engine::PlatformHost::SendMessageByName(name, "GetSDKMessage", "onRewarded,video,main,x");
    engine::PlatformHost::SendMessageByName(name, "GetSDKMessage", "onAdClosed,video,main,x");
    engine::PlatformHost::SendMessageByName(name, "GetSDKMessage", "onAdClicked,interstitial,main,x");
    engine::PlatformHost::SendMessageByName(name, "GetSDKMessage", "onAdClosed,interstitial,main,x");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);  // the reward cleared the close action
    EXPECT_EQ(raised, (std::vector<std::string>{"rewarded:video,onRewarded", "closed:video,onAdClosed",
                                                "interClick:interstitial,onAdClicked",
                                                "interClose:interstitial,onAdClosed"}));

    // Exactly two fields with a whole number that fits an int are needed. The third field, the
    // empty text, the letter, the number too large for an int and the missing count are all
    // dropped, while a negative count passes through.
    for (const char* text :
         {"diamonds,5", "diamonds,5,1", "", "diamonds,x", "diamonds,99999999999", "diamonds,", "diamonds,-5"})
        engine::PlatformHost::SendMessageByName(name, "GetTaskRewardsCallBack", text);
    EXPECT_EQ(rewards, (std::vector<std::pair<std::string, int>>{{"diamonds", 5}, {"diamonds", -5}}));
    TolvicAndroidSDK::OnGetTaskRewardsCallBack.Clear();
}

TEST(AnalyticsHooksTest, KeepTheLastOutcomes) {
    MFBEvent::InterClickCallBack("interstitial", "onAdClicked");
    // The parameters are static and keep only the latest outcome, so the close below replaces this
    // click.
    EXPECT_EQ(MFBEvent::InTerstitialParams["Clicking"], "clicked");
    MFBEvent::InterCloseCallBack("interstitial", "onAdClosed");
    EXPECT_EQ(MFBEvent::InTerstitialParams["Clicking"], "close");
    MFBEvent::VideoRewardCallBack("video", "onRewarded");
    EXPECT_EQ(MFBEvent::VideoParams["Clicking"], "rewarded");
    // Video and interstitial outcomes live in separate maps, so the reward leaves the earlier
    // "close" as it was.
    EXPECT_EQ(MFBEvent::InTerstitialParams["Clicking"], "close");
    // "Shop" is the value before any purchase position has been set, so this check needs a process
    // in which nothing has set one yet.
    EXPECT_EQ(MFBEvent::PurchaseMSGPos, "Shop");
    MFBEvent::SetLogPurchaseMSG("Revive", 2);
    EXPECT_EQ(MFBEvent::PurchaseMSGPos, "Revive");
    EXPECT_EQ(MFBEvent::PurchaseMSGstate, "2");
}

}  // namespace

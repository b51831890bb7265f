// Pause, revive and level end on their shipped templates, with the scripted platform host
// standing for the phone's SDK: the clock pause holds, the revive offer and its costs, the
// level-end coins and stars, which videos and interstitials are asked for, and the back key.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VTools.h"
#include "game/data/DataRecord.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPayRequest.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MShopPanel.h"
#include "tests/game/ScreenTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace gametest;

// Videos ready on every placement but the ones named, native ads and the video switch on.
std::string Script(const std::string& notReady = "") {
    // With a name given, the placement is added as an exception to the general readiness: "gift"
    // appends an entry that sets ready to false for gift alone. Without a name nothing is added.
    // The piece begins with its own comma because it follows the last fixed entry, before the
    // closing brace.
    std::string placements;
    if (!notReady.empty()) placements = R"(, "video_placements": {")" + notReady + R"(": {"ready": false}})";
    return R"({"video": {"ready": true, "outcome": "completed"}, "switches": {"incentive_ad_2": true},
               "native": {"ready": true}, "show_ad_tip": true)" +
           placements + "}";
}

// Fixture for panels opened without a play scene. A test first calls Use to install a platform
// script, then opens panels with OpenAndWait and moves time on with Steps, where 60 steps make one
// second. Calls and Toasts read back what the game asked of the platform.
class PlayPanelsTest : public ScreenFixture {
  protected:
    void SetUp() override {
        SetUpScreens({{"assets/vpanels/", "pause_panel"},
                      {"assets/vpanels/", "revive_panel"},
                      {"assets/vpanels/", "over_panel"},
                      {"assets/vpanels/", "home_panel"},
                      {"assets/vcomponents/", "limitsale_comp"},  // home pre-loads the promotion badges
                      {"assets/vpanels/", "game_panel"},
                      {"assets/vpanels/", "shop_panel"},
                      {"assets/vpanels/", "gifttips_panel"},
                      {"assets/vpanels/", "rate_panel"},
                      {"assets/vpanels/", "vipfull_panel"},
                      {"assets/vpanels/", "reward_panel"}});
        // The shop builds its pages from these.
        AddComponentTemplates({"store_purchase_comp", "item_shop_component", "money_comp"});
        for (const char* table : {"LevelInfoSheetData", "ProductSheetData", "BallSheetData",
                                  "PromotionSheetData", "DeliverySheetData", "PropbtnSheetData"})
            LoadShippedTable(table);
        // Known starting values: called with an argument, these archive methods set what they
        // return when called without one.
        archive()->UnlockedStageCount(5);
        archive()->GameCoin(500);
        // A static counter that outlives a test. The home tests expect 1 and 2 and so need it to
        // start at 0.
        DataRecord::IsFirstOpenHome = 0;
    }
    void TearDown() override {
        // Tests here leave the clock at other speeds, even stopped, and the time scale is global.
        // The host is then dropped before the base fixture takes down the screens.
        engine::Time::setTimeScale(1);
        platform_.reset();
        ScreenFixture::TearDown();
    }
    void Use(const std::string& script) {
        // The old host is gone before the new one is built. Counts from Calls and Toasts therefore
        // cover only what happened since the last Use, which the tests with several cases rely on.
        platform_.reset();
        platform_.emplace(script);
    }
    // Counts the calls of one method whose first argument matches exactly, such as the product of
    // a purchase or the placement of an interstitial.
    int Calls(const std::string& method, const std::string& firstArg) {
        int n = 0;
        for (const std::string& a : platform_->FirstArgs("activity", method)) n += a == firstArg ? 1 : 0;
        return n;
    }
    int Toasts() {
        // Waiting for the host to be idle comes first, so that a toast still on its way is
        // counted.
        platform_->host().WaitIdle();
        int n = 0;
        for (const auto& e : platform_->host().journal()) n += e.kind == "toast" ? 1 : 0;
        return n;
    }
    // Results of the platform reach the game 0.2 s of game time later.
    void Settle() {
        // The host finishes its work first, then 20 steps give a third of a second, enough for the
        // 0.2 s at normal speed. With the clock stopped this would not bring a result in.
        platform_->host().WaitIdle();
        Steps(20);
    }
    // Two different ways to be free of ads, a subscription or the removal of ads; the panels have
    // to treat them alike.
    void NoAds(bool subscribe) {
        if (subscribe)
            archive()->BeginSubscriptionState();
        else
            archive()->RemoveAD(MArchiveModule::MISTERYCOUNT);
    }

    // Optional, because the host is replaced within a test and must be gone before the base
    // teardown.
    std::optional<testsupport::ScriptedHostScope> platform_;
};

// --- Pause -----------------------------------------------------------------------------------

TEST_F(PlayPanelsTest, PauseHoldsTheGameClockAndGivesBackTheSpeedItFound) {
    Use(Script());
    // The panel can be left by its button or by the back key, and both have to restore the speed.
    for (bool byKey : {false, true}) {
        engine::Time::setTimeScale(4);  // the ball speed-up at its second step
        int fired = 0;
        // Due after half a second of game time. The 120 steps below are two real seconds, so it
        // would have fired long before their end if the clock were running.
        V::CallBackModule()->AddCallBack(0.5f, [&](const ObjectArray&) { ++fired; });
        auto pause = OpenAndWait<MPausePanel>();
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        Steps(120);
        EXPECT_EQ(fired, 0) << "timed callbacks stand still while paused";
        if (byKey) {
            PressBack();
        } else {
            pause->view()->right_button()->onClick.Invoke();
        }
        ASSERT_TRUE(WaitClosed<MPausePanel>());
        EXPECT_EQ(engine::Time::timeScale(), 4.f) << byKey;
        // Ten steps at speed 4 are about 0.67 s of game time, enough for the callback. At speed 1
        // they would be only 0.17 s.
        Steps(10);
        EXPECT_EQ(fired, 1);
    }
}

TEST_F(PlayPanelsTest, PauseRestartAndHomeCountTheirPlacements) {
    Use(Script());
    auto pause = OpenAndWait<MPausePanel>();
    // Both counters are read before the tap and compared right after it, so the restart has to be
    // counted at once and not when the panel has closed.
    const int replays = archive()->MADInGameReplay(), daily = archive()->MDailyReplayTimes();
    pause->view()->left_button()->onClick.Invoke();
    EXPECT_EQ(archive()->MADInGameReplay(), replays + 1);
    EXPECT_EQ(archive()->MDailyReplayTimes(), daily + 1);
    ASSERT_TRUE(WaitClosed<MPausePanel>());
    EXPECT_EQ(engine::Time::timeScale(), 1.f);

    // The in-game bar needs a play scene, which these tests have not: home follows its close.
    pause = OpenAndWait<MPausePanel>();
    const int leaves = archive()->MADInGameLeave();
    pause->view()->back_button()->onClick.Invoke();
    EXPECT_EQ(engine::Time::timeScale(), 1.f) << "a direct close gives the clock back at once";
    EXPECT_EQ(DataRecord::IsFirstOpenHome, 1);
    EXPECT_EQ(archive()->MADInGameLeave(), leaves + 1);
    // The home screen opens some steps after the tap, while the clock, the counters and the leave
    // count have changed already.
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MHomePanel>()->isOpened(); }));
}

TEST_F(PlayPanelsTest, PauseAimSwitchSuperAimAndNativeAd) {
    Use(Script());
    auto pause = OpenAndWait<MPausePanel>();
    // The switch starts from whatever the archive holds, so the expectations follow from it: a
    // stored 1 turns to 0 with img_hand_a, anything else to 1 with img_hand_b. The second tap has
    // to lead back to the first value.
    const int first = archive()->BallMgrCtrl();
    engine::Button* ctrl = pause->view()->ballctrl_image()->gameObject()->GetComponent<engine::Button>();
    ctrl->onClick.Invoke();
    EXPECT_EQ(archive()->BallMgrCtrl(), first == 1 ? 0 : 1);
    EXPECT_EQ(SpriteName(pause->view()->ballctrl_image()), first == 1 ? "img_hand_a" : "img_hand_b");
    ctrl->onClick.Invoke();
    EXPECT_EQ(archive()->BallMgrCtrl(), first);

    pause->view()->superaim_button()->onClick.Invoke();
    EXPECT_EQ(Calls("pay", "7"), 1);
    // The request for a native ad carries its width as first argument, which is how it is found
    // among the calls. The logo gives up its place to the ad.
    EXPECT_EQ(Calls("showNative", std::to_string(pause->nativeAd().NWidth)), 1);
    EXPECT_FALSE(Active(pause->view()->logo_layout_image()));
}

TEST_F(PlayPanelsTest, NoNativeAdForAPlayerWithoutAds) {
    Use(Script());
    NoAds(true);
    auto pause = OpenAndWait<MPausePanel>();
    // No request goes out, and the logo keeps the place the ad would have taken.
    EXPECT_EQ(Calls("showNative", std::to_string(pause->nativeAd().NWidth)), 0);
    EXPECT_TRUE(Active(pause->view()->logo_layout_image()));
}

// --- Revive ----------------------------------------------------------------------------------

TEST_F(PlayPanelsTest, ReviveOffersTheVideoFirstAndCountsDownWhileOnTop) {
    Use(Script());
    // The state decides the offer and its price: state 1 shows the video button and a price of
    // 200, state 2 the coin button and 300. The price text is set in both, even where the coin
    // button is hidden.
    for (int state : {1, 2}) {
        auto revive = OpenAndWait<MRevivePanel>({MRevivePanel::ReviveArgs(state, [] {})});
        MRevivePanelView* v = revive->view();
        EXPECT_EQ(Active(v->video_button()), state == 1);
        EXPECT_EQ(Active(v->currency_button()), state != 1);
        EXPECT_EQ(v->cc_text()->text, std::to_string(100 * state + 100));
        ui_->ClosePanel<MRevivePanel>(true);
        ASSERT_TRUE(WaitClosed<MRevivePanel>());
    }
    auto revive = OpenAndWait<MRevivePanel>({MRevivePanel::ReviveArgs(1, [] {})});
    MRevivePanelView* v = revive->view();
    EXPECT_FALSE(Active(v->close_button()));
    // Forty steps are two thirds of a second, so the first of the three seconds is still shown.
    Steps(40);
    EXPECT_EQ(v->num_text()->text, "3");
    // A shop over the panel stops the count.
    OpenAndWait<MShopPanel>();
    // The clock value is compared exactly: two seconds under the shop must not add even a
    // fraction.
    const float held = revive->timeClock();
    Steps(120);
    EXPECT_EQ(revive->timeClock(), held);
    ui_->ClosePanel<MShopPanel>(true);
    ASSERT_TRUE(WaitClosed<MShopPanel>());
    // With the 40 steps before the shop this makes about 1.67 s of counting, hence the 2. The 80
    // steps further down bring the sum to three seconds, when the progress image gives way to the
    // close button.
    Steps(60);
    EXPECT_EQ(v->num_text()->text, "2");
    Steps(80);
    EXPECT_TRUE(Active(v->close_button()));
    EXPECT_FALSE(Active(v->bg_progress_image()));
    PressBack();
    EXPECT_TRUE(revive->isOpened()) << "the back key leaves the offer open";
}

TEST_F(PlayPanelsTest, CoinReviveTakesTheCoinsBeforeTheReviveRuns) {
    Use(Script());
    // Starts at -1, which is no balance used here, so a revive that did not run cannot pass for
    // one that did.
    int coinsWhenRevived = -1;
    archive()->GameCoin(150);
    auto revive = OpenAndWait<MRevivePanel>(
        {MRevivePanel::ReviveArgs(2, [&] { coinsWhenRevived = archive()->GameCoin(); })});
    revive->view()->currency_button()->onClick.Invoke();
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MShopPanel>()->isOpened(); })) << "not enough: the shop";
    EXPECT_EQ(archive()->GameCoin(), 150);
    // Only the shop is closed. The revive panel stays open below it and its coin button is used
    // again.
    ui_->ClosePanel<MShopPanel>(true);
    ASSERT_TRUE(WaitClosed<MShopPanel>());

    archive()->GameCoin(450);
    revive->view()->currency_button()->onClick.Invoke();
    // The coins are gone right at the tap, 450 - 300 = 150, while the revive waits for the panel
    // to close and one more step. The callback therefore sees the reduced balance.
    EXPECT_EQ(archive()->GameCoin(), 150) << "300 coins at revive state 2";
    ASSERT_TRUE(WaitClosed<MRevivePanel>());
    Step();
    EXPECT_EQ(coinsWhenRevived, 150);
}

TEST_F(PlayPanelsTest, VideoReviveRunsOnceAndALateRewardGrantsNothing) {
    Use(Script());
    // One counter serves all the panels in this test. It reaches 1 with the first video and has to
    // stay there through the three later attempts.
    int revived = 0;
    auto revive = OpenAndWait<MRevivePanel>({MRevivePanel::ReviveArgs(1, [&] { ++revived; })});
    revive->view()->video_button()->onClick.Invoke();
    Settle();
    ASSERT_TRUE(WaitClosed<MRevivePanel>());
    Step();
    EXPECT_EQ(revived, 1);

    const int coins = archive()->GameCoin();
    revive->WatchAdSuccessed();  // a reward that arrives with the panel closed
    EXPECT_EQ(revived, 1);
    EXPECT_EQ(archive()->GameCoin(), coins);

    // Given up without a word from the platform, the panel closed as the level fails, and the
    // success for it later: nothing revives, nothing pays, nothing opens.
    Use(R"({"video": {"ready": true, "outcome": "cancelled"}, "switches": {"incentive_ad_2": true}})");
    revive = OpenAndWait<MRevivePanel>({MRevivePanel::ReviveArgs(1, [&] { ++revived; })});
    revive->view()->video_button()->onClick.Invoke();
    Settle();
    ui_->ClosePanel<MRevivePanel>(true);
    ASSERT_TRUE(WaitClosed<MRevivePanel>());
    // The success is handed straight to the callback manager under the panel's page, as if the
    // platform had sent it after the panel had closed.
    DravikCallbackManager::Instance()->OnSuccess(AdConstants::RESULT_CODE_VIDEO, MRevivePanel::PAGE);
    Settle();
    EXPECT_EQ(revived, 1);
    EXPECT_EQ(archive()->GameCoin(), coins);
    EXPECT_FALSE(ui_->GetPanel<MGiftTipsPanel>()->isOpened());

    Use(Script("relive"));
    revive = OpenAndWait<MRevivePanel>({MRevivePanel::ReviveArgs(1, [&] { ++revived; })});
    revive->view()->video_button()->onClick.Invoke();
    Settle();
    EXPECT_EQ(revived, 1);
    EXPECT_TRUE(revive->isOpened());
    // The new host begins with no toasts, so the one counted belongs to this tap.
    EXPECT_EQ(Toasts(), 1) << "no video ready: the toast";
}

// --- Level end -------------------------------------------------------------------------------

TEST_F(PlayPanelsTest, LevelEndShowsTheStarCoinsTheRulesPaidAndPaysNothingItself) {
    Use(Script());
    struct Case {
        int stars;
        bool isReward;
        int paid;  // what the stage rules granted with the stars
    };
    // The stars would be worth stars + 2 coins, but the amount paid is given separately. Three
    // stars paid in full are 5; the last case has three stars and only 2 paid. Without a payment
    // the coin text stays hidden.
    for (const Case& c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, false, 0}, Case{3, true, 5},
                          Case{3, false, 0}, Case{1, true, 3}, Case{2, true, 4}, Case{3, true, 2}}) {
        const int coins = archive()->GameCoin();
        auto over = OpenAndWait<MOverPanel>({MOverPanelArgs(120, c.stars, c.isReward, 3, c.paid)});
        // A second and a half lets the star reveal run to its end before stars and coins are
        // looked at.
        Steps(90);
        EXPECT_EQ(archive()->GameCoin(), coins) << c.stars << " " << c.isReward;
        EXPECT_EQ(over->RewardCoins(), c.stars + 2);
        EXPECT_EQ(Active(over->view()->coin_text()), c.paid > 0);
        if (c.paid > 0) {
            EXPECT_EQ(over->view()->coin_text()->text, framework::VTools::Prefixed("+", c.paid))
                << "the amount added, even where it is less than the stars' coins";
        }
        const engine::Image* stars[] = {over->view()->star1_image(), over->view()->star2_image(),
                                        over->view()->star3_image()};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Active(stars[k]), k < c.stars) << c.stars << " star " << k;
        EXPECT_EQ(SpriteName(over->view()->right_image()), c.stars > 0 ? "icon_next" : "icon_replay");
        // The panel is closed before the next case, so that each one opens with its own arguments.
        ui_->ClosePanel<MOverPanel>(true);
        ASSERT_TRUE(WaitClosed<MOverPanel>());
    }
}

TEST_F(PlayPanelsTest, ClosingEarlyCancelsTheRestOfTheStarReveal) {
    Use(Script());
    auto over = OpenAndWait<MOverPanel>({MOverPanelArgs(300, 3, true, 3)});
    Steps(30);  // half a second: two stars out
    EXPECT_TRUE(Active(over->view()->star2_image()));
    EXPECT_FALSE(Active(over->view()->star3_image()));
    ui_->ClosePanel<MOverPanel>(true);
    ASSERT_TRUE(WaitClosed<MOverPanel>());
    // Long enough for the third star to have appeared had its step still been waiting. The shared
    // pointer keeps the closed panel's view within reach.
    Steps(90);
    EXPECT_FALSE(Active(over->view()->star3_image())) << "the reveal was cancelled with the panel";
}

TEST_F(PlayPanelsTest, TheVideoBonusNeedsAGiftVideoAndPaysFourTimes) {
    // Only "gift" is held back here, so the button has to go even though other placements have a
    // video. The second half holds back "end" instead, and the button is there.
    Use(Script("gift"));
    auto over = OpenAndWait<MOverPanel>({MOverPanelArgs(200, 2, true, 3)});
    EXPECT_FALSE(Active(over->view()->videoPrize_button()))
        << "\"end\" is ready but the button plays \"gift\"";
    ui_->ClosePanel<MOverPanel>(true);
    ASSERT_TRUE(WaitClosed<MOverPanel>());

    Use(Script("end"));
    over = OpenAndWait<MOverPanel>({MOverPanelArgs(200, 2, true, 3)});
    ASSERT_TRUE(Active(over->view()->videoPrize_button()));
    // The reveal gets a second to finish before the balance is read, so that the later difference
    // holds the bonus alone.
    Steps(60);
    const int coins = archive()->GameCoin();
    over->view()->videoPrize_button()->onClick.Invoke();
    Settle();
    // Two stars are worth 2 + 2 = 4 coins and the video pays four times that, 16. The tips panel
    // has to name the same amount, and the button goes, so the bonus cannot be taken again.
    EXPECT_EQ(archive()->GameCoin(), coins + 16);
    EXPECT_FALSE(Active(over->view()->videoPrize_button()));
    EXPECT_EQ(ui_->GetPanel<MGiftTipsPanel>()->args().number, 16);
}

// The level-end video bonus given up, the panel closed, and its success a minute later.
TEST_F(PlayPanelsTest, AGivenUpVideoBonusPaysNothingWhenItsSuccessComesAfterTheClose) {
    Use(R"({"video": {"ready": true, "outcome": "cancelled"}, "switches": {"incentive_ad_2": true}})");
    auto over = OpenAndWait<MOverPanel>({MOverPanelArgs(200, 2, true, 3)});
    ASSERT_TRUE(Active(over->view()->videoPrize_button()));
    Steps(60);
    const int coins = archive()->GameCoin();
    over->view()->videoPrize_button()->onClick.Invoke();
    Settle();
    ui_->ClosePanel<MOverPanel>(true);
    ASSERT_TRUE(WaitClosed<MOverPanel>());
    // One minute of steps with the panel closed, so that nothing of the cancelled video is still
    // under way.
    Steps(60 * 60);
    // The capture starts just before the late success, so the warning it finds comes from handling
    // that success.
    engine::LogCapture log;
    DravikCallbackManager::Instance()->OnSuccess(AdConstants::RESULT_CODE_VIDEO, MOverPanel::VIDEO_PAGE);
    Settle();
    EXPECT_EQ(archive()->GameCoin(), coins);
    EXPECT_FALSE(ui_->GetPanel<MGiftTipsPanel>()->isOpened());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "nothing granted"));
}

TEST_F(PlayPanelsTest, LevelEndInterstitialsSkipPlayersWithoutAds) {
    struct Case {
        const char* name;
        int noAds;  // 0 ads shown, 1 removed, 2 subscribed
    };
    // The case with ads has to be first: the states set by NoAds stay in the archive and are not
    // taken back between the cases.
    for (const Case& c : {Case{"ads", 0}, Case{"removed", 1}, Case{"subscribed", 2}}) {
        SCOPED_TRACE(c.name);
        Use(Script());
        if (c.noAds) NoAds(c.noAds == 2);
        // Failure, then wins at the second and fourth openings (the win rule's even openings).
        for (int stars : {0, 2, 1, 3}) {
            OpenAndWait<MOverPanel>({MOverPanelArgs(100, stars, false, 2)});
            Steps(70);  // the reveal, and the win rule's timer
            ui_->ClosePanel<MOverPanel>(true);
            ASSERT_TRUE(WaitClosed<MOverPanel>());
            Steps(3700);  // a minute between the wins
        }
        // Four openings give one failure and three wins, but two win interstitials: the third
        // opening is a win too and shows none.
        EXPECT_EQ(Calls("showInterstitial", "failed"), c.noAds ? 0 : 1);
        EXPECT_EQ(Calls("showInterstitial", "success"), c.noAds ? 0 : 2);
        if (c.noAds) {
            EXPECT_EQ(Calls("showNative", std::to_string(ui_->GetPanel<MOverPanel>()->nativeAd().NWidth)), 0);
        }
    }
}

TEST_F(PlayPanelsTest, RatingPromptMarksNothingRatedUntilThePlayerActs) {
    Use(Script());
    // The level end is for level 14, with 15 levels unlocked.
    archive()->UnlockedStageCount(15);
    OpenAndWait<MOverPanel>({MOverPanelArgs(100, 2, false, 14)});
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MRatePanel>()->isOpened(); }));
    // Showing the prompt is recorded at once, apart from the rating itself, which still reads as
    // not done.
    EXPECT_EQ(archive()->IsShowRateBoard(), 1);
    EXPECT_FALSE(archive()->IsRate());
    EXPECT_EQ(archive()->MDailyWinTimes(), 0) << "the prompt takes the place of the daily counters";
}

TEST_F(PlayPanelsTest, NextOnTheLastLevelGoesHomeAndTheBackKeyToo) {
    Use(Script());
    archive()->UnlockedStageCount(10);
    auto over = OpenAndWait<MOverPanel>({MOverPanelArgs(100, 1, false, 10)});
    over->view()->right_button()->onClick.Invoke();
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MHomePanel>()->isOpened(); }));
    EXPECT_EQ(DataRecord::IsFirstOpenHome, 1);

    // The stage rules have closed the in-game bar before the level end opens.
    over = OpenAndWait<MOverPanel>({MOverPanelArgs(100, 0, false, 4)});
    // Read before the key, since leaving by it has to count one more exit.
    const int leaves = archive()->MADInGameLeave();
    PressBack();
    EXPECT_EQ(archive()->MADInGameLeave(), leaves + 1);
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MHomePanel>()->isOpened(); }));
    // The counter goes on from the 1 of the first visit, so each way home has added exactly one.
    EXPECT_EQ(DataRecord::IsFirstOpenHome, 2);
}

// --- Home ------------------------------------------------------------------------------------

TEST_F(PlayPanelsTest, HomeContinuesASavedGameOnTheLastLevelAndPlayStaysInTheList) {
    Use(Script());
    // The expected level count is taken from the shipped table, so the test follows the table when
    // levels are added.
    auto levels = V::SheetData<LevelInfoSheetData>();
    ASSERT_TRUE(levels);
    // The playable levels, without the level-data version row.
    std::vector<std::shared_ptr<const LevelInfoRowData>> rows;
    for (const auto& row : levels->rows())
        if (row->sortIndex > 0 && row->sortIndex < 9999) rows.push_back(row);
    ASSERT_FALSE(rows.empty());
    const int count = static_cast<int>(rows.size());
    archive()->UnlockedStageCount(count);
    // A small record for the last level: the grids of types and numbers first, the level's place
    // in the list and its key at the end. Only these last two matter for whether it is offered.
    archive()->SaveStageBlockMessageFromJsonUtility(StageBlocksMessage(
        IntGrid{{1, 0, 21}}, IntGrid{{4, 0, 1}}, 2, 3, 120, 1, count, rows.back()->key, {}));
    auto home = OpenAndWait<MHomePanel>();
    EXPECT_TRUE(home->playRestores()) << "the last level's unfinished game is offered";
    EXPECT_EQ(home->view()->continue_text()->text, VTools::GetLanguageText(MHomePanel::CONTINUE_TEXT));
    EXPECT_EQ(home->view()->level_text()->text,
              VTools::GetLanguageText(MHomePanel::LEVEL_TEXT) + std::to_string(count));
    ui_->ClosePanel<MHomePanel>(true);
    // Home has to be fully closed, so that opening it again reads the changed save.
    StepUntil([&] { return home->isClosed(); });

    // A save naming a level beyond the list is not offered.
    archive()->SaveStageBlockMessageFromJsonUtility(StageBlocksMessage(
        IntGrid{{1, 0, 21}}, IntGrid{{4, 0, 1}}, 2, 3, 120, 1, count + 1, rows.back()->key, {}));
    // The unlocked count is raised beyond the list as well, so the saved level is not refused
    // merely for being still locked.
    archive()->UnlockedStageCount(count + 5);
    home = OpenAndWait<MHomePanel>();
    EXPECT_FALSE(home->playRestores());
    EXPECT_EQ(home->view()->continue_text()->text, VTools::GetLanguageText(MHomePanel::PLAY_TEXT));
}

TEST_F(PlayPanelsTest, TheSocialPageRewardPaysTheOfferedSkinOrCoinsOnceAndThenOnlyOpensThePage) {
    Use(Script());
    auto balls = V::SheetData<BallSheetData>();
    ASSERT_TRUE(balls);
    std::vector<int> everySkin;
    for (const auto& row : balls->rows()) everySkin.push_back(row->key);
    for (const bool ownsAll : {false, true}) {
        SCOPED_TRACE(ownsAll);
        // The first pass sets this flag by claiming the reward, so the second needs it cleared to
        // get an offer at all.
        archive()->IsClickFacebook(false);
        // Owning one skin leaves something to offer; owning the whole table leaves only coins.
        archive()->UnlockedBalls(ownsAll ? everySkin : std::vector<int>{10001});
        const int coins = archive()->GameCoin();
        auto home = OpenAndWait<MHomePanel>();
        home->OnShareFacebook();
        auto offer = ui_->GetPanel<MGotFBRewardPanel>();
        ASSERT_TRUE(StepUntil([&] { return offer->isOpened(); }));
        // The text is kept before the tap, to compare the coins later paid with what the player
        // was shown.
        const std::string shown = offer->view()->num_text()->text;
        EXPECT_EQ(Active(offer->view()->gift_recttransform()), ownsAll)
            << "coins only once every skin is owned";
        EXPECT_EQ(Active(offer->view()->ball_recttransform()), !ownsAll);
        offer->view()->share_button()->onClick.Invoke();
        EXPECT_TRUE(archive()->IsClickFacebook());
        if (ownsAll) {
            // A search with rfind from position 0 matches only at the start, so the text has to
            // begin with the plus sign.
            ASSERT_EQ(shown.rfind("+", 0), 0u) << shown;
            EXPECT_GT(archive()->GameCoin(), coins);
            EXPECT_EQ(PlusText(archive()->GameCoin() - coins), shown)
                << "the coins the offer showed";
        } else {
            // The skin is added behind the one already owned, and no coins come with it.
            EXPECT_EQ(archive()->UnlockedBalls(), (std::vector<int>{10001, MHomePanel::FB_REWARD_BALL}));
            EXPECT_EQ(archive()->GameCoin(), coins);
        }
        EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MGiftTipsPanel>()->isOpened(); }));
        ASSERT_TRUE(WaitClosed<MGotFBRewardPanel>());
        const int after = archive()->GameCoin();
        const std::vector<int> owned = archive()->UnlockedBalls();
        home->OnShareFacebook();
        Steps(30);
        // This covers a panel that is still waiting to open, which a plain check for an open one
        // could miss.
        EXPECT_FALSE(ui_->IsPanelWillOpened(offer.get())) << "no second offer";
        EXPECT_EQ(archive()->GameCoin(), after);
        EXPECT_EQ(archive()->UnlockedBalls(), owned);
        ui_->ClosePanel<MGiftTipsPanel>(true);
        ui_->ClosePanel<MHomePanel>(true);
        ASSERT_TRUE(WaitClosed<MHomePanel>());
    }
}

// The super-aim buttons of the pause and level-end panels: a second tap while the first purchase
// waits sends nothing and finds the button greyed; a failed answer frees it again, and an owned
// super aim is never asked for again.
TEST_F(PlayPanelsTest, SuperAimButtonsSendOneRequestAtATime) {
    Use(R"({"products": {"7": "failed"}})");
    struct Site {
        const char* name;
        std::function<engine::Button*()> open;
    };
    // Each entry opens its panel and hands back that panel's button, so one loop can put both
    // through the same steps.
    const Site sites[] = {
        {"pause", [&] { return OpenAndWait<MPausePanel>()->view()->superaim_button(); }},
        {"level end",
         [&] {
             return OpenAndWait<MOverPanel>({MOverPanelArgs(120, 3, false, 3)})->view()->superaim_button();
         }},
    };
    int sent = 0;
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        engine::Button* buy = site.open();
        ASSERT_TRUE(buy);
        Steps(2);
        ASSERT_TRUE(buy->IsInteractable());
        buy->onClick.Invoke();
        // Four steps are about 0.07 s, less than the 0.2 s an answer takes to reach the game, so
        // the purchase is still waiting.
        Steps(4);
        EXPECT_FALSE(buy->IsInteractable()) << "busy while the purchase waits";
        buy->onClick.Invoke();
        // The expected number rises by one per panel although the button was invoked twice, so the
        // second tap sent nothing.
        EXPECT_EQ(Calls("pay", "7"), ++sent);
        // Closed, the pause panel gives the clock back and the failed answer is handled.
        ui_->ClosePanel(std::vector<framework::VEntry::Type>{}, true);
        Settle();
        EXPECT_FALSE(MPayRequest::InFlight()) << "a failed purchase frees the buttons";
    }
    archive()->SetToGoldAimPlayer();
    // Refused before the platform is asked: the call returns false and the number of requests
    // stays as it was.
    EXPECT_FALSE(MPayRequest::Pay("7", nullptr));
    EXPECT_EQ(Calls("pay", "7"), sent) << "super aim is sold once";
}

// A platform that never answers holds the buy buttons for the stated time on the game's
// unscaled clock, and no longer.
TEST_F(PlayPanelsTest, AnUnansweredPurchaseFreesTheBuyButtonsAfterItsTimeOut) {
    Use(R"({"products": {"7": "unanswered"}})");
    // Set to 0 from the start, so a time-out counted on the scaled clock would not run out and the
    // buttons would stay held.
    engine::Time::setTimeScale(0);  // the pause panel's clock
    auto pause = OpenAndWait<MPausePanel>();
    engine::Button* buy = pause->view()->superaim_button();
    buy->onClick.Invoke();
    // The time-out in steps: 60 seconds make 3600. The test goes to 3540, a second short, and then
    // 90 further, half a second past the end.
    const int frames = static_cast<int>(DravikCallbackManager::PAY_TIMEOUT_SECONDS * 60);
    Steps(frames - 60);
    EXPECT_TRUE(MPayRequest::InFlight());
    EXPECT_FALSE(buy->IsInteractable());
    // A tap while the purchase waits sends nothing, so the count stays at 1.
    buy->onClick.Invoke();
    EXPECT_EQ(Calls("pay", "7"), 1);
    // Captured from here on, so the message has to come from the time-out within the next 90
    // steps.
    engine::LogCapture log;
    Steps(90);
    EXPECT_FALSE(MPayRequest::InFlight());
    EXPECT_TRUE(log.Contains("----->purchase of 7 no longer waits: no answer in 60 s"));
    EXPECT_TRUE(buy->IsInteractable());
    // The panel stayed open throughout, so the same button can send the second request.
    buy->onClick.Invoke();
    EXPECT_EQ(Calls("pay", "7"), 2);
}

}  // namespace

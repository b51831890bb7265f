// The login gift, the free-coin panel, the prop prize and the prize boxes on their shipped
// templates and tables, with the scripted platform host playing the videos: what each grants,
// exactly once and only for a watched video, and what each shows.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "engine/anim/Tween.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVideoRewardUtil.h"
#include "tests/game/ShippedPanelFixture.h"
#include "tests/support/ScriptedHostScope.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;
using namespace framework;
using store::IsActive;

// Opens the reward panels, presses their buttons and compares coins, props and archive counters
// with the values before the press. A test first sets the archive, such as the login day or the
// video count, and then opens the panel. Collecting and picking a box pay within the click, but a
// video's answer comes back through the scripted host, so Settle has to run before its effects are
// checked. Derived fixtures change the host's script or the loaded tables in their constructors.
// The script here has a video ready that is watched to its end.
constexpr const char* kVideoReady = R"({"video": {"ready": true, "outcome": "completed"},
                                        "switches": {"incentive_ad_2": true}})";

class RewardPanelsTest : public ShippedPanelFixture {
  protected:
    // The script is stored because the host is built later, in SetUp. Constructors of derived
    // fixtures run before SetUp, so their changes to the tables take effect too.
    explicit RewardPanelsTest(std::string script = kVideoReady) : script_(std::move(script)) {}
    void SetUp() override {
        // The host goes up before the base set-up and comes down after the base tear-down, so it
        // is there for as long as the panels are.
        platform_.emplace(script_);
        ShippedPanelFixture::SetUp();
        AddPanelTemplates({"dailygift_panel", "gifttips_panel", "freegems_panel", "adpropprize_panel",
                           "adprize_panel", "error_tips_panel"});
        AddComponentTemplates({"daygift_comp", "prizebox_comp"});
        // A fixture leaves a table out by dropping its name from this list; a login table given as
        // text is loaded after the list.
        for (const auto& table : tables_) LoadShippedTable(table);
        if (!loginCsv_.empty()) LoadTable("LoginFreeGiftSheetData", loginCsv_);
        // Gives a known balance, though the tests compare with a value read just before the press.
        archive()->GameCoin(1000);
    }
    void TearDown() override {
        // The time scale is static, so a test that stopped the clock would otherwise leave it
        // stopped for the next one.
        engine::Time::setTimeScale(1);
        ShippedPanelFixture::TearDown();
        platform_.reset();
    }
    // At the default step, 60 steps are one second and 20 a third of a second.
    void Steps(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Lets the host answer and the answer's hand-over run.
    void Settle() {
        // The order matters: the host must have answered before the frames in which the game takes
        // up the answer.
        platform_->host().WaitIdle();
        Steps(20);
    }
    int Coins() { return archive()->GameCoin(); }
    std::vector<std::string> Toasts() {
        // Waits first, so that a toast still on its way to the host is in the list.
        platform_->host().WaitIdle();
        return platform_->host().Toasts();
    }
    // Looks for text 102027 in the language in use among all toasts the host has kept. Clear the
    // journal between two checks, or the first toast can satisfy the second.
    bool ToastedNoVideo() {
        const auto toasts = Toasts();
        return std::find(toasts.begin(), toasts.end(), VTools::GetLanguageText(102027)) != toasts.end();
    }
    // Reads the tint from the Image on the button's own object, which must have one.
    static engine::Color ImageColour(engine::Button* b) {
        return b->gameObject()->GetComponent<engine::Image>()->color;
    }
    // The first numbers of today's row's pairs.
    static std::set<int> Values(const std::vector<BaseIntList>& pairs) {
        // The set drops duplicates, as callers just ask whether a value is in it. An empty pair
        // makes at(0) throw.
        std::set<int> out;
        for (const auto& p : pairs) out.insert(p.list.at(0));
        return out;
    }
    int Row(int key) {
        // A missing row gives -1, so a test that expects start + Row(key) then looks for one coin
        // less and fails, where 0 could pass as a grant of nothing.
        auto row = V::SheetData<LoginFreeGiftSheetData>()->GetRowData(key, true);
        return row ? row->reward : -1;
    }

    std::string script_;
    std::vector<std::string> tables_{"LoginFreeGiftSheetData", "AdvideoSheetData", "TextSheetData",
                                     "PropbtnSheetData"};
    // A login-gift table in place of the shipped one.
    std::string loginCsv_;
    // An optional, so that SetUp can build the scope after the constructors have settled the
    // script, and a test can replace it.
    std::optional<testsupport::ScriptedHostScope> platform_;
};

// --- login gift -------------------------------------------------------------------------------

TEST_F(RewardPanelsTest, LoginDayThreeIsCollectedOnceAndDoubledOnceByAVideo) {
    // Login day n has the row with key 10000 + n, so day 3 is paid from row 10003.
    archive()->DailyLoginTrack(3);
    auto panel = OpenAndWait<MDailyGiftPanel>();
    ASSERT_TRUE(panel && panel->view());
    ASSERT_EQ(panel->items().size(), 7u);
    // Days 1 and 2 are already marked as got; day 3 gets its mark from the collect press below.
    for (const auto& item : panel->items()) EXPECT_EQ(item->GotShown(), item->day() < 3) << item->day();
    // Day 7 takes the wide place.
    EXPECT_EQ(panel->items()[6]->recttransform()->sizeDelta().x, 240);
    EXPECT_EQ(panel->items()[0]->recttransform()->sizeDelta().x, 100);
    EXPECT_EQ(panel->items()[6]->recttransform()->anchoredPosition().x, 140);

    const int start = Coins();
    panel->view()->collect_button()->onClick.Invoke();
    // Collecting involves no video, so the coins are there when the click returns, without Settle.
    EXPECT_EQ(Coins(), start + Row(10003));
    EXPECT_EQ(archive()->DailyGiftTrack(), 1);
    EXPECT_TRUE(panel->items()[2]->GotShown());
    EXPECT_FALSE(panel->view()->collect_button()->interactable());
    EXPECT_EQ(panel->view()->collect_text()->text, VTools::GetLanguageText(114004));
    // A second press must change nothing: the balance stays at one reward.
    panel->view()->collect_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), start + Row(10003));

    ASSERT_TRUE(IsActive(panel->view()->video_button()));
    panel->view()->video_button()->onClick.Invoke();
    Settle();
    // The video pays the day's reward once more, so a reward of 100 would come to 200 in all.
    EXPECT_EQ(Coins(), start + 2 * Row(10003));
    EXPECT_EQ(archive()->DailyGiftAdTrack(), 1);
    // The gift tip shows what the video added, not the doubled total.
    EXPECT_EQ(ui_->GetPanel<MGiftTipsPanel>()->args().number, Row(10003));
    EXPECT_EQ(panel->view()->adreward_text()->text, VTools::GetLanguageText(114004));
    // Again: the button is off and a second answer runs nothing.
    panel->view()->video_button()->onClick.Invoke();
    platform_->host().WaitIdle();
    // Brings another video success without a press on the panel; the balance must stay at two
    // rewards.
    SDKManager::Instance()->ShowVideo("signin");
    Settle();
    EXPECT_EQ(Coins(), start + 2 * Row(10003));
}

TEST_F(RewardPanelsTest, LoginDaySevenShowsTheWideCellMarkedOnceCollected) {
    archive()->DailyLoginTrack(7);
    auto panel = OpenAndWait<MDailyGiftPanel>();
    const int start = Coins();
    panel->view()->collect_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), start + Row(10007));
    // On day 7 collecting marks the last cell as well, so all seven show as got.
    for (const auto& item : panel->items()) EXPECT_TRUE(item->GotShown()) << item->day();
    EXPECT_STREQ(MDailyItemComp::DiamondPicName(Row(10007), 7), "daily_7");
    // The picture follows the amount: on day 3 an amount of 50 still gives daily_2 and 51 gives
    // daily_4, so the two calls hold both sides of the step.
    EXPECT_STREQ(MDailyItemComp::DiamondPicName(51, 3), "daily_4");
    EXPECT_STREQ(MDailyItemComp::DiamondPicName(50, 3), "daily_2");
}

TEST_F(RewardPanelsTest, ACancelledVideoThenAnInterstitialGrantsNothing) {
    // Replaces the host that SetUp made; emplace destroys the old scope before it builds the new
    // one.
    platform_.emplace(
        R"({"video": {"ready": true, "outcome": "cancelled"}, "switches": {"incentive_ad_2": true},
                          "interstitial_answers_3": true})");
    archive()->DailyLoginTrack(2);
    auto panel = OpenAndWait<MDailyGiftPanel>();
    const int start = Coins();
    // This video is cancelled, so the press grants nothing by itself.
    panel->view()->video_button()->onClick.Invoke();
    Settle();
    SDKManager::Instance()->ShowInterstitial("success");
    Settle();
    // An interstitial's answer nobody asked for, while the given-up video's callback is armed.
    platform_->host().WaitIdle();
    SDKManager::Instance()->ShowVideo("signin");
    Settle();
    // Delivers a success under the interstitial code. A callback that looked at the success alone
    // and not at the code would pay here.
    DravikCallbackManager::Instance()->OnSuccess(AdConstants::RESULT_CODE_INTERSTITIAL, "success");
    Settle();
    EXPECT_EQ(Coins(), start);
    EXPECT_EQ(archive()->DailyGiftAdTrack(), 0);
    EXPECT_FALSE(ui_->GetPanel<MGiftTipsPanel>()->isOpened());
}

class NoVideoTest : public RewardPanelsTest {
  protected:
    // No video is ready with this script, and the ad switch is not set either.
    NoVideoTest() : RewardPanelsTest(R"({"video": {"ready": false}})") {}
};

TEST_F(NoVideoTest, WithoutAVideoEveryWatchButtonToastsAndGrantsNothing) {
    archive()->DailyLoginTrack(3);
    auto daily = OpenAndWait<MDailyGiftPanel>();
    EXPECT_FALSE(IsActive(daily->view()->video_button()));
    const int start = Coins();
    // The login gift hides its video button when no video is ready, so the handler is called
    // directly.
    daily->OnWatchAds();
    EXPECT_TRUE(ToastedNoVideo());
    ui_->ClosePanel<MDailyGiftPanel>(true);

    // Removes the toast of the login gift, so that the next check needs one from the free-coin
    // panel.
    platform_->host().ClearJournal();
    auto free = OpenAndWait<MFreegemPanel>();
    free->view()->watch_button()->onClick.Invoke();
    EXPECT_TRUE(ToastedNoVideo());
    ui_->ClosePanel<MFreegemPanel>(true);

    // The maker's video never exists off the phone: the boxes' "watch again" toasts too.
    platform_->host().ClearJournal();
    auto boxes = OpenAndWait<MAdPrizePanel>();
    boxes->OnWatchAds();
    EXPECT_TRUE(ToastedNoVideo());
    EXPECT_TRUE(boxes->isOpened());
    // Gives a late answer time to arrive before the totals are read. The start balance was taken
    // at the first panel, so this one check covers all three.
    Settle();
    EXPECT_EQ(Coins(), start);
    EXPECT_EQ(archive()->DailyGiftAdTrack(), 0);
    EXPECT_EQ(archive()->MADVideoCount(), 0);
}

class ShortLoginTableTest : public RewardPanelsTest {
  protected:
    // Leaves the shipped login table out and supplies three rows in its place, for days 1 to 3.
    ShortLoginTableTest() {
        tables_ = {"AdvideoSheetData", "TextSheetData", "PropbtnSheetData"};
        loginCsv_ = "key,model,reward\n10001,1,50\n10002,1,80\n10003,1,100\n";
    }
};

TEST_F(ShortLoginTableTest, AShortTableShowsItsCellsGrantsNothingBeyondThemAndSaysWhich) {
    struct Case {
        int track;
        bool grants;
    };
    // Day 2 has a row, day 4 is the first day past the end, and day 7 is the day with the wide
    // cell.
    for (const Case c : {Case{2, true}, Case{4, false}, Case{7, false}}) {
        SCOPED_TRACE(c.track);
        archive()->DailyLoginTrack(c.track);
        // The cases share one archive, so the marks that day 2 leaves must be cleared or they
        // would block the later cases.
        archive()->DailyGiftTrack(0);
        archive()->DailyGiftAdTrack(0);
        // Starts before the panel opens, so an error logged during opening is caught as well as
        // one from the presses.
        engine::LogCapture log;
        auto panel = OpenAndWait<MDailyGiftPanel>();
        EXPECT_EQ(panel->items().size(), 3u);
        const int start = Coins();
        panel->OnCollect();
        panel->view()->video_button()->onClick.Invoke();
        Settle();
        // Day 2 gets 80 for collecting and 80 for the video, 160 in all; days 4 and 7 get nothing.
        EXPECT_EQ(Coins(), start + (c.grants ? 2 * 80 : 0));
        if (!c.grants) {
            EXPECT_TRUE(
                log.Contains(engine::LogLevel::Error, "LoginFreeGiftSheetData has no row for login day"));
            // A video that paid nothing must not be recorded as the day's doubled reward.
            EXPECT_EQ(archive()->DailyGiftAdTrack(), 0);
        }
        ui_->ClosePanel<MDailyGiftPanel>(true);
        Steps(3);
    }
}

TEST_F(RewardPanelsTest, ADayZeroVideoPaysTheFirstRow) {
    archive()->DailyLoginTrack(0);
    auto panel = OpenAndWait<MDailyGiftPanel>();
    const int start = Coins();
    // Day 0 has nothing to collect, while the video falls back to the row of day 1, key 10001.
    panel->OnCollect();
    EXPECT_EQ(Coins(), start);
    panel->view()->video_button()->onClick.Invoke();
    Settle();
    EXPECT_EQ(Coins(), start + Row(10001));
}

// --- free coins and the prop prize ------------------------------------------------------------

TEST_F(RewardPanelsTest, TheFiveMarksFollowTheDaysVideoCount) {
    auto panel = OpenAndWait<MFreegemPanel>();
    ASSERT_TRUE(panel && panel->view());
    const engine::Color done = engine::Color::FromRgba8(48, 182, 195);
    const engine::Color later = engine::Color::FromRgba8(64, 64, 64);
    // White is for the mark of the video to watch next, which also shows no number.
    const engine::Color white{1, 1, 1, 1};
    struct Case {
        int count;
        std::vector<engine::Color> colours;
        std::vector<std::string> numbers;
    };
    // With a count of 3, marks 1 to 3 are done, mark 4 is white and blank, and mark 5 is grey with
    // its number. A negative count looks the same as 0.
    const Case cases[] = {
        {0, {white, later, later, later, later}, {"", "2", "3", "4", "5"}},
        {3, {done, done, done, white, later}, {"1", "2", "3", "", "5"}},
        {-2, {white, later, later, later, later}, {"", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The count is passed in directly, so the archive plays no part and one open panel serves
        // all cases.
        panel->UpdateRewardUIState(c.count);
        EXPECT_TRUE(IsActive(panel->view()->tapobj_recttransform()));
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(panel->tapImageArray()[i]->color, c.colours[i]) << i;
            EXPECT_EQ(panel->tapTextArray()[i]->text, c.numbers[i]) << i;
        }
        auto* tip = panel->view()->rewardtip_text()->gameObject()->GetComponent<engine::RectTransform>();
        EXPECT_EQ(tip->anchoredPosition().y, -160);
    }
    // Beyond five videos the marks are hidden and the tip moves from -160 to -120.
    panel->UpdateRewardUIState(6);
    EXPECT_FALSE(IsActive(panel->view()->tapobj_recttransform()));
    EXPECT_EQ(panel->view()
                  ->rewardtip_text()
                  ->gameObject()
                  ->GetComponent<engine::RectTransform>()
                  ->anchoredPosition()
                  .y,
              -120);
}

TEST_F(RewardPanelsTest, TheFifthVideoGivesOnePropNoCoinsAndOpensThePropPrize) {
    // Four videos are counted, so the next one is the fifth; the key below decides which prop it
    // gives.
    archive()->MADVideoCount(4);
    archive()->MADDailyPropKey(10003);
    const int props = static_cast<int>(archive()->GetPropBtnCount(10003));
    auto panel = OpenAndWait<MFreegemPanel>();
    const int start = Coins();
    panel->view()->watch_button()->onClick.Invoke();
    Settle();
    EXPECT_EQ(static_cast<int>(archive()->GetPropBtnCount(10003)), props + 1);
    EXPECT_EQ(archive()->MADVideoCount(), 5);
    EXPECT_EQ(Coins(), start);
    // The free-coin panel has closed by now, while the prop prize may need more frames to open,
    // hence the wait below.
    EXPECT_FALSE(panel->isOpened());
    auto prize = ui_->GetPanel<MAdPropPrizePanel>();
    ASSERT_TRUE(StepUntil([&] { return prize->isOpened(); }));
    EXPECT_TRUE(prize->view()->watch_button()->interactable());
    // Its video leads to the boxes and leaves it open.
    prize->view()->watch_button()->onClick.Invoke();
    Settle();
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MAdPrizePanel>()->isOpened(); }));
    EXPECT_TRUE(prize->isOpened());
}

TEST_F(RewardPanelsTest, AfterTheDaysLastVideoBothWatchButtonsAreOff) {
    // At 15 the day is used up. Both panels go by the same count, so both buttons are off.
    archive()->MADVideoCount(15);
    auto free = OpenAndWait<MFreegemPanel>();
    EXPECT_FALSE(free->view()->watch_button()->interactable());
    EXPECT_EQ(ImageColour(free->view()->watch_button()), engine::Color::FromRgba8(120, 120, 120));
    auto prize = OpenAndWait<MAdPropPrizePanel>({MPropBtnUtil::GetSpriteBySheetKey(10001)});
    EXPECT_FALSE(prize->view()->watch_button()->interactable());
}

TEST_F(RewardPanelsTest, ThePropPrizeOpenedWithoutAnIconSaysSoAndGrantsNothing) {
    const int start = Coins();
    // No argument, a number and a string: the panel must check the type of what it gets, not just
    // that something was passed.
    for (const ObjectArray& args : {ObjectArray{}, ObjectArray{42}, ObjectArray{std::string("icon")}}) {
        engine::LogCapture log;
        auto prize = OpenAndWait<MAdPropPrizePanel>(args);
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Warning, "MAdPropPrizePanel opened without the prop's icon"));
        EXPECT_FALSE(IsActive(prize->view()->prop_image()));
        ui_->ClosePanel<MAdPropPrizePanel>(true);
        Steps(3);
    }
    EXPECT_EQ(Coins(), start);
    EXPECT_EQ(archive()->MADVideoCount(), 0);
}

TEST_F(RewardPanelsTest, AFreeVideoBeforeTheFifthOpensTheBoxesAndCountsThereOnly) {
    archive()->MADVideoCount(1);
    auto panel = OpenAndWait<MFreegemPanel>();
    const int start = Coins();
    panel->view()->watch_button()->onClick.Invoke();
    Settle();
    EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MAdPrizePanel>()->isOpened(); }));
    // The video alone leaves the count at 1. It goes up when a box is picked, as the prize box
    // tests show.
    EXPECT_EQ(archive()->MADVideoCount(), 1);
    EXPECT_EQ(Coins(), start);
}

// --- prize boxes ------------------------------------------------------------------------------

class PrizeBoxTest : public RewardPanelsTest {
  protected:
    // Uses EXPECT because gtest's ASSERT works only in functions that return void.
    std::shared_ptr<MAdPrizePanel> Open() {
        auto panel = OpenAndWait<MAdPrizePanel>();
        EXPECT_TRUE(panel && panel->view());
        return panel;
    }
    // One pick from open to the reveal, on real time while the game clock stands.
    void PickAndTap(MAdPrizePanel& panel, int box) {
        (box == 0   ? panel.view()->left_button()
         : box == 1 ? panel.view()->middle_button()
                    : panel.view()->right_button())
            ->onClick.Invoke();
        Steps(60);  // shake and fly-in
        ASSERT_TRUE(IsActive(panel.view()->goteffect_button()));
        // The tap sends the shown prize back to its box; the reveal starts when it gets there.
        panel.view()->goteffect_button()->onClick.Invoke();
        Steps(33);  // back over the box: the reveal
    }
};

TEST_F(PrizeBoxTest, TheFirstFourBoxesPayTheSavedAmountsInOrder) {
    archive()->SetMADVideoTop4Reward({25, 40, 15, 40});
    // The count is the index into the saved amounts: 0 pays 25, 1 pays 40, 2 pays 15 and 3 pays
    // 40.
    archive()->MADVideoCount(0);
    // High enough to keep the big prize out of all four picks.
    archive()->MADVideoMaxCountDown(30);
    auto panel = Open();
    const int start = Coins();
    panel->view()->left_button()->onClick.Invoke();
    // The coins are paid at the press, before the box has shaken or opened.
    EXPECT_EQ(Coins(), start + 25);
    EXPECT_EQ(panel->switchGemRst(), 25);
    EXPECT_EQ(archive()->MADVideoCount(), 1);
    // The buttons are off until the next opening.
    EXPECT_FALSE(panel->view()->middle_button()->interactable());
    panel->view()->middle_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), start + 25);
    for (int expected : {40, 15, 40}) {
        ui_->ClosePanel<MAdPrizePanel>(true);
        Steps(3);
        panel = Open();
        const int before = Coins();
        // The left box was picked before and the right one is picked now: the amount follows the
        // count, not the box.
        panel->view()->right_button()->onClick.Invoke();
        EXPECT_EQ(Coins(), before + expected);
    }
    EXPECT_EQ(archive()->MADVideoCount(), 4);
    // Each paid pick takes one off the countdown: 30 - 4 = 26.
    EXPECT_EQ(archive()->MADVideoMaxCountDown(), 26);
}

TEST_F(PrizeBoxTest, ACountdownOfZeroPaysTheBigPrizeAndDrawsANewCountdown) {
    archive()->SetMADVideoTop4Reward({25, 40, 15, 40});
    archive()->MADVideoCount(2);
    // With 1 left, this pick still pays the ordinary amount, 15 at index 2, and brings the
    // countdown to 0. The next pick finds 0 and pays 50.
    archive()->MADVideoMaxCountDown(1);
    auto panel = Open();
    int before = Coins();
    panel->view()->left_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), before + 15);
    EXPECT_EQ(archive()->MADVideoMaxCountDown(), 0);
    ui_->ClosePanel<MAdPrizePanel>(true);
    Steps(3);
    panel = Open();
    before = Coins();
    engine::LogCapture log;
    panel->view()->left_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), before + 50);
    EXPECT_TRUE(log.Contains("-------大奖大奖"));
    // A countdown of today's row, one already gone.
    auto row = MVideoRewardUtil::GetTodayRow();
    ASSERT_TRUE(row);
    // The pick that draws the new countdown also takes one off it, so one is added back before the
    // lookup.
    EXPECT_TRUE(Values(row->SpecialMaxProbList).count(archive()->MADVideoMaxCountDown() + 1))
        << archive()->MADVideoMaxCountDown();
    EXPECT_STREQ(MAdPrizePanel::GemSpriteName(50), "img_diamond_best");
}

TEST_F(PrizeBoxTest, AShortSavedListPaysALaterVideosAmountWithAWarning) {
    archive()->SetMADVideoTop4Reward({25});
    archive()->MADVideoMaxCountDown(30);
    // Count 0 is inside the list of one amount. Count 2 is past its end and must be paid like a
    // video after the saved ones.
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        archive()->MADVideoCount(count);
        auto panel = Open();
        const int before = Coins();
        engine::LogCapture log;
        panel->view()->middle_button()->onClick.Invoke();
        const int got = Coins() - before;
        if (count == 0) {
            EXPECT_EQ(got, 25);
        } else {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "MADVideoTop4Reawrd holds 1"));
            auto row = MVideoRewardUtil::GetTodayRow();
            ASSERT_TRUE(row);
            // The amount is drawn at random, so the test can ask only whether today's row offers
            // it.
            EXPECT_TRUE(Values(row->After5ProbList).count(got)) << got;
        }
        ui_->ClosePanel<MAdPrizePanel>(true);
        Steps(3);
    }
}

TEST_F(PrizeBoxTest, TheRevealRunsOnRealTimeAndTheButtonsComeTwoSecondsAfterIt) {
    archive()->SetMADVideoTop4Reward({25, 40, 15, 40});
    archive()->MADVideoCount(0);
    auto panel = Open();
    // Stopped after the opening, so whatever moves from here on must run on unscaled time.
    engine::Time::setTimeScale(0);  // the pause panel's clock
    // An ASSERT inside PickAndTap leaves just that function; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(PickAndTap(*panel, 2));
    EXPECT_FALSE(IsActive(panel->view()->goteffect_button()));
    // The chosen box shows its coins; the others open on decoys after half a second.
    const auto& own = panel->boxes()[2];
    EXPECT_FALSE(IsActive(own->GetMV()->closebox_image()));
    EXPECT_EQ(own->GetMV()->gem_text()->text, "x25");
    EXPECT_TRUE(own->GetAnim()->GetCurrentAnimatorStateInfo().IsName("directGem"));
    Steps(54);  // 0.9 s after the reveal
    for (int other : {0, 1}) {
        EXPECT_TRUE(
            panel->boxes()[static_cast<size_t>(other)]->GetAnim()->GetCurrentAnimatorStateInfo().IsName(
                "failure_treasure"));
        const std::string decoy = panel->boxes()[static_cast<size_t>(other)]->GetMV()->gem_text()->text;
        // Drops the leading x before reading the number, so "x35" gives 35. Decoys are multiples
        // of 5 from 10 to 50.
        const int amount = std::stoi(decoy.substr(1));
        EXPECT_TRUE(amount % 5 == 0 && amount >= 10 && amount <= 50) << decoy;
    }
    EXPECT_FALSE(IsActive(panel->view()->watch_button()));
    EXPECT_FALSE(IsActive(panel->view()->close_button()));
    // 54 + 60 frames are 1.9 s after the reveal and the 12 below make it 2.1 s, so the checks
    // stand on both sides of the two seconds.
    Steps(60);  // 1.9 s
    EXPECT_FALSE(IsActive(panel->view()->watch_button()));
    for (int box : {0, 1, 2})
        EXPECT_EQ(panel->boxImage(box)->color, engine::Color::FromRgba8(190, 107, 36)) << box;
    Steps(12);  // 2.1 s
    EXPECT_TRUE(IsActive(panel->view()->watch_button()));
    EXPECT_TRUE(IsActive(panel->view()->close_button()));
    EXPECT_TRUE(panel->view()->watch_button()->interactable());
    // The next opening starts from closed boxes.
    ui_->ClosePanel<MAdPrizePanel>(true);
    Steps(3);
    // The game clock is still stopped here, so the reset of the boxes cannot depend on it either.
    panel = Open();
    EXPECT_TRUE(IsActive(panel->boxes()[2]->GetMV()->closebox_image()));
    EXPECT_TRUE(panel->view()->left_button()->interactable());
    EXPECT_FALSE(IsActive(panel->view()->watch_button()));
}

class PrizeBoxWithoutTableTest : public PrizeBoxTest {
  protected:
    // Leaves out AdvideoSheetData, so the amounts and the countdown must come from the code's own
    // defaults.
    PrizeBoxWithoutTableTest() { tables_ = {"LoginFreeGiftSheetData", "TextSheetData", "PropbtnSheetData"}; }
};

TEST_F(PrizeBoxWithoutTableTest, ALaterVideoPaysTwentyAndTheCountdownIsTwentyFive) {
    // Seven is past the four saved amounts, so they play no part in either pick.
    archive()->MADVideoCount(7);
    archive()->MADVideoMaxCountDown(0);
    auto panel = Open();
    const int before = Coins();
    panel->view()->left_button()->onClick.Invoke();
    EXPECT_EQ(Coins(), before + 50);
    // The countdown was 0, so the first pick pays 50 and draws a new one; without the table that
    // is 25, and the same pick brings it to 24.
    EXPECT_EQ(archive()->MADVideoMaxCountDown(), 24);
    ui_->ClosePanel<MAdPrizePanel>(true);
    Steps(3);
    panel = Open();
    const int next = Coins();
    panel->view()->left_button()->onClick.Invoke();
    // With 24 left this is an ordinary pick, and without the table it pays 20.
    EXPECT_EQ(Coins(), next + 20);
}

// A video given up without a word from the platform, its panel closed, and a success for it a
// minute later: no site pays, and the log says why.
class LateVideoTest : public RewardPanelsTest {
  protected:
    LateVideoTest()
        : RewardPanelsTest(R"({"video": {"ready": true, "outcome": "cancelled"},
                              "switches": {"incentive_ad_2": true}})") {}
};

TEST_F(LateVideoTest, AVideoWhosePanelClosedPaysNothingWhenItsResultComesLate) {
    // Gives the login gift a day with a reward and the fifth video a prop, so that a wrong payment
    // would show in the checks below.
    archive()->DailyLoginTrack(2);
    archive()->MADDailyPropKey(10003);
    struct Site {
        const char* placement;
        std::function<std::shared_ptr<MPanel>()> open;
        // Takes the base panel so that one loop serves all sites. The downcasts hold because a
        // site's watch is given just the panel that its own open made.
        std::function<engine::Button*(MPanel&)> watch;
    };
    // The prop prize expects its icon as an argument; the other two panels open without one.
    const std::shared_ptr<engine::Sprite> icon = store::Sprite(store::GAME_ATLAS, "icon_prop_3");
    const Site sites[] = {
        {MDailyGiftPanel::VIDEO_PLACEMENT,
         [&] { return std::shared_ptr<MPanel>(OpenAndWait<MDailyGiftPanel>()); },
         [](MPanel& p) { return static_cast<MDailyGiftPanel&>(p).view()->video_button(); }},
        {MFreegemPanel::VIDEO_PLACEMENT,
         [&] { return std::shared_ptr<MPanel>(OpenAndWait<MFreegemPanel>()); },
         [](MPanel& p) { return static_cast<MFreegemPanel&>(p).view()->watch_button(); }},
        {MAdPropPrizePanel::VIDEO_PLACEMENT,
         [&] { return std::shared_ptr<MPanel>(OpenAndWait<MAdPropPrizePanel>({icon})); },
         [](MPanel& p) { return static_cast<MAdPropPrizePanel&>(p).view()->watch_button(); }},
    };
    for (const Site& site : sites) {
        auto panel = site.open();
        SCOPED_TRACE(panel->prefabName());
        // Read again for each site, so a failure at one does not upset the comparison at the next.
        const int coins = Coins(), videos = archive()->MADVideoCount();
        const unsigned props = archive()->GetPropBtnCount(10003);
        site.watch(*panel)->onClick.Invoke();
        Settle();
        // The panel must close before the success arrives, since the closed panel is the reason
        // for the refusal.
        ui_->ClosePanel(std::static_pointer_cast<VPanel>(panel), true, nullptr);
        // 3600 steps of a sixtieth of a second are one minute.
        Steps(60 * 60);
        // Starts after the wait, so the warning found below comes from the late success and not
        // from the closing.
        engine::LogCapture log;
        // Uses the video code and the site's own placement, so the result matches the video that
        // was asked for and only the closed panel stands against paying.
        DravikCallbackManager::Instance()->OnSuccess(AdConstants::RESULT_CODE_VIDEO, site.placement);
        Settle();
        EXPECT_EQ(Coins(), coins);
        EXPECT_EQ(archive()->MADVideoCount(), videos);
        EXPECT_EQ(archive()->GetPropBtnCount(10003), props);
        EXPECT_EQ(archive()->DailyGiftAdTrack(), 0);
        EXPECT_FALSE(ui_->GetPanel<MGiftTipsPanel>()->isOpened());
        EXPECT_FALSE(ui_->GetPanel<MAdPrizePanel>()->isOpened());
        // The text holds the placement and the panel's name, so a warning about another site does
        // not pass.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                                 std::string("video result after the video of ") + site.placement +
                                     " dropped: " + panel->prefabName() + " closed, nothing granted"));
    }
}

}  // namespace

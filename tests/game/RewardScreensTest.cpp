// The reward pop-ups, the rating prompts, the settings and the small panels in the whole game
// started in process on the built package, with the scripted platform host answering the share,
// the store page and the redemption codes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MConfig.h"
#include "game/store/MFestivalPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MSettingPanels.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace framework;

// Starts the whole game in process for each test and drives it through panels: a save is written,
// the game launched and its panels closed, then a panel is opened with its argument list, its
// buttons are invoked and frames are run by hand. Results are read from the archive, the panel
// states and views, the captured log and, where a test scripts one, the platform host. Time moves
// only as a test runs frames, so each wait is part of what is checked. A scripted host has to be
// in place before the launch, and a log capture before the step whose lines are wanted.
class RewardScreensTest : public gametest::LaunchedGameTest {
  protected:
    // The inner scope lets go of the save before Launch, so the game starts from the values set
    // here. A fatal failure inside returns only from this helper, which is why the tests wrap the
    // call in ASSERT_NO_FATAL_FAILURE again. The closing CloseAll clears whatever the start
    // opened, so the tests begin without a panel in the way.
    void LaunchAtHome(int coins = 1000) {
        {
            auto save = SaveBeforeStart();
            save->GameCoin(coins);
            save->UnlockedStageCount(3);
            save->MFirstEntryLevel_01(false);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        Frames(30);
        CloseAll();
    }
    std::shared_ptr<VUIModule> ui() const { return V::UIModule(); }
    // The frames after the call give the closings time to run before a test opens the next panel.
    void CloseAll() {
        ui()->ClosePanel(std::vector<VEntry::Type>{}, true);
        Frames(3);
    }
    // Counts 60 frames to the second and rounds to the nearest frame, so a product such as 0.6 *
    // 60 that lands just beside 36 in float still gives 36 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // Waits at most 300 frames, five seconds, for the opening to finish. The checks are EXPECTs
    // because a fatal assertion cannot be used in a function that returns a value; after a failure
    // the test therefore goes on with a panel that may not be open.
    template <class P>
    std::shared_ptr<P> Open(const ObjectArray& args = {}, bool direct = true) {
        EXPECT_TRUE(ui()->OpenPanel<P>(direct, nullptr, args)) << P::StaticType()->name;
        auto panel = ui()->GetPanel<P>();
        for (int i = 0; i < 300 && !panel->isOpened(); ++i) Frame();
        EXPECT_TRUE(panel->isOpened()) << P::StaticType()->name;
        return panel;
    }
    // A panel still in its opening animation counts as showing, one that is closing does not, and
    // a null panel gives false.
    template <class P>
    bool Showing() const {
        auto panel = ui()->GetPanel<P>();
        return panel && (panel->isOpened() || panel->isOpening());
    }
    // Counts the openings of a panel from now on.
    template <class P>
    std::shared_ptr<int> CountOpenings() {
        // The listener shares ownership of the counter, so it stays valid however long the panel
        // keeps the listener.
        auto count = std::make_shared<int>(0);
        // An opening that reports Opening and then Opened counts once, because Opened is counted
        // only while the total is still 0. That second case catches a first opening that goes
        // straight to Opened. GetPanel has to give an object here even before the panel was ever
        // opened.
        ui()->GetPanel<P>()->onPanelStateChange.Add([count](const VPanelPtr&, EPanelState s) {
            if (s == EPanelState::Opening || (s == EPanelState::Opened && *count == 0)) ++*count;
        });
        return count;
    }
    // Invokes the handler directly, without any pointer input, so the interactable check has to be
    // made here: a switched-off button fails the test instead of running its action. The
    // assertions leave only this helper, not the calling test.
    static void Click(engine::Button* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->interactable());
        button->onClick.Invoke();
    }
    // A missing text gives a marker that shows up in the failure message instead of a null
    // dereference.
    static std::string Text(engine::Text* t) { return t ? t->text : "<missing>"; }
    // Looks at the whole parent chain, so a component under a hidden group is inactive too. A null
    // component also reads as inactive.
    static bool Active(engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    // The tests compare the result by pointer with what a view shows, so they rely on the pool
    // handing out the same object for the same name.
    static std::shared_ptr<engine::Sprite> AtlasSprite(const char* atlas, const char* name) {
        auto pool = V::Pool<VAtlasPool>();
        return pool ? pool->GetSprite(atlas, name) : nullptr;
    }
};

// --- Reward pop-up ------------------------------------------------------------------------------

TEST_F(RewardScreensTest, GiftTipsShowsEachKindOfReward) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    struct Case {
        EGiftType type;
        int number;
        const char* amount;
        int group;  // 0 coin, 1 ball, 2 prop
        const char* atlas;
        const char* sprite;
    };
    // The number means an amount for coins but a key for props and balls: 500 gives "+500", prop
    // 10004 gives "x 1" and ball 10002 gives no amount text. The ball has to stay last, since the
    // check after the loop expects its red picture to be still in the view.
    const Case cases[] = {
        {EGiftType::Coin, 500, "+500", 0, nullptr, nullptr},
        {EGiftType::Prop, 10004, "x 1", 2, "Game_Atlas", "icon_prop_2"},
        {EGiftType::Ball, 10002, "", 1, "Ball_Atlas", "red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        auto tips = Open<MGiftTipsPanel>({GiftTipsArgs{c.type, c.number, "T", "C"}});
        MGiftPanelView* v = tips->view();
        ASSERT_TRUE(v);
        EXPECT_EQ(Text(v->title_text()), "T");
        EXPECT_EQ(Text(v->content_text()), "C");
        EXPECT_EQ(Text(v->num_text()), c.amount);
        EXPECT_EQ(Active(v->gift_recttransform()), c.group == 0);
        EXPECT_EQ(Active(v->ball_recttransform()), c.group == 1);
        EXPECT_EQ(Active(v->Prop_recttransform()), c.group == 2);
        if (c.group == 1) {
            EXPECT_EQ(v->ball_image()->sprite, AtlasSprite(c.atlas, c.sprite));
        }
        if (c.group == 2) {
            EXPECT_EQ(v->Prop_image()->sprite, AtlasSprite(c.atlas, c.sprite));
        }
        // An open pop-up refuses another opening, so each case has to close its own before the
        // next.
        CloseAll();
    }
    // A ball the table lacks: an error naming the key, the picture as it was.
    engine::LogCapture log;
    auto tips = Open<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Ball, 99999, "T", "C"}});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "奖励皮肤的key ：99999不存在！"));
    EXPECT_EQ(tips->view()->ball_image()->sprite, AtlasSprite("Ball_Atlas", "red"));
}

TEST_F(RewardScreensTest, GiftTipsClosesAfterTenSecondsOfGameTimeOnce) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    auto tips = Open<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Coin, 5, "T", "C"}});
    // Counts over all four openings below, which reuse the same panel object: the total goes 1, 2,
    // 3, 4, and a countdown firing twice or after a manual close would push it too high.
    auto closings = std::make_shared<int>(0);
    tips->onPanelStateChange.Add([closings](const VPanelPtr&, EPanelState s) {
        if (s == EPanelState::Closing) ++*closings;
    });
    // The pause panel's time scale 0 holds the countdown.
    engine::Time::setTimeScale(0);
    // Twice the countdown's length passes here, so a timer running on unscaled time would have
    // closed the panel.
    Seconds(20);
    EXPECT_TRUE(tips->isOpened());
    engine::Time::setTimeScale(1);
    // Together with the next wait this brackets the ten seconds: still open after 9.5, one closing
    // begun by 10.5. The further two seconds let the closing animation end before isClosed is
    // checked.
    Seconds(9.5f);
    EXPECT_TRUE(tips->isOpened());
    Seconds(1);
    EXPECT_EQ(*closings, 1);
    Seconds(2);
    EXPECT_TRUE(tips->isClosed());

    // Closed by its button at 3 s: nothing more at 10 s.
    tips = Open<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Coin, 5, "T", "C"}});
    Seconds(3);
    Click(tips->view()->close_button());
    // Three plus twelve seconds runs well past the ten-second mark, where a countdown left running
    // would add another closing.
    Seconds(12);
    EXPECT_EQ(*closings, 2);
    EXPECT_FALSE(tips->isCounting());

    // No argument list: it closes after 0.1 s and shows its own body text.
    tips = Open<MGiftTipsPanel>();
    EXPECT_EQ(Text(tips->view()->content_text()), VTools::GetLanguageText(113001));
    Seconds(0.5f);
    EXPECT_EQ(*closings, 3);

    // A wrong argument: it stays until a button, here the tap anywhere, closes it.
    Seconds(2);
    tips = Open<MGiftTipsPanel>({std::string("not a record")});
    EXPECT_FALSE(tips->hasArgs());
    Seconds(15);
    EXPECT_TRUE(tips->isOpened());
    Click(tips->view()->share_button());
    Seconds(1);
    EXPECT_EQ(*closings, 4);
}

TEST_F(RewardScreensTest, ASecondRewardWhileThePopUpIsOpenIsCreditedButNotShown) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(100));
    // The test credits the coins itself, as the pop-up only displays them: 100 + 40 + 60 gives the
    // 200 checked at the end, whether or not the second pop-up appears.
    archive()->GameCoin(archive()->GameCoin() + 40);
    store::OpenGiftTips(0, 40);
    Seconds(0.5f);
    archive()->GameCoin(archive()->GameCoin() + 60);
    EXPECT_FALSE(
        ui()->OpenPanel<MGiftTipsPanel>(true, nullptr, {GiftTipsArgs{EGiftType::Coin, 60, "T", "C"}}));
    // The refused opening must not replace the arguments of the one on screen, so 40 stays and not
    // 60.
    EXPECT_EQ(ui()->GetPanel<MGiftTipsPanel>()->args().number, 40);
    EXPECT_EQ(archive()->GameCoin(), 200);
}

// --- Reward offer -------------------------------------------------------------------------------

TEST_F(RewardScreensTest, RewardOfferStylesItsButtonAndRunsTheActionOnlyFromIt) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    int shared = 0;
    const auto icon = AtlasSprite("Game_Atlas", "icon_f");
    ASSERT_TRUE(icon);
    struct Case {
        std::shared_ptr<engine::Sprite> sprite;
        int exit;  // 0 action button, 1 close button, 2 back key
    };
    // With a sprite the button shows the picture group and its text; with a null sprite it shows
    // the plain text instead. The three rows cover both styles and all three exits, and only exit
    // 0 may raise the counter.
    for (const Case& c : {Case{icon, 0}, Case{nullptr, 1}, Case{icon, 2}}) {
        SCOPED_TRACE(c.exit);
        shared = 0;
        auto panel = Open<MGotFBRewardPanel>({RewardPanelArgs(
            EGiftType::Coin, 300, "T", "C", ButtonStyle(c.sprite, "Go"), [&shared] { ++shared; })});
        MRewardPanelView* v = panel->view();
        EXPECT_EQ(Text(v->num_text()), "+300");
        EXPECT_EQ(Active(v->pic_recttransform()), c.sprite != nullptr);
        EXPECT_EQ(Active(v->nopic_text()), c.sprite == nullptr);
        EXPECT_EQ(Text(c.sprite ? v->pic_text() : v->nopic_text()), "Go");
        if (c.exit == 0) Click(v->share_button());
        if (c.exit == 1) Click(v->close_button());
        if (c.exit == 2) panel->OnPressBack();
        Seconds(1);
        EXPECT_TRUE(panel->isClosed());
        EXPECT_EQ(shared, c.exit == 0 ? 1 : 0);
    }
    // Without its record: an error, and the action button only closes.
    engine::LogCapture log;
    auto panel = Open<MGotFBRewardPanel>({42});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Celebration_panel 打开参数不正确"));
    // The counter is still 0 from the back-key round, so this also shows that the action given to
    // an earlier opening is not kept and run when the new argument is of the wrong type.
    Click(panel->view()->share_button());
    Seconds(1);
    EXPECT_TRUE(panel->isClosed());
    EXPECT_EQ(shared, 0);
}

// --- Daily share --------------------------------------------------------------------------------

TEST_F(RewardScreensTest, SharingTwiceInOneDayPays200Once) {
    // The script answers each share and also sends one result at 0.5 s that no share asked for. It
    // has to exist before the launch so that the game starts against this host.
    testsupport::ScriptedHostScope platform(R"({"share_returns": true,
        "results": [{"at": 0.5, "code": 12, "msg": ""}]})");
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(100));
    // A share result nobody asked for pays nothing.
    Seconds(2);
    EXPECT_EQ(archive()->GameCoin(), 100);
    EXPECT_EQ(archive()->DailyShareTrack(), 0);

    // The first round takes the coins from 100 to 300 and the share track from 0 to 1. The second
    // ends with the same values and no pop-up, so one set of expectations serves both.
    for (int share = 0; share < 2; ++share) {
        SCOPED_TRACE(share);
        auto panel = Open<MDailySharePanel>();
        EXPECT_EQ(Text(panel->view()->diamonds_text()), "x200");
        Click(panel->view()->share_button());
        EXPECT_TRUE(panel->isClosed());
        // The host finishes its answer first; the frames after it let the game take that answer in
        // and open the pop-up.
        platform->WaitIdle();
        Seconds(1);
        EXPECT_EQ(archive()->GameCoin(), 300);
        EXPECT_EQ(archive()->DailyShareTrack(), 1);
        EXPECT_EQ(Showing<MGiftTipsPanel>(), share == 0);
        if (share == 0) {
            EXPECT_EQ(ui()->GetPanel<MGiftTipsPanel>()->args().number, 200);
        }
        CloseAll();
    }
    // Both shares reach the platform: the daily limit holds back the payment, not the sharing.
    EXPECT_EQ(platform->Count("activity", "share"), 2);
}

// --- Rating -------------------------------------------------------------------------------------

TEST_F(RewardScreensTest, RatingThenTheStorePageReportPays500AndThanksOnce) {
    testsupport::ScriptedHostScope platform(R"({"rate_returns": true})");
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(100));
    std::vector<int> heard;
    // Attached before the rating starts so that no opening of the thanks panel is missed.
    auto thanks = CountOpenings<MThankPanel>();
    auto rate = Open<MRatePanel>({MRatePanel::MRatePanelArgs([&heard](int r) { heard.push_back(r); })});
    EXPECT_FALSE(archive()->IsRate());
    Click(rate->view()->rate_button());
    // The button goes off with the tap itself, before the store page reports back, which keeps a
    // second tap from asking again.
    EXPECT_FALSE(rate->view()->rate_button()->interactable());
    platform->WaitIdle();
    Seconds(2);
    // The callback hears 1 once for a completed rating. The payment takes the coins from 100 to
    // 600.
    EXPECT_EQ(heard, std::vector<int>{1});
    EXPECT_EQ(archive()->GameCoin(), 600);
    EXPECT_TRUE(archive()->IsRate());
    EXPECT_TRUE(rate->isClosed());
    ASSERT_TRUE(Showing<MGiftTipsPanel>());
    EXPECT_EQ(Text(ui()->GetPanel<MGiftTipsPanel>()->view()->num_text()), "+500");
    EXPECT_TRUE(Showing<MThankPanel>());
    // Extra time for a second thanks panel to turn up, should the report be handled twice.
    Seconds(3);
    EXPECT_EQ(*thanks, 1);
    EXPECT_EQ(platform->Count("activity", "gotoMarket"), 1);

    // Later openings show the button off for the rest of the run.
    CloseAll();
    rate = Open<MRatePanel>({MRatePanel::MRatePanelArgs(nullptr)});
    EXPECT_FALSE(rate->view()->rate_button()->interactable());
}

TEST_F(RewardScreensTest, NoCloseAndBackOnTheRatingPromptPayNothing) {
    testsupport::ScriptedHostScope platform(R"({"rate_returns": true,
        "results": [{"at": 1.0, "code": 11, "msg": ""}]})");
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(100));
    for (int exit = 0; exit < 3; ++exit) {
        SCOPED_TRACE(exit);
        std::vector<int> heard;
        auto rate = Open<MRatePanel>({MRatePanel::MRatePanelArgs([&heard](int r) { heard.push_back(r); })});
        if (exit == 0) Click(rate->view()->no_button());
        if (exit == 1) Click(rate->view()->close_button());
        if (exit == 2) rate->OnPressBack();
        EXPECT_TRUE(rate->isClosed());
        // The no and close buttons both report 0 to the callback, while the back key closes the
        // prompt without calling it at all.
        EXPECT_EQ(heard, exit == 2 ? std::vector<int>{} : std::vector<int>{0});
        Seconds(1.5f);  // the unasked store-page report of the script arrives meanwhile
        EXPECT_EQ(archive()->GameCoin(), 100);
        EXPECT_FALSE(archive()->IsRate());
        EXPECT_FALSE(Showing<MThankPanel>());
    }
}

// Stars 1 to 3 only thank; 4 and 5 also mark the game rated. The board shows once a run, so each
// answer has its own run.
class StarBoardTest : public RewardScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(StarBoardTest, ScalesTheTappedStarsAndMarksOnlyFourOrFive) {
    const int tapped = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    auto board = Open<MStarRatePanel>();
    MSRatePanelView* v = board->view();
    engine::Image* images[] = {v->star1_image(), v->star2_image(), v->star3_image(), v->star4_image(),
                               v->star5_image()};
    engine::Button* buttons[] = {v->gstar1_button(), v->gstar2_button(), v->gstar3_button(),
                                 v->gstar4_button(), v->gstar5_button()};
    // The stars start at scale 0, so the scale alone tells which ones are lit.
    for (engine::Image* image : images) EXPECT_FLOAT_EQ(image->transform().localScale().x, 0);
    Click(buttons[tapped - 1]);
    // Long enough for the stars to reach full size but not for the board to finish: with 2 tapped,
    // the first two stand at 1 and the rest at 0, while the rated mark and the thanks panel are
    // still to come.
    Seconds(0.6f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(images[i]->transform().localScale().x, i < tapped ? 1 : 0) << i;
    EXPECT_FALSE(archive()->IsRate());
    EXPECT_FALSE(Showing<MThankPanel>());
    Seconds(2);
    EXPECT_TRUE(board->isDestroyed());
    EXPECT_EQ(archive()->IsRate(), tapped >= 4);
    EXPECT_TRUE(Showing<MThankPanel>());
    // A second opening in the run does no harm.
    CloseAll();
    // Calls OpenPanel directly because the Open helper would report a refused opening as a failure
    // and wait for it.
    ui()->OpenPanel<MStarRatePanel>(true, nullptr, {});
    Seconds(1);
    EXPECT_FALSE(Showing<MStarRatePanel>());
}

// Two lies below the threshold for marking the game rated, four is exactly on it and five lights
// the whole row.
INSTANTIATE_TEST_SUITE_P(Stars, StarBoardTest, ::testing::Values(2, 4, 5));

// --- Redemption code ----------------------------------------------------------------------------

TEST_F(RewardScreensTest, RedemptionCodesGrantOnceAndNeverReachTheLog) {
    // The host answers "1" for the gift code and null for the single blank; the third code used
    // below is not in its table.
    testsupport::ScriptedHostScope platform(R"({"redemption": {"GIFT-CODE-2024": "1", " ": null}})");
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(100));
    engine::LogCapture log;
    // Home's settings, then the redemption row.
    auto settings = Open<MNewSettingpanel>();
    Click(settings->view()->redemption_button());
    Seconds(0.5f);
    auto panel = ui()->GetPanel<MRedemptionPanel>();
    ASSERT_TRUE(panel->isOpened());
    engine::InputField* field = panel->view()->code_inputfield();
    ASSERT_TRUE(field);

    // Accepted: its product's delivery, once, with its pop-up.
    field->setText("GIFT-CODE-2024");
    Click(panel->view()->redemption_button());
    platform->WaitIdle();
    Seconds(1);
    // The delivery adds 600 to the starting 100. The later codes must leave the total at 700.
    EXPECT_EQ(archive()->GameCoin(), 700);
    EXPECT_TRUE(Showing<MGiftTipsPanel>());
    EXPECT_TRUE(panel->isOpened());
    // The log may carry only the length and the first two characters, enough to tell codes apart
    // without giving one away: GIFT-CODE-2024 is 14 long and starts with GI.
    EXPECT_TRUE(log.Contains("----->OnUseRedemptionCode : length 14, starts \"GI\""));

    // Refused: nothing.
    field->setText("WRONG-CODE-77");
    Click(panel->view()->redemption_button());
    platform->WaitIdle();
    Seconds(1);
    EXPECT_EQ(archive()->GameCoin(), 700);

    // One blank is a code and goes unchanged; an empty field is refused on the spot.
    field->setText(" ");
    Click(panel->view()->redemption_button());
    // No wait is needed after the blank was submitted. The argument list below holds three codes
    // and no empty one, so the empty field is stopped before the host is called, and it alone
    // raises a toast.
    field->setText("");
    Click(panel->view()->redemption_button());
    platform->WaitIdle();
    Seconds(1);
    EXPECT_EQ(archive()->GameCoin(), 700);
    EXPECT_EQ(platform.FirstArgs("activity", "useRedemptionCode"),
              (std::vector<std::string>{"GIFT-CODE-2024", "WRONG-CODE-77", " "}));
    EXPECT_EQ(platform->Toasts(), std::vector<std::string>{VTools::GetLanguageText(420008)});

    // Searches every captured line, from opening the settings on, for both the accepted and the
    // refused code. The blank is left out, as ordinary log text contains blanks.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("GIFT-CODE-2024"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("WRONG-CODE-77"), std::string::npos) << line.text;
    }
    // Opening again empties the field.
    field->setText("LEFT-OVER");
    CloseAll();
    panel = Open<MRedemptionPanel>();
    EXPECT_EQ(panel->view()->code_inputfield()->text(), "");
}

// --- Settings and about -------------------------------------------------------------------------

TEST_F(RewardScreensTest, SoundToggleFlipsEffectsAndAlwaysSilencesMusic) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    auto audio = V::AudioModule();
    ASSERT_TRUE(audio);
    auto on = AtlasSprite("Game_Atlas", "btn_on");
    auto off = AtlasSprite("Game_Atlas", "btn_off");
    ASSERT_TRUE(on && off);
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer);
        // Starting from half volume shows that the toggle goes to 0 and then to full, not back to
        // the earlier value. Both volumes are set again for each panel because the round before
        // leaves effects at 1 and music at 0.
        audio->effect_volume(0.5f);
        audio->music_volume(1.f);
        // Both settings panels share this base, so the same toggle checks run on either one.
        std::shared_ptr<MSoundSettingPanel> panel;
        if (newer)
            panel = Open<MNewSettingpanel>();
        else
            panel = Open<MSettingpanel>();
        EXPECT_EQ(panel->soundSprite(), on.get());
        const float effects[] = {0.f, 1.f};
        for (float expected : effects) {
            panel->OnSound();
            EXPECT_FLOAT_EQ(audio->effect_volume(), expected);
            EXPECT_FLOAT_EQ(audio->music_volume(), 0.f);
            EXPECT_EQ(panel->soundSprite(), expected > 0 ? on.get() : off.get());
        }
        CloseAll();
    }
}

TEST_F(RewardScreensTest, SettingsRowsOpenAboutAndRedemptionAndTheOlderOneOpensRating) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome());
    auto settings = Open<MNewSettingpanel>();
    Click(settings->view()->about_button());
    Seconds(0.5f);
    EXPECT_TRUE(settings->isClosed());
    auto about = ui()->GetPanel<MAboutUsPanel>();
    ASSERT_TRUE(about->isOpened());
    MConfig* config = MConfig::Get();
    ASSERT_TRUE(config);
    // Without this an empty setting and an empty label would match and the next comparison would
    // prove nothing.
    EXPECT_FALSE(config->support_qq.empty());
    EXPECT_EQ(Text(about->view()->qq_num_text()), config->support_qq);
    EXPECT_EQ(Text(about->view()->phone_num_text()), config->support_phone);
    EXPECT_EQ(Text(about->view()->email_address_text()), config->support_mail);
    EXPECT_EQ(Text(about->view()->version_text()),
              VTools::GetLanguageText(150016, {engine::Application::version()}));
    Click(about->view()->close_button());
    Seconds(1);
    EXPECT_TRUE(about->isClosed());

    auto older = Open<MSettingpanel>();
    // Restore leaves the panel open, so the rating row can be tapped from the same opening.
    Click(older->view()->restore_button());
    EXPECT_TRUE(older->isOpened());
    Click(older->view()->rate_button());
    Seconds(0.5f);
    EXPECT_TRUE(Showing<MRatePanel>());
}

// --- The small panels ---------------------------------------------------------------------------

TEST_F(RewardScreensTest, OldToNewUploadAndFestivalShowTheirArgumentsAndRefuseOthers) {
    ASSERT_NO_FATAL_FAILURE(LaunchAtHome(1000));
    engine::LogCapture log;
    auto compare = Open<MOldToNewPanel>({MOldToNewData(7, 15, 2, 300), MOldToNewData(9, 20, 3, 450)});
    MoldtonewPanelView* v = compare->view();
    // Each record fills one column, with its four numbers in rows 1, 2, 4 and 5. Joined together,
    // 7, 15, 2 and 300 read "7152300", and the second record gives "9203450" in the next column.
    EXPECT_EQ(
        Text(v->line12_text()) + Text(v->line22_text()) + Text(v->line42_text()) + Text(v->line52_text()),
        "7152300");
    EXPECT_EQ(
        Text(v->line13_text()) + Text(v->line23_text()) + Text(v->line43_text()) + Text(v->line53_text()),
        "9203450");
    EXPECT_EQ(Text(v->old_text()), VTools::GetLanguageText(119001));
    CloseAll();
    // One record where two are wanted is refused as a whole: the 1s are not shown, and the 9 from
    // the opening before stays.
    compare = Open<MOldToNewPanel>({MOldToNewData(1, 1, 1, 1)});
    EXPECT_EQ(Text(compare->view()->line13_text()), "9");  // what it showed before
    Click(compare->view()->close_button());
    Seconds(1);
    EXPECT_TRUE(compare->isClosed());

    int actions = 0;
    auto left = AtlasSprite("Game_Atlas", "btn_id_b"), right = AtlasSprite("Game_Atlas", "btn_id_a");
    auto upload = Open<MUploadPanel>({MUPanelArgs(left, right, "Title", "Body", [&actions] { ++actions; })});
    EXPECT_EQ(upload->view()->left_image()->sprite, left);
    EXPECT_EQ(upload->view()->right_image()->sprite, right);
    EXPECT_EQ(Text(upload->view()->title_text()), "Title");
    // Closing this panel runs its action, unlike the reward offer, where closing skips it.
    upload->OnClose();
    Seconds(1);
    EXPECT_TRUE(upload->isClosed());
    EXPECT_EQ(actions, 1);

    auto gift = AtlasSprite("Game_Atlas", "icon_gift");
    auto festival = Open<MSpecialFestivalRewardPanel>({gift});
    EXPECT_EQ(festival->view()->content_image()->sprite, gift);
    EXPECT_EQ(Text(festival->view()->title_text()), VTools::GetLanguageText(110001));
    Click(festival->view()->ok_button());
    EXPECT_TRUE(festival->isClosed());
    // A string in place of the sprite is turned down and the view keeps the gift picture from the
    // previous opening.
    festival = Open<MSpecialFestivalRewardPanel>({std::string("no sprite")});
    EXPECT_EQ(festival->view()->content_image()->sprite, gift);

    // Wrong arguments everywhere: a log line each, nothing granted.
    CloseAll();
    Open<MUploadPanel>({3});
    Open<MRatePanel>({3});
    CloseAll();
    // The capture began before the first panel, so the warnings of the two wrong openings further
    // up are still in it.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "MOldToNewPanel wants the two save states"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "MSpecialFestivalRewardPanel opened without a sprite"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "MUploadPanel opened without its MUPanelArgs"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "MRatePanel opened without its arguments"));
    EXPECT_EQ(archive()->GameCoin(), 1000);
}

}  // namespace

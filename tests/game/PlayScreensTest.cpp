// The play screens in the whole game run in process: the in-game bar over a level (stars, badge,
// ball count, the video prop's cycle, the back key), the six props on the owned and the paid path,
// and the level-start panel's add-ball videos with the round trip through the add-ball tip.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "engine/anim/Animator.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VDefine.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlockMgr.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MPropBtnComp.h"
#include "game/screens/MaddBallTipPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MShopPanel.h"
#include "tests/game/CountingPromotions.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/game/WatchedVideoCount.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace gametest;
using framework::V;
using framework::VTools;

constexpr int kLevel2 = 10002;
// Every rewarded video is ready and watched to the end.
constexpr const char* kVideosWatched =
    R"({"video": {"ready": true, "outcome": "completed"}, "switches": {"incentive_ad_2": true}})";

class PlayScreensTest : public LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        Launch();
        // A first-time player is sent straight into level 1 with the bar.
        ASSERT_TRUE(Until([&] { return bar() && bar()->isOpened(); }));
    }
    void TearDown() override {
        platform_.reset();
        engine::Time::setTimeScale(1);
        LaunchedGameTest::TearDown();
    }
    template <class Done>
    bool Until(Done done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    std::shared_ptr<framework::VUIModule> ui() const { return V::UIModule(); }
    std::shared_ptr<MGamePanel> bar() const { return ui()->GetPanel<MGamePanel>(); }
    std::shared_ptr<MGameStartPanel> start() const { return ui()->GetPanel<MGameStartPanel>(); }
    // Reopens the bar, as starting a level does, so that it reads the platform's videos again.
    void ReopenBar() {
        ui()->ClosePanel<MGamePanel>(true);
        Frames(2);
        ui()->OpenPanel<MGamePanel>(true);
        ASSERT_TRUE(Until([&] { return bar()->isOpened(); }));
    }
    void VideosWatched() { platform_.emplace(kVideosWatched); }
    // Lets the platform's answer arrive and its deferred handling run.
    void SettleVideo() {
        if (platform_) platform_->host().WaitIdle();
        Frames(30);
    }
    std::shared_ptr<engine::Sprite> unlit_;
    std::optional<testsupport::ScriptedHostScope> platform_;
};

TEST_F(PlayScreensTest, StarsLightFromTheFillAndNeverGoOut) {
    BlockMgrEventProxy* blocks = playScene()->GetBlockMgrEventProxy();
    ASSERT_NE(blocks, nullptr);
    auto* view = bar()->view();
    unlit_ = view->star2_image()->sprite;
    ASSERT_TRUE(unlit_);
    struct Step {
        float fill;
        std::vector<bool> lit;
    };
    const std::vector<Step> steps = {
        {0.f, {true, false, false}}, {0.69f, {true, false, false}}, {0.7f, {true, true, false}},
        {1.0f, {true, true, true}},  {0.5f, {true, true, true}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fill);
        blocks->NotifyChangeScore(100, s.fill);
        EXPECT_FLOAT_EQ(view->progress_image()->fillAmount, s.fill);
        std::vector<bool> shown;
        for (engine::Image* star : {view->star1_image(), view->star2_image(), view->star3_image()})
            shown.push_back(star->sprite != unlit_);
        EXPECT_EQ(shown, s.lit);
    }
    // A negative score is not shown; the next opening starts unlit.
    blocks->NotifyChangeScore(-1, 0.1f);
    EXPECT_FLOAT_EQ(view->progress_image()->fillAmount, 0.5f);
    // The next opening starts unlit; the scene's fresh fill of 0 lights the first star again.
    ReopenBar();
    EXPECT_NE(view->star1_image()->sprite, unlit_);
    EXPECT_EQ(view->star2_image()->sprite, unlit_);
    EXPECT_EQ(view->star3_image()->sprite, unlit_);
}

TEST_F(PlayScreensTest, SpeedBadgeAndBallCountLabel) {
    BallMgrEventProxy* balls = playScene()->GetBallMgrEventProxy();
    auto* view = bar()->view();
    struct Speed {
        int speed;
        bool shown;
        float timeScale;
    };
    for (const Speed& s : std::vector<Speed>{
             {2, true, 2}, {4, true, 4}, {3, false, 1}, {6, true, 6}, {5, false, 1}, {1, false, 1}}) {
        SCOPED_TRACE(s.speed);
        balls->NotifyChangeTimeScale(s.speed);
        EXPECT_EQ(view->addSpeed_image()->gameObject()->activeSelf(), s.shown);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), s.timeScale);
    }
    balls->NotifyChangeTimeScale(4);
    EXPECT_TRUE(view->addSpeed_image()->sprite);
    balls->NotifyChangeTimeScale(1);

    struct Label {
        int count, extra;
        const char* text;
    };
    for (const Label& l : std::vector<Label>{{0, 0, ""}, {25, 25, "X25+25"}, {25, 0, "X25"}, {-1, 0, ""}}) {
        balls->NotifyChangeBallPositionUI(l.count, l.extra, {0, 0});
        EXPECT_EQ(view->ballcount_text()->text, l.text);
    }
    // The label follows the launcher and stops short of the board's right edge.
    auto* rt = view->ballcount_text()->gameObject()->GetComponent<engine::RectTransform>();
    const float limit = bar()->worldWidth() * 0.5f - 80;
    balls->NotifyChangeBallPositionUI(5, 0, {-1, 0});
    EXPECT_LT(rt->anchoredPosition().x, 0);
    EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 0);
    balls->NotifyChangeBallPositionUI(5, 0, {4.7f, 0});
    EXPECT_FLOAT_EQ(rt->anchoredPosition().x, limit);
    EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 15);
}

// While the balls fly the shooting row comes in over the idle props, and it goes again when they
// are all back: it fades and its cover slides over the clip rather than switching at once.
TEST_F(PlayScreensTest, TheShootingRowComesInWhileTheBallsFlyAndGoesWhenTheyAreBack) {
    BallMgrEventProxy* balls = playScene()->GetBallMgrEventProxy();
    auto* view = bar()->view();
    engine::GameObject* row = view->shooting_recttransform()->gameObject();
    auto* group = row->GetComponent<engine::CanvasGroup>();
    auto* animator = row->GetComponent<engine::Animator>();
    ASSERT_TRUE(group && animator);
    engine::Transform* coverT = row->transform().Find("Cover");
    ASSERT_TRUE(coverT);
    auto* cover = coverT->gameObject()->GetComponent<engine::RectTransform>();
    auto* idle = view->idel_recttransform()->gameObject()->GetComponent<engine::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha, 0) << "the level starts with the idle props";
    EXPECT_FALSE(group->blocksRaycasts);
    struct Step {
        bool shooting;
        const char* state;
        float fromAlpha, toAlpha;
    };
    for (const Step& s :
         {Step{true, MGamePanel::SHOOTING_SHOW, 0, 1}, Step{false, MGamePanel::SHOOTING_HIDE, 1, 0}}) {
        SCOPED_TRACE(s.state);
        const float coverFrom = cover->anchoredPosition().y;
        balls->NotifyChangeShootState(s.shooting, true);
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(s.state));
        EXPECT_EQ(group->blocksRaycasts, s.shooting);
        EXPECT_EQ(idle->blocksRaycasts, false) << "the idle props open again only after their delay";
        EXPECT_FLOAT_EQ(group->alpha, s.fromAlpha);
        Until([&] { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime >= 0.5f; }, 60);
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(s.state));
        EXPECT_GT(group->alpha, 0);
        EXPECT_LT(group->alpha, 1);
        const float coverMid = cover->anchoredPosition().y;
        EXPECT_NE(coverMid, coverFrom);
        Until([&] { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1; }, 60);
        EXPECT_FLOAT_EQ(group->alpha, s.toAlpha);
        // The cover keeps moving the same way to the end of the clip.
        EXPECT_GT((cover->anchoredPosition().y - coverMid) * (coverMid - coverFrom), 0);
    }
    // The next level starts with the row hidden, whatever the animator last played.
    balls->NotifyChangeShootState(true, true);
    Frames(60);
    ui()->ClosePanel<MGamePanel>(true);
    Frames(2);
    ui()->OpenPanel<MGamePanel>(true);
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
        ASSERT_FLOAT_EQ(group->alpha, 0) << frame;
    }
}

TEST_F(PlayScreensTest, TheVideoPropIsOfferedLapsesComesBackAndRewardsAtMostThree) {
    VideosWatched();
    ASSERT_TRUE(SDKManager::Instance()->HasIncentiveVideo("items"));
    ReopenBar();
    auto panel = bar();
    engine::Button* video = panel->view()->video_button();
    ASSERT_TRUE(panel->hasVideo());
    EXPECT_TRUE(video->gameObject()->activeSelf());
    EXPECT_TRUE(video->interactable());
    const int firstKey = panel->PropKey();
    EXPECT_GT(firstKey, 10000);
    // Offered for 15 s of real time, even with the game paused; then 5 s of cool-down.
    engine::Time::setTimeScale(0);
    Frames(14 * 60);
    EXPECT_TRUE(video->interactable());
    Frames(2 * 60);
    EXPECT_FALSE(video->interactable());
    EXPECT_TRUE(panel->view()->videoCD_image()->gameObject()->activeSelf());
    Frames(3 * 60);
    EXPECT_FALSE(video->interactable());
    Frames(2 * 60);
    EXPECT_TRUE(video->interactable());
    engine::Time::setTimeScale(1);

    auto archive = this->archive();
    WatchedVideoCount watchedVideos;
    for (int reward = 1; reward <= 3; ++reward) {
        SCOPED_TRACE(reward);
        ASSERT_TRUE(Until([&] { return video->interactable(); }, 10 * 60));
        const int key = panel->PropKey();
        const unsigned owned = archive->GetPropBtnCount(key);
        const int watched = watchedVideos();
        panel->OnWatchAds();
        SettleVideo();
        EXPECT_EQ(panel->viewVideoTimes(), reward);
        EXPECT_EQ(archive->GetPropBtnCount(key), owned + 1);
        EXPECT_EQ(watchedVideos(), watched + 1) << "the reward counts for the attribution milestones";
        EXPECT_TRUE(ui()->GetPanel<MGiftTipsPanel>()->isOpened() ||
                    ui()->GetPanel<MGiftTipsPanel>()->isOpening());
        ui()->ClosePanel<MGiftTipsPanel>(true);
        EXPECT_FALSE(video->interactable());
    }
    // After the third reward the offer stays off for this opening.
    Frames(20 * 60);
    EXPECT_FALSE(video->interactable());
}

TEST_F(PlayScreensTest, EachPropOnTheOwnedAndThePaidPathAndTooFewCoinsOpenTheShop) {
    // A level of twelve lines, so that the props cannot clear it.
    ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, 10004));
    ReopenBar();
    auto panel = bar();
    auto archive = this->archive();
    std::vector<int> used;
    playScene()->onUseProp.Add([&](int index) { used.push_back(index); });
    for (int i = 0; i < MGamePanel::PROP_COUNT; ++i) {
        const auto& button = panel->propBtnComps()[static_cast<size_t>(i)];
        ASSERT_TRUE(button);
        const int key = button->data()->key;
        const int price = button->data()->price;
        SCOPED_TRACE(key);

        // Owned: one prop is spent, no coins.
        archive->AddPropBtnCount(1, key);
        button->RefleshText();
        EXPECT_EQ(button->view()->count_text()->text, "X 1");
        archive->GameCoin(1000);
        used.clear();
        button->SetInteractable(true);
        button->OnUse();
        EXPECT_EQ(archive->GetPropBtnCount(key), 0u);
        EXPECT_EQ(archive->GameCoin(), 1000);
        EXPECT_EQ(used, std::vector<int>{i});
        EXPECT_FALSE(button->view()->count_text()->gameObject()->activeSelf());
        Frames(70);  // field at rest; the temporary balls of 10005 run out with the turn

        // Paid: exactly the price, a floating "-price" label. The temporary balls of the
        // owned use still stand, so a second use is refused and costs nothing.
        const bool refused = key == 10005;
        archive->GameCoin(price);
        used.clear();
        const size_t labels = panel->costCompList().size();
        button->SetInteractable(true);
        button->OnUse();
        EXPECT_EQ(archive->GameCoin(), refused ? price : 0);
        EXPECT_EQ(used, refused ? std::vector<int>{} : std::vector<int>{i});
        EXPECT_FALSE(button->interactable());
        if (!refused) {
            ASSERT_EQ(panel->costCompList().size(), labels + 1);
            EXPECT_EQ(panel->costCompList().back()->view()->coin_text()->text,
                      framework::VTools::Prefixed("-", price));
            // It rises from the button that was used.
            engine::Vec2 label[4], used[4];
            panel->costCompList().back()->recttransform()->GetWorldCorners(label);
            button->recttransform()->GetWorldCorners(used);
            EXPECT_NEAR(label[0].x + label[2].x, used[0].x + used[2].x, 1.f);
        }
        Frames(70);

        // Too few coins: nothing spent, nothing used, the shop opens.
        archive->GameCoin(price - 1);
        used.clear();
        button->SetInteractable(true);
        button->OnUse();
        EXPECT_EQ(archive->GameCoin(), price - 1);
        EXPECT_TRUE(used.empty());
        EXPECT_TRUE(Until([&] { return ui()->GetPanel<MShopPanel>()->isOpened(); }));
        ui()->ClosePanel<MShopPanel>(true);
        Frames(2);
    }
    // The floating labels go away by themselves.
    Frames(3 * 60);
    EXPECT_TRUE(panel->costCompList().empty());
}

TEST_F(PlayScreensTest, BackKeyHeldOnTheBarOpensPauseOnce) {
    const int pauses = archive()->MADInGamePause();
    engine::Input::FeedKey(engine::KeyCode::Escape, true);
    Frames(5 * 60);  // the loop takes each frame's input first
    engine::Input::FeedKey(engine::KeyCode::Escape, false);
    Frame();
    EXPECT_TRUE(ui()->GetPanel<MPausePanel>()->isOpened());
    EXPECT_EQ(archive()->MADInGamePause(), pauses + 1);
}

TEST_F(PlayScreensTest, TheGuideShowsForABeginnerGoesWhileTheyAimAndShootAndComesBackWhenTheyWait) {
    ASSERT_TRUE(Until([&] { return playScene()->isReady(); }));
    Frames(2);
    auto* view = bar()->view();
    auto shown = [&] {
        return view->guidehelp_recttransform()->gameObject()->activeSelf() ||
               view->guidehelp2_recttransform()->gameObject()->activeSelf();
    };
    ASSERT_LT(archive()->PlayChallengeTrack(), 2);
    EXPECT_TRUE(shown()) << "a beginner's first games open with the guide";
    // A drag on the board aims: the guide goes and stays away while the balls fly.
    engine::Input::FeedPointerDown({300, 690});
    Frame();
    bar()->OnTouchDown(nullptr);  // what the board's touch area does with the press
    Frames(5);
    engine::Input::FeedPointerMove({300, 688});
    Frames(6);
    EXPECT_FALSE(shown()) << "aiming closes the guide";
    engine::Input::FeedPointerUp({300, 688});
    ASSERT_TRUE(Until([&] { return !playScene()->isReady(); }, 60)) << "the shot leaves";
    Frames(30);
    EXPECT_FALSE(shown()) << "the guide stays closed during the flight";
    ASSERT_TRUE(Until([&] { return playScene()->isReady(); }, 3000));
    EXPECT_FALSE(shown());
    // Ten seconds of game time without a touch bring it back.
    Frames(11 * 60);
    EXPECT_TRUE(shown());
}

TEST_F(PlayScreensTest, TheBarTellsWhetherItIsOnTopAgainWhenAFullPageAboveItGoes) {
    ui()->OpenPanel<MPausePanel>(true);
    ASSERT_TRUE(Until([&] { return ui()->GetPanel<MPausePanel>()->isOpened(); }));
    ui()->OpenPanel<MShopPanel>(true);
    ASSERT_TRUE(Until([&] { return ui()->GetPanel<MShopPanel>()->isOpened(); }));
    ui()->ClosePanel<MShopPanel>(true);
    Frames(5);
    EXPECT_FALSE(bar()->isOnTopAgain()) << "pause is still above the bar";
    ui()->ClosePanel<MPausePanel>(true);
    Frames(5);
    EXPECT_TRUE(bar()->isOnTopAgain());
}

// The play screens open and close with moves of their own parts: a pop-up's window grows over a
// dim that stays full screen, the bar's top and bottom come in from the edges, the level list
// from the side. The panel as a whole is never shrunk.
TEST_F(PlayScreensTest, PlayPanelsOpenAndCloseWithMovesOfTheirOwnParts) {
    struct Case {
        const engine::TypeInfo* type;
        const char* part;
        engine::AnimProperty property;
    };
    for (const Case& c : {Case{MGamePanel::StaticType(), "TopArea", engine::AnimProperty::PositionY},
                          Case{MGamePanel::StaticType(), "DownArea", engine::AnimProperty::PositionY},
                          Case{MPausePanel::StaticType(), "Frame/Box", engine::AnimProperty::ScaleX},
                          Case{MChallengePanel::StaticType(), "Frame", engine::AnimProperty::PositionX}}) {
        SCOPED_TRACE(c.part);
        ui()->ClosePanel(c.type, true);
        Frames(2);
        ASSERT_TRUE(ui()->OpenPanel(c.type, false, nullptr));
        auto panel = ui()->GetPanel(c.type);
        ASSERT_TRUE(Until([&] {
            return panel->animator() && panel->animator()->GetCurrentAnimatorStateInfo(0).IsName(
                                            framework::VDefine::PANEL_STATE_OPENING);
        }));
        engine::GameObject* root = panel->gameobject();
        engine::Animator* animator = panel->animator();
        engine::Transform* partT = root->transform().Find(c.part);
        ASSERT_TRUE(partT);
        engine::GameObject& part = *partT->gameObject();
        auto value = [&] {
            float v = 0;
            EXPECT_TRUE(engine::ReadAnimProperty(part, c.property, v));
            return v;
        };
        auto at = [&](const char* state, float t) {
            return Until([&] {
                auto info = animator->GetCurrentAnimatorStateInfo(0);
                return info.IsName(state) && info.normalizedTime >= t;
            });
        };
        const float hidden = value();
        ASSERT_TRUE(at(framework::VDefine::PANEL_STATE_OPENING, 0.4f));
        const float mid = value();
        EXPECT_FLOAT_EQ(root->transform().localScale().x, 1) << "the panel itself keeps its size";
        EXPECT_LT(panel->canvasGroup()->alpha, 1);
        ASSERT_TRUE(Until([&] { return panel->isOpened(); }));
        const float shown = value();
        // On its way (a pop-up may overshoot a little), not there at once.
        EXPECT_GT((mid - hidden) * (shown - hidden), 0) << hidden << " " << mid << " " << shown;
        EXPECT_NE(mid, shown);
        EXPECT_FLOAT_EQ(panel->canvasGroup()->alpha, 1);

        ui()->ClosePanel(c.type, false);
        ASSERT_TRUE(at(framework::VDefine::PANEL_STATE_CLOSING, 0.5f));
        EXPECT_GT((value() - shown) * (hidden - shown), 0) << "on its way back";
        EXPECT_LT(panel->canvasGroup()->alpha, 1);
        ASSERT_TRUE(Until([&] { return panel->isClosed(); }));
    }
    ui()->OpenPanel<MGamePanel>(true);
    ASSERT_TRUE(Until([&] { return bar()->isOpened(); }));
}

class LevelStartTest : public PlayScreensTest {
  protected:
    void StartLevel2() {
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, kLevel2));
        ui()->OpenPanel<MGamePanel>(false);
        ASSERT_TRUE(Until([&] { return start()->isOpened() && bar()->isOpened(); }));
    }
    int ExtraBalls() const { return playScene()->ballMgr()->extraBallsCount(); }
};

TEST_F(LevelStartTest, ThreeVideosGive10_25And45BallsAndTheTipRoundTripKeepsThem) {
    VideosWatched();
    StartLevel2();
    auto panel = start();
    auto* view = panel->view();
    EXPECT_EQ(panel->panelargs()->level, 2);
    EXPECT_TRUE(view->addball_button()->gameObject()->activeSelf());
    EXPECT_FALSE(view->play_button()->gameObject()->activeSelf());
    EXPECT_EQ(view->AddBallConut_text()->text, "10");

    panel->AddBallPlayGame();
    SettleVideo();
    EXPECT_EQ(ExtraBalls(), 10);
    EXPECT_EQ(view->AddBallConut_text()->text, "15");

    // To the tip and back: the video and its balls stay, the offer goes on from 15.
    panel->OpenaddBallTip();
    auto tip = ui()->GetPanel<MaddBallTipPanel>();
    ASSERT_TRUE(Until([&] { return tip->isOpened() && panel->isClosed(); }));
    EXPECT_EQ(tip->view()->NumberN_text(4)->text, "20");  // add-ball row 10001 (levels 1-24)
    EXPECT_EQ(tip->view()->ProbabilityN_text(1)->text, "40%");
    tip->OnClose();
    ASSERT_TRUE(Until([&] { return panel->isOpened(); }));
    EXPECT_EQ(panel->watchADVideoTimes(), 1);
    EXPECT_EQ(view->AddBallConut_text()->text, "15");
    EXPECT_EQ(ExtraBalls(), 10);

    panel->AddBallPlayGame();
    SettleVideo();
    EXPECT_EQ(ExtraBalls(), 25);
    EXPECT_TRUE(view->addball_button()->interactable());
    panel->AddBallPlayGame();
    SettleVideo();
    EXPECT_EQ(ExtraBalls(), 45);
    EXPECT_FALSE(view->addball_button()->interactable());
    EXPECT_TRUE(view->watchSuccess_text()->gameObject()->activeSelf());
    EXPECT_EQ(view->watchSuccess_text()->text, "+45 balls");

    // A fourth video is never offered, not even after another round trip.
    panel->OpenaddBallTip();
    ASSERT_TRUE(Until([&] { return tip->isOpened(); }));
    tip->OnClose();
    ASSERT_TRUE(Until([&] { return panel->isOpened(); }));
    EXPECT_FALSE(view->addball_button()->interactable());
    panel->AddBallPlayGame();
    SettleVideo();
    EXPECT_EQ(ExtraBalls(), 45);
    EXPECT_EQ(panel->watchADVideoTimes(), 3);

    // Play closes the panel over the bar.
    panel->ClosePanel();
    ASSERT_TRUE(Until([&] { return panel->isClosed(); }));
    EXPECT_TRUE(bar()->isOpened());
}

TEST_F(LevelStartTest, WithoutAVideoOnlyPlayIsOfferedAndTheAddBallButtonShowsTheToast) {
    StartLevel2();
    auto* view = start()->view();
    EXPECT_TRUE(view->play_button()->gameObject()->activeSelf());
    EXPECT_FALSE(view->addball_button()->gameObject()->activeSelf());
    EXPECT_FALSE(view->play2_button()->gameObject()->activeSelf());
    platform_.emplace(R"({"video": {"ready": false}})");
    start()->AddBallPlayGame();
    // The toast is shown on the platform's UI thread, in its own time.
    for (int ms = 0; ms < 2000 && platform_->host().Toasts().empty(); ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(platform_->host().Toasts(), std::vector<std::string>{VTools::GetLanguageText(102027)});
    EXPECT_EQ(ExtraBalls(), 0);
}

TEST_F(LevelStartTest, TheBackKeyUnderTheLevelStartPanelPausesThroughTheBar) {
    StartLevel2();
    engine::Input::FeedKey(engine::KeyCode::Escape, true);
    Frame();
    engine::Input::FeedKey(engine::KeyCode::Escape, false);
    Frame();
    EXPECT_TRUE(Until([&] { return ui()->GetPanel<MPausePanel>()->isOpened(); }));
    EXPECT_TRUE(start()->isOpened());
}

// Given up without a word from the platform and their panels closed, videos of the level start
// and of the bar's video prop pay nothing when their successes come a minute later.
TEST_F(LevelStartTest, VideosWhosePanelsClosedPayNothingWhenTheirResultsComeLate) {
    platform_.emplace(
        R"({"video": {"ready": true, "outcome": "cancelled"}, "switches": {"incentive_ad_2": true}})");
    StartLevel2();
    auto* receiver = DravikCallbackManager::Instance();
    engine::LogCapture log;

    start()->AddBallPlayGame();
    SettleVideo();
    ui()->ClosePanel<MGameStartPanel>(true);
    Frames(60 * 60);
    receiver->OnSuccess(AdConstants::RESULT_CODE_VIDEO, MGameStartPanel::VIDEO_PLACEMENT);
    SettleVideo();
    EXPECT_EQ(start()->watchADVideoTimes(), 0);
    EXPECT_EQ(ExtraBalls(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "video result after the video of addball dropped: gamestart_panel closed, "
                             "nothing granted"));

    ReopenBar();
    auto panel = bar();
    ASSERT_TRUE(Until([&] { return panel->view()->video_button()->interactable(); }, 30 * 60));
    const int key = panel->PropKey();
    const unsigned owned = archive()->GetPropBtnCount(key);
    panel->OnWatchAds();
    SettleVideo();
    ui()->ClosePanel<MGamePanel>(true);
    Frames(60 * 60);
    receiver->OnSuccess(AdConstants::RESULT_CODE_VIDEO, MGamePanel::VIDEO_PLACEMENT);
    SettleVideo();
    EXPECT_EQ(panel->viewVideoTimes(), 0);
    EXPECT_EQ(archive()->GetPropBtnCount(key), owned);
    EXPECT_FALSE(ui()->GetPanel<MGiftTipsPanel>()->isOpened());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "video result after the video of items dropped: "));
}

// The level start's super-aim offer: a double tap sends one request.
TEST_F(LevelStartTest, ADoubleTapOnTheSuperAimOfferSendsOneRequest) {
    platform_.emplace(R"({"products": {"7": "delivered"}})");
    StartLevel2();
    engine::Button* buy = start()->view()->superAim_button();
    ASSERT_TRUE(buy);
    buy->onClick.Invoke();
    Frames(4);
    EXPECT_FALSE(buy->IsInteractable());
    buy->onClick.Invoke();
    SettleVideo();
    EXPECT_EQ(platform_->FirstArgs("activity", "pay"), std::vector<std::string>{"7"});
    EXPECT_TRUE(archive()->IsSuperAimPlayer());
}

}  // namespace

namespace {

TEST_F(LevelStartTest, PlayOnADayOfMoreThanTwoReplaysRunsThePromotionRuleAndStartsTheCountAgain) {
    struct Case {
        int replays;
        int rulesRun;
        int replaysAfter;
    };
    const Case cases[] = {{2, 0, 2}, {3, 1, 0}};
    auto promotions = CountingPromotions::Replace(*entry());
    ASSERT_EQ(MM::MPromotionModule(), promotions);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replays);
        StartLevel2();
        archive()->MDailyReplayTimes(c.replays);
        const int before = promotions->overPromotions;
        start()->ClosePanel();
        EXPECT_EQ(promotions->overPromotions - before, c.rulesRun);
        EXPECT_EQ(archive()->MDailyReplayTimes(), c.replaysAfter);
        ASSERT_TRUE(Until([&] { return start()->isClosed(); }));
    }
}

}  // namespace

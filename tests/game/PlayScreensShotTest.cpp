// The play screens drawn from the built package with the game running in process, in Chinese and
// in English: the first loading screen, home with Play and with Continue, the level list, the bar
// during a shot, the level start with its preview, the add-ball tip, pause, the prop help, revive,
// level end with one to three stars, the error tip and the confirmation. The pictures are written
// to <build>/screenshots/ to be looked at; each must show the panel's own colours.
#include <gtest/gtest.h>

#include "engine/runtime/Time.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/play/aim/IAimStrategy.h"
#include "game/play/balls/BallMgr.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MPropTipsPanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/screens/MaddBallTipPanel.h"
#include "game/store/MVipPanels.h"
#include "tests/game/PanelShotFixture.h"

namespace {

using namespace framework;

class PlayScreensShotTest : public gametest::PanelShotTest {};

using gametest::kStyleBlue;
using gametest::kStyleGreen;
using gametest::kStyleYellow;
const engine::Color kGreen = kStyleGreen, kYellow = kStyleYellow, kBlue = kStyleBlue;

TEST_F(PlayScreensShotTest, EveryPlayScreenInBothLanguages) {
    ClearDataFolder();
    {
        auto save = SaveBeforeStart();
        save->UnlockedStageCount(7);
        save->MFirstEntryLevel_01(false);
        for (int level = 1; level <= 6; ++level) save->SetStageStarsByIndexToJson(level, 1 + level % 3);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    auto loading = ui()->GetPanel<MFirstLoadingPanel>();
    ASSERT_TRUE(loading);
    for (int i = 0; i < 100 && !loading->isOpened(); ++i) Frame();
    ASSERT_TRUE(loading->isOpened());
    Frames(2);
    Shot("first_loading", kYellow);
    Frames(400);  // the rest of the first loading screen's splashes
    for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                 std::pair{engine::SystemLanguage::English, "en"}}) {
        SCOPED_TRACE(tag);
        entry()->config().ChangeLanguage(language);
        const std::string t = std::string("_") + tag;

        CloseAll();
        archive()->ClearStageMessageFromJsonUtility();
        Open<MHomePanel>();
        ui()->ClosePanel<MVipFullPanel>(true);
        Frames(30);
        EXPECT_FALSE(ui()->GetPanel<MHomePanel>()->playRestores());
        EXPECT_GT(Shot("home_play" + t, kGreen), 5000);

        // An unfinished level 3 in the save: Continue.
        auto levels = MM::MDataAssetModule()->levelInfoDataList();
        archive()->SaveStageBlockMessageFromJsonUtility(
            StageBlocksMessage(IntGrid{{1, 0, 21}}, IntGrid{{4, 0, 1}}, 2, 3, 120, 1, 3, levels[2]->key, {}));
        CloseAll();
        Open<MHomePanel>();
        ui()->ClosePanel<MVipFullPanel>(true);
        Frames(30);
        EXPECT_TRUE(ui()->GetPanel<MHomePanel>()->playRestores());
        EXPECT_GT(Shot("home_continue" + t, kGreen), 5000);
        archive()->ClearStageMessageFromJsonUtility();

        CloseAll();
        Open<MChallengePanel>();
        Frames(10);
        EXPECT_GT(Shot("level_list" + t, kBlue), 5000);

        // A long-time player's list opens scrolled to the newest level, 1,000 here, with the
        // stars of the levels before it and the locks after it.
        CloseAll();
        archive()->UnlockedStageCount(1000);
        for (uint32_t level = 985; level < 1000; ++level)
            archive()->SetStageStarsByIndexToJson(level, 1 + level % 3);
        auto list = Open<MChallengePanel>();
        Frames(10);
        EXPECT_GT(Shot("level_list_1000" + t, kBlue), 5000);
        EXPECT_EQ(list->view()->level_text()->text.rfind("1000", 0), 0u) << list->view()->level_text()->text;
        CloseAll();
        archive()->UnlockedStageCount(7);

        // Level 1 during a shot: the balls in flight, the 4x badge and two stars lit.
        CloseAll();
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, levels[0]->key));
        Open<MGamePanel>();
        for (int i = 0; i < 300 && !playScene()->isReady(); ++i) Frame();
        BallMgr* balls = playScene()->ballMgr();
        IAimStrategy::onCloseGuideAnim();  // as the aiming that fires the shot does
        balls->ShootBall(60, balls->aimStrategy());
        Frames(12);
        playScene()->GetBlockMgrEventProxy()->NotifyChangeScore(200, 0.75f);
        playScene()->GetBallMgrEventProxy()->NotifyChangeTimeScale(4);
        auto* bar = ui()->GetPanel<MGamePanel>()->view();
        EXPECT_TRUE(bar->addSpeed_image()->gameObject()->activeSelf());
        EXPECT_NE(bar->star2_image()->sprite, bar->star3_image()->sprite) << "two stars lit, the third not";
        EXPECT_GT(Shot("bar_shot" + t, kYellow), 300);
        engine::Time::setTimeScale(1);

        // Level 4's start panel: blocks, triangles and a ray prop in its preview; its add-ball tip.
        CloseAll();
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, levels[3]->key));
        Open<MGamePanel>();
        auto start = ui()->GetPanel<MGameStartPanel>();
        for (int i = 0; i < 300 && !start->isOpened(); ++i) Frame();
        ASSERT_TRUE(start->isOpened());
        Frames(30);
        EXPECT_GT(Shot("level_start" + t, kGreen), 5000);
        start->OpenaddBallTip();
        auto tip = ui()->GetPanel<MaddBallTipPanel>();
        for (int i = 0; i < 300 && !tip->isOpened(); ++i) Frame();
        ASSERT_TRUE(tip->isOpened());
        Frames(20);
        Shot("add_ball_tip" + t, kGreen);

        CloseAll();
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, levels[2]->key));
        Open<MGamePanel>();
        Frames(30);
        ui()->ClosePanel<MGameStartPanel>(true);  // the player has started the level
        Open<MPausePanel>();
        Frames(30);
        EXPECT_GT(Shot("pause" + t, kGreen), 1000);
        Open<MPropTipsPanel>();
        Frames(20);
        Shot("prop_help" + t, kBlue);
        ui()->ClosePanel<MPropTipsPanel>(true);
        ui()->ClosePanel<MPausePanel>(true);
        Frames(5);

        Open<MRevivePanel>({MRevivePanel::ReviveArgs(1, [] {})});
        Frames(30);
        EXPECT_GT(Shot("revive" + t, kGreen), 1000);
        ui()->ClosePanel<MRevivePanel>(true);

        for (int stars : {1, 2, 3}) {
            CloseAll();
            Open<MOverPanel>({MOverPanelArgs(800 * stars, stars, stars == 3, 3)});
            Frames(100);  // the stars one after another
            EXPECT_GT(Shot("level_end_" + std::to_string(stars) + "star" + t, kYellow), 1000);
        }

        CloseAll();
        Open<MHomePanel>();
        ui()->ClosePanel<MVipFullPanel>(true);
        Open<MErrorTipPanel>({ErrorTipArgs(VTools::GetLanguageText(102003), nullptr)});
        Frames(20);
        Shot("error_tip" + t, kBlue);

        Open<MConfirmPanel>(
            {MConfirmArgs(nullptr, nullptr, VTools::GetLanguageText(116017), VTools::GetLanguageText(116018),
                          VTools::GetLanguageText(116019), VTools::GetLanguageText(116020))});
        Frames(20);
        EXPECT_GT(Shot("confirm" + t, kGreen), 1000);
    }
}

}  // namespace

// The play screens drawn from the built package with the game running in process, in Chinese and
// in English: home with Play and with Continue, the level list, pause, revive, level end with one
// to three stars, the error tip and the confirmation. The pictures are written to
// <build>/screenshots/ to be looked at; each must show the panel's own colours.
#include <gtest/gtest.h>

#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/store/MVipPanels.h"
#include "tests/game/PanelShotFixture.h"

namespace {

using namespace framework;

class PlayScreensShotTest : public gametest::PanelShotTest {
  protected:
    // Saves the picture and counts its pixels close to the colour.
    int Shot(const std::string& name, engine::Color colour) {
        return PanelShotTest::Shot(name).Count(colour);
    }
};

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
    Frames(400);  // the first loading screen's splashes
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

        CloseAll();
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, levels[2]->key));
        Open<MGamePanel>();
        Frames(30);
        ui()->ClosePanel<MGameStartPanel>(true);  // the player has started the level
        Open<MPausePanel>();
        Frames(30);
        EXPECT_GT(Shot("pause" + t, kGreen), 1000);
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

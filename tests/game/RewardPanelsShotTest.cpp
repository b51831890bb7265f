// The login gift, the free-coin panel, the prop prize and the prize boxes drawn from the built
// package with the game running in process, in Chinese and in English, the prize boxes closed
// and after their reveal. The pictures are written to <build>/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Png.h"
#include "engine/render/Display.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVipPanels.h"
#include "tests/game/PanelShotFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace framework;

class RewardPanelsShotTest : public gametest::PanelShotTest {};

// The tints the panels give their buttons, seen through the buttons' white sprite.
const engine::Color kCollect = engine::Color::FromRgba8(29, 184, 132);
const engine::Color kWatch = engine::Color::FromRgba8(76, 177, 144);
// The coins' body colour: only opened boxes show coins.
const engine::Color kGem = engine::Color::FromRgba8(0x38, 0xd6, 0xff);

TEST_F(RewardPanelsShotTest, EveryRewardPanelInBothLanguagesWithTheBoxReveal) {
    testsupport::ScriptedHostScope platform(R"({"video": {"ready": true, "outcome": "completed"},
                                                 "switches": {"incentive_ad_2": true}})");
    ClearDataFolder();
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(400);
    for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                 std::pair{engine::SystemLanguage::English, "en"}}) {
        SCOPED_TRACE(tag);
        entry()->config().ChangeLanguage(language);
        const std::string t = std::string("_") + tag;

        CloseAll();
        archive()->DailyLoginTrack(3);
        archive()->DailyGiftTrack(0);
        archive()->DailyGiftAdTrack(0);
        auto daily = Open<MDailyGiftPanel>();
        Frames(20);
        EXPECT_GT(Shot("daily_gift" + t, kCollect), 1500);
        daily->OnCollect();
        Frames(30);
        Shot("daily_gift_collected" + t, kCollect);

        CloseAll();
        archive()->MADVideoCount(3);
        Open<MFreegemPanel>();
        Frames(20);
        EXPECT_GT(Shot("free_gems" + t, kWatch), 1500);

        CloseAll();
        Open<MAdPropPrizePanel>({MPropBtnUtil::GetSpriteBySheetKey(10004)});
        Frames(20);
        EXPECT_GT(Shot("prop_prize" + t, kWatch), 1500);

        CloseAll();
        archive()->MADVideoCount(0);
        archive()->SetMADVideoTop4Reward({25, 40, 15, 40});
        auto boxes = Open<MAdPrizePanel>();
        Frames(20);
        EXPECT_LT(Shot("prize_boxes" + t, kGem), 50);
        boxes->OnClickMiddule();
        Frames(60);
        Shot("prize_boxes_prize" + t, kGem);
        boxes->OnClickCloseEffect();
        Frames(33 + 150);  // back over the box, the decoys, the buttons
        EXPECT_GT(Shot("prize_boxes_reveal" + t, kGem), 600);
    }
}

}  // namespace

// Every reward, rating and settings panel drawn from the built package with the game running in
// process, in Chinese and in English, the panels no flow opens included. The pictures are written
// to <build>/screenshots/ to be looked at; each must show the panel box and its language's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/assets/Png.h"
#include "engine/render/Display.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/store/MFestivalPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MSettingPanels.h"
#include "tests/game/PanelShotFixture.h"

namespace {

using namespace framework;

class RewardScreensShotTest : public gametest::PanelShotTest {
  protected:
    // Each panel is shown alone and left to settle before its picture.
    template <class P>
    std::shared_ptr<P> Show(const ObjectArray& args = {}) {
        CloseAll();
        auto panel = Open<P>(args);
        Frames(20);
        return panel;
    }
    static std::shared_ptr<engine::Sprite> Sprite(const char* atlas, const char* name) {
        auto pool = V::Pool<VAtlasPool>();
        return pool ? pool->GetSprite(atlas, name) : nullptr;
    }

    // Saves the picture; its pixels are kept to compare the languages.
    std::vector<uint8_t> Pixels(const std::string& name) { return Shot(name).px; }
    // Pixels of the panel colour (#2e3a6e) in a picture.
    static int PanelPixels(const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            n += std::abs(px[i] - 0x2e) < 8 && std::abs(px[i + 1] - 0x3a) < 8 &&
                 std::abs(px[i + 2] - 0x6e) < 8;
        return n;
    }
};

TEST_F(RewardScreensShotTest, EveryRewardAndSettingsPanelInBothLanguages) {
    ClearDataFolder();
    {
        auto save = SaveBeforeStart();
        save->GameCoin(450);
        save->UnlockedStageCount(4);
        save->MFirstEntryLevel_01(false);
        for (int level = 1; level <= 3; ++level) save->SetStageStarsByIndexToJson(level, 3);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(60);
    const auto shots = [&](const std::string& t) {
        std::map<std::string, std::vector<uint8_t>> out;
        const auto take = [&](const std::string& name) { out[name] = Pixels(name + t); };
        Show<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Coin, 500, VTools::GetLanguageText(110001),
                                           VTools::GetLanguageText(110002)}});
        take("gift_tips_coins");
        Show<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Prop, 10004, VTools::GetLanguageText(110001),
                                           VTools::GetLanguageText(110002)}});
        take("gift_tips_prop");
        Show<MGiftTipsPanel>({GiftTipsArgs{EGiftType::Ball, 10009, VTools::GetLanguageText(110001),
                                           VTools::GetLanguageText(110002)}});
        take("gift_tips_skin");
        Show<MGotFBRewardPanel>({RewardPanelArgs(
            EGiftType::Coin, 300, VTools::GetLanguageText(110001), VTools::GetLanguageText(110002),
            ButtonStyle(Sprite("Game_Atlas", "icon_f"), VTools::GetLanguageText(170003)), nullptr)});
        take("reward_offer");
        Show<MDailySharePanel>();
        take("daily_share");
        Show<MRatePanel>({MRatePanel::MRatePanelArgs(nullptr)});
        take("rate");
        Show<MThankPanel>();
        take("thank");
        Show<MNewSettingpanel>();
        take("settings");
        Show<MSettingpanel>();
        take("settings_older");
        Show<MAboutUsPanel>();
        take("about");
        auto code = Show<MRedemptionPanel>();
        take("redemption");
        code->view()->code_inputfield()->setText("SPRING2024");
        Frames(2);
        take("redemption_typed");
        Show<MPlayerPanel>();
        take("profile");
        Show<MWaitingPanel>();
        take("waiting");
        Show<MOldToNewPanel>({MOldToNewData(3, 6, 1, 200), MOldToNewData(4, 9, 2, 450)});
        take("old_to_new");
        Show<MUploadPanel>(
            {MUPanelArgs(Sprite("Game_Atlas", "btn_id_b"), Sprite("Game_Atlas", "btn_id_a"),
                         VTools::GetLanguageText(116007), VTools::GetLanguageText(119003), nullptr)});
        take("upload");
        Show<MSpecialFestivalRewardPanel>({Sprite("Game_Atlas", "icon_gift")});
        take("festival_reward");
        return out;
    };
    entry()->config().ChangeLanguage(engine::SystemLanguage::ChineseSimplified);
    auto zh = shots("_zh");
    entry()->config().ChangeLanguage(engine::SystemLanguage::English);
    auto en = shots("_en");
    // The star board shows once a run: both languages in one opening, two stars lit in the second.
    auto board = Show<MStarRatePanel>();
    entry()->config().ChangeLanguage(engine::SystemLanguage::ChineseSimplified);
    board->UpdateLanguage();
    Frames(2);
    zh["star_rate"] = Pixels("star_rate_zh");
    entry()->config().ChangeLanguage(engine::SystemLanguage::English);
    board->UpdateLanguage();
    board->OnStar(2);
    Frames(20);
    en["star_rate"] = Pixels("star_rate_en");
    for (const auto& [name, px] : zh) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(px.empty());
        const auto& other = en.at(name);
        ASSERT_EQ(px.size(), other.size());
        if (name != "waiting") {
            EXPECT_GT(PanelPixels(px), 20000);
        }
        // The texts are drawn in each language; the waiting panel has none.
        int differing = 0;
        for (size_t i = 0; i < px.size(); i += 4) differing += std::memcmp(&px[i], &other[i], 3) != 0;
        if (name == "waiting") {
            EXPECT_EQ(differing, 0);
        } else {
            EXPECT_GT(differing, 500);
        }
    }
}

}  // namespace

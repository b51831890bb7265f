// The store's screens drawn from the built package with the game running in process, in Chinese
// and in English: home and level end with the promotion badges, the shop's three pages, the
// subscription panels, the new-player gift, the promotion layouts, the super-aim sale and tip and
// the gift show of every pack. The pictures are written to <build>/screenshots/ to be looked at.
// Also the badges' life on their host panels and a skin bought inside a started level.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/DataRecord.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MStoreTools.h"
#include "game/store/MVipPanels.h"
#include "tests/game/PanelShotFixture.h"

namespace {

using namespace framework;
using namespace gametest;

class StoreScreensShotTest : public PanelShotTest {
  protected:
    void TearDown() override {
        PanelShotTest::TearDown();
        MNewPlayerGiftPromotion::IsColloctNewPlayerGift = false;
    }
    // The sale's day started an hour ago and the new-player gift is due tomorrow.
    void StartInsideTheSale() {
        ClearDataFolder();
        const auto now = engine::WallClock::Now();
        DataRecord::FirstOpenTime(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     (now - std::chrono::hours(1)).time_since_epoch())
                                                     .count()));
        {
            auto save = SaveBeforeStart();
            save->MFirstEntryLevel_01(false);
            save->preNewPlayerGiftTime(now + std::chrono::hours(14));
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        Frames(400);  // the first loading screen's splashes
    }
    std::shared_ptr<PromotionRowData> Row(int key) const {
        return V::SheetData<PromotionSheetData>()->GetRowData(key, true);
    }
};

TEST_F(StoreScreensShotTest, EveryStoreScreenInBothLanguages) {
    ASSERT_NO_FATAL_FAILURE(StartInsideTheSale());
    ASSERT_TRUE(MM::MPromotionModule()->isShowingLimit());
    for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                 std::pair{engine::SystemLanguage::English, "en"}}) {
        SCOPED_TRACE(tag);
        entry()->config().ChangeLanguage(language);
        const std::string t = std::string("_") + tag;

        CloseAll();
        auto home = Open<MHomePanel>();
        ui()->ClosePanel<MVipFullPanel>(true);
        Frames(60);  // the sale's countdown is written every 40th frame
        ASSERT_TRUE(MPromotionBadge::Alive(home->limitSaleComp()));
        ASSERT_TRUE(MPromotionBadge::Alive(home->newPlayerGiftComp()));
        Shot("home_badges" + t);

        CloseAll();
        auto over = Open<MOverPanel>({MOverPanelArgs(1600, 2, false, 3)});
        Frames(60);
        EXPECT_TRUE(MPromotionBadge::Alive(over->limitSaleComp()));
        Shot("level_end_badge" + t);

        CloseAll();
        DataRecord::IsFirstOpenShopPanel(1);
        auto shop = Open<MShopPanel>();
        Frames(20);
        Shot("shop_gift" + t);
        shop->ShowPage(MShopPanel::Page::Skin);
        Frames(20);
        Shot("shop_skins" + t);
        shop->ShowPage(MShopPanel::Page::Money);
        Frames(20);
        Shot("shop_currency" + t);

        CloseAll();
        Open<MVipFullPanel>();
        Frames(20);
        Shot("vip_full" + t);
        CloseAll();
        Open<MVipPopPanel>({MVipPopPanel::MPopOpenArgs("GameResult")});
        Frames(20);
        Shot("vip_pop" + t);
        CloseAll();
        Open<MVipTipPanel>();
        Frames(20);
        Shot("vip_tip" + t);

        CloseAll();
        Open<MNewPlayerGiftPanel>();
        Frames(20);
        Shot("new_player_gift" + t);

        for (int key : {10001, 10002, 10003, 10000}) {
            CloseAll();
            Open<MPromotionPanel>({Row(key), false});
            Frames(20);
            Shot("promotion_" + std::to_string(key) + t);
        }

        CloseAll();
        Open<MSuperaimSalePanel>();
        Frames(20);
        Shot("superaim_sale" + t);
        CloseAll();
        Open<MSuperAimTipPanel>(
            {SuperAimTipPanelArgs{VTools::GetLanguageText(102019), VTools::GetLanguageText(102021)}});
        Frames(20);
        Shot("superaim_tip" + t);

        for (int product = 9; product <= 19; ++product) {
            CloseAll();
            Open<MShowGiftPanel>({MShowGiftPanelArgs{product}});
            Frames(20);
            Shot("show_gift_" + std::to_string(product) + t);
        }
    }
}

// The badges as the player meets them: hung while their offer runs, gone on the offer's next
// event once it ends, and each opening its own panel.
TEST_F(StoreScreensShotTest, BadgesFollowTheirOffers) {
    ASSERT_NO_FATAL_FAILURE(StartInsideTheSale());
    CloseAll();
    auto home = Open<MHomePanel>();
    ui()->ClosePanel<MVipFullPanel>(true);
    Frames(5);
    auto sale = home->limitSaleComp();
    auto gift = home->newPlayerGiftComp();
    ASSERT_TRUE(MPromotionBadge::Alive(sale));
    ASSERT_TRUE(MPromotionBadge::Alive(gift));
    // The sale takes the free-reward button's place; the gift its mirror image.
    EXPECT_FALSE(store::IsActive(home->view()->free_button()));
    engine::RectTransform* free =
        home->view()->free_button()->gameObject()->GetComponent<engine::RectTransform>();
    const engine::Vec2 place = MPromotionBadge::PositionOf(*home->rectTransform(), *free, false);
    const engine::Vec2 mirror = MPromotionBadge::PositionOf(*home->rectTransform(), *free, true);
    EXPECT_NEAR(sale->recttransform()->anchoredPosition().x, place.x, 1);
    EXPECT_NEAR(gift->recttransform()->anchoredPosition().x, mirror.x, 1);
    EXPECT_NEAR(place.x + mirror.x, home->rectTransform()->rect().width, 1);
    // Counting down on the game clock.
    Frames(45);
    EXPECT_NE(sale->view()->time_text()->text, "00:00:00");
    EXPECT_EQ(gift->view()->time_text()->text.substr(0, 5), "13:59");

    // A second opening hangs no second badge.
    CloseAll();
    home = Open<MHomePanel>();
    ui()->ClosePanel<MVipFullPanel>(true);
    EXPECT_EQ(home->limitSaleComp(), sale);
    EXPECT_EQ(home->newPlayerGiftComp(), gift);

    // Each opens its panel.
    gift->view()->click_button()->onClick.Invoke();
    auto giftPanel = ui()->GetPanel<MNewPlayerGiftPanel>();
    for (int i = 0; i < 120 && !giftPanel->isOpened(); ++i) Frame();
    EXPECT_TRUE(giftPanel->isOpened());
    ui()->ClosePanel<MNewPlayerGiftPanel>(true);
    sale->view()->click_button()->onClick.Invoke();
    auto promotion = ui()->GetPanel<MPromotionPanel>();
    for (int i = 0; i < 120 && !promotion->isOpened(); ++i) Frame();
    ASSERT_TRUE(promotion->isOpened());
    ASSERT_TRUE(promotion->mdata());
    EXPECT_EQ(promotion->mdata()->key, 10000);
    ui()->ClosePanel<MPromotionPanel>(true);
    Frames(5);

    // Collected: the gift's badge goes on the next frame. Bought: the sale's goes on its next event.
    MNewPlayerGiftPromotion::IsColloctNewPlayerGift = true;
    Frame();
    EXPECT_FALSE(MPromotionBadge::Alive(gift));
    EXPECT_TRUE(MPromotionBadge::Alive(sale));
    DataRecord::IsBuyValueGfit(1);
    Frame();
    EXPECT_FALSE(MPromotionBadge::Alive(sale));

    // The level end hangs none once the pack is bought.
    CloseAll();
    auto over = Open<MOverPanel>({MOverPanelArgs(800, 1, false, 3)});
    Frames(5);
    EXPECT_FALSE(over->Try2ShowLimitPromotion());
    EXPECT_FALSE(MPromotionBadge::Alive(over->limitSaleComp()));
}

// Without a first-open time nothing is on sale: no badge, and the level end hangs none either.
TEST_F(StoreScreensShotTest, NoSaleBadgeBeforeTheFirstOpenTimeIsKnown) {
    ClearDataFolder();
    {
        auto save = SaveBeforeStart();
        save->MFirstEntryLevel_01(false);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(400);
    ASSERT_EQ(DataRecord::FirstOpenTime(), "-1");
    CloseAll();
    auto home = Open<MHomePanel>();
    ui()->ClosePanel<MVipFullPanel>(true);
    Frames(5);
    EXPECT_FALSE(MPromotionBadge::Alive(home->limitSaleComp()));
    CloseAll();
    auto over = Open<MOverPanel>({MOverPanelArgs(800, 1, false, 3)});
    Frames(5);
    EXPECT_FALSE(MPromotionBadge::Alive(over->limitSaleComp()));
}

// A skin bought from the shop opened inside a started level counts as coins spent in that level.
TEST_F(StoreScreensShotTest, SkinBoughtInsideAStartedLevelCountsAsSpentThere) {
    ClearDataFolder();
    {
        auto save = SaveBeforeStart();
        save->MFirstEntryLevel_01(false);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(400);
    CloseAll();
    auto levels = MM::MDataAssetModule()->levelInfoDataList();
    ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, levels[0]->key));
    Open<MGamePanel>();
    Frames(30);
    ui()->ClosePanel<MGameStartPanel>(true);
    archive()->GameCoin(1000);
    const int spent = archive()->GET_UseCoin_inGame();
    DataRecord::IsFirstOpenShopPanel(1);
    auto shop = Open<MShopPanel>();
    shop->ShowPage(MShopPanel::Page::Skin);
    Frames(5);
    std::shared_ptr<MItemShopComponent> red;
    for (const auto& [line, items] : shop->skinScroll()->dictToShowingItem())
        for (const auto& item : items)
            if (item->key() == 10002) red = item;
    ASSERT_TRUE(red);
    red->OnClick();
    EXPECT_EQ(archive()->GameCoin(), 700);
    EXPECT_EQ(archive()->GET_UseCoin_inGame(), spent + 300);
}

}  // namespace

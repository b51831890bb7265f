// The store's smaller panels on their shipped templates and tables: the new-player gift, the
// subscription offers' trial button, the gift show's layouts and the promotion layouts.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "bridges/DravikCallbackManager.h"
#include "engine/runtime/Log.h"
#include "game/data/DataRecord.h"
#include "game/data/MM.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MVipPanels.h"
#include "tests/game/ShippedPanelFixture.h"
#include "tests/support/ScriptedHostScope.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;

class StoreOffersTest : public ShippedPanelFixture {
  protected:
    void SetUp() override {
        platform_.emplace(R"({"products": {"8": "delivered", "17": "delivered"}})");
        ShippedPanelFixture::SetUp();
        AddPanelTemplates({"newplayergift_panel", "gifttips_panel", "vipfull_panel", "vippop_panel",
                           "showgift_panel", "promotion_panel"});
        for (const char* table : {"ProductSheetData", "PromotionSheetData", "DeliverySheetData",
                                  "TextSheetData", "PropbtnSheetData"})
            LoadTable(table, WithoutRows(testsupport::ReadSourceFile(std::string("assets/tables/") + table +
                                                                     ".csv")));
        archive()->GameCoin(100);
    }
    void TearDown() override {
        ShippedPanelFixture::TearDown();
        platform_.reset();
        MNewPlayerGiftPromotion::IsColloctNewPlayerGift = false;
    }
    void Settle() {
        platform_->host().WaitIdle();
        for (int i = 0; i < 20; ++i) Step();
    }
    std::vector<std::string> Pays() { return platform_->FirstArgs("activity", "pay"); }
    // The table's text without the rows whose lines start with one of `dropped_`.
    std::string WithoutRows(const std::string& csv) const {
        std::istringstream in(csv);
        std::string out;
        for (std::string line; std::getline(in, line);) {
            bool drop = false;
            for (const std::string& start : dropped_) drop = drop || line.rfind(start, 0) == 0;
            if (!drop) out += line + "\n";
        }
        return out;
    }
    std::vector<std::string> dropped_;
    std::optional<testsupport::ScriptedHostScope> platform_;
};

TEST_F(StoreOffersTest, NewPlayerGiftIsCollectedOnlyOnceDueAndNeverBeforeNetworkTime) {
    struct Case {
        const char* name;
        const char* firstOpen;  // "-1": network time never answered
        const char* giftTime;
        bool due;
    };
    // The fixture's clock: 2024-05-01 10:00:00.
    const Case cases[] = {
        {"default gift time, offline", "-1", nullptr, false},
        {"gift time passed, offline", "-1", "2024-05-01 00:00:00", false},
        {"gift time to come", "1714557600000", "2024-05-02 00:00:00", false},
        {"gift time passed", "1714557600000", "2024-05-01 00:00:00", true},
    };
    auto panel = ui_->GetPanel<MNewPlayerGiftPanel>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataRecord::FirstOpenTime(c.firstOpen);
        if (c.giftTime) archive()->preNewPlayerGiftTime(LocalTime(c.giftTime));
        const int coins = archive()->GameCoin();
        panel = OpenAndWait<MNewPlayerGiftPanel>();
        EXPECT_EQ(panel->view()->collect_button()->interactable(), c.due);
        if (c.due) {
            EXPECT_NE(panel->view()->desc_text()->text.find("00:00:00"), std::string::npos);
        }
        panel->OnCollectButtonClick();
        EXPECT_EQ(archive()->GameCoin(), coins + (c.due ? 500 : 0));
        EXPECT_EQ(archive()->IsColloctNewPlayerGift(), c.due);
        // A second collect gives nothing.
        if (c.due) {
            StepUntil([&] { return !panel->isOpened(); });
            OpenAndWait<MNewPlayerGiftPanel>();
            EXPECT_FALSE(panel->view()->collect_button()->interactable());
            panel->OnCollectButtonClick();
            EXPECT_EQ(archive()->GameCoin(), coins + 500);
        }
        const size_t toasts = platform_->host().Toasts().size();
        panel->ClosePanel();
        platform_->host().WaitIdle();
        // The reminder only while the gift is still to come.
        EXPECT_EQ(platform_->host().Toasts().size(), toasts + (c.due ? 0 : 1));
        StepUntil([&] { return !panel->isOpened(); });
    }
}

TEST_F(StoreOffersTest, TrialIsSoldOnceFromEitherOffer) {
    auto full = OpenAndWait<MVipFullPanel>();
    EXPECT_TRUE(full->view()->week_button()->interactable());
    full->view()->week_button()->onClick.Invoke();
    EXPECT_EQ(Pays(), std::vector<std::string>{"17"});
    Settle();
    EXPECT_EQ(archive()->BuySubscriptValue(), 1);
    ui_->ClosePanel<MVipFullPanel>(true);
    Step();
    full = OpenAndWait<MVipFullPanel>();
    EXPECT_FALSE(full->view()->week_button()->interactable());
    auto pop = OpenAndWait<MVipPopPanel>({MVipPopPanel::MPopOpenArgs("GameResult")});
    EXPECT_FALSE(pop->view()->week_button()->interactable());
    pop->view()->week_button()->onClick.Invoke();
    EXPECT_EQ(Pays().size(), 1u);
}

TEST_F(StoreOffersTest, PopUpTrialButtonPaysTheTrialRowsProduct) {
    auto pop = OpenAndWait<MVipPopPanel>({MVipPopPanel::MPopOpenArgs("GameResult")});
    EXPECT_TRUE(pop->view()->week_button()->interactable());
    pop->view()->week_button()->onClick.Invoke();
    EXPECT_EQ(Pays(), std::vector<std::string>{"17"});
    EXPECT_EQ(pop->ProductID, "17");
    // The "don't show again" switch is saved.
    pop->view()->disable_toggle()->setIsOn(true);
    EXPECT_EQ(archive()->MSubscriptionPopState(), 2);
    pop->view()->disable_toggle()->setIsOn(false);
    EXPECT_EQ(archive()->MSubscriptionPopState(), 1);
}

TEST_F(StoreOffersTest, GiftShowListsWhatEachPackGrants) {
    struct Case {
        int product;
        const char* coins;  // null: no coin line
        bool propAll, propItems, vip, superAim;
    };
    // In an order where each show follows one with other parts: nothing of it may be left over.
    const Case cases[] = {
        {15, "x300", false, false, true, false},  {13, "x12000", false, true, false, false},
        {11, "x4000", false, false, false, true}, {9, "x800", true, false, false, false},
        {19, nullptr, true, false, false, false}, {10, "x1200", true, false, false, false},
        {12, "x6000", true, false, false, false}, {14, "x30000", true, false, false, false},
        {17, "x300", false, false, true, false},
    };
    auto panel = ui_->GetPanel<MShowGiftPanel>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        panel = OpenAndWait<MShowGiftPanel>({MShowGiftPanelArgs{c.product}});
        MShowGiftPanelView& v = *panel->view();
        EXPECT_EQ(store::IsActive(v.diamonds_image()), c.coins != nullptr);
        if (c.coins) {
            EXPECT_EQ(v.num_text()->text, c.coins);
        }
        EXPECT_EQ(store::IsActive(v.propall_image()), c.propAll);
        EXPECT_EQ(store::IsActive(v.propitems_image()), c.propItems);
        EXPECT_EQ(store::IsActive(v.viplayout_image()), c.vip);
        EXPECT_EQ(store::IsActive(v.vipdesc_text()), c.vip);
        EXPECT_EQ(store::IsActive(v.superaimlayout_image()), c.superAim);
        ui_->ClosePanel<MShowGiftPanel>(true);
        Step();
    }
    // 18 changes nothing: the last layout stays.
    panel = OpenAndWait<MShowGiftPanel>({MShowGiftPanelArgs{18}});
    EXPECT_EQ(panel->view()->num_text()->text, "x300");
    EXPECT_TRUE(store::IsActive(panel->view()->viplayout_image()));
}

TEST_F(StoreOffersTest, PromotionLayoutsAndRow10000KeepsTheLast) {
    auto sheet = V::SheetData<PromotionSheetData>();
    auto panel = OpenAndWait<MPromotionPanel>({sheet->GetRowData(10002), false});
    EXPECT_EQ(panel->view()->prop1_text()->text, "x3");
    EXPECT_EQ(panel->view()->prop6_text()->text, "x10");
    EXPECT_EQ(panel->view()->onSale_text()->text, "+200%");
    EXPECT_TRUE(store::IsActive(panel->view()->box_image()));
    EXPECT_EQ(panel->view()->new_text()->text, "¥48");
    ui_->ClosePanel<MPromotionPanel>(true);
    Step();
    panel = OpenAndWait<MPromotionPanel>({sheet->GetRowData(10000), false});
    EXPECT_EQ(panel->view()->prop1_text()->text, "x3");
    EXPECT_EQ(panel->view()->new_text()->text, "¥ 1.00");
    // Buying closes the panel once the value pack is delivered.
    panel->view()->buy_button()->onClick.Invoke();
    EXPECT_EQ(Pays(), std::vector<std::string>{"8"});
    Settle();
    EXPECT_EQ(DataRecord::IsBuyValueGfit(), 1);
    EXPECT_TRUE(StepUntil([&] { return !panel->isOpened(); }));
}

// Tables that lack what the store's screens ask for: the value-pack row 10000 and a text the gift
// show writes. Each gap is logged by name; nothing is granted and nothing breaks.
class StoreBadInputTest : public StoreOffersTest {
  protected:
    StoreBadInputTest() { dropped_ = {"10000,", "102022,"}; }
};

TEST_F(StoreBadInputTest, MissingRowsTextsSpritesAndUnknownProductsAreLoggedAndChangeNothing) {
    engine::LogCapture log;
    const int coins = archive()->GameCoin();
    // The shop and the sale badge open the panel with row 10000, here absent.
    auto sheet = V::SheetData<PromotionSheetData>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->GetRowData(10000, true));
    auto promotion = OpenAndWait<MPromotionPanel>({sheet->GetRowData(10000, true), false});
    EXPECT_TRUE(log.Contains("promotion panel opened without a promotion row"));
    ui_->ClosePanel<MPromotionPanel>(true);
    Step();

    // A text key the table does not hold: named in the log, the title left empty.
    auto show = OpenAndWait<MShowGiftPanel>({MShowGiftPanelArgs{9}});
    EXPECT_TRUE(log.Contains("102022"));
    EXPECT_EQ(show->view()->title_text()->text, "");
    EXPECT_EQ(show->view()->num_text()->text, "x800");
    ui_->ClosePanel<MShowGiftPanel>(true);
    Step();

    // Sprites of an atlas that holds none (loaded at the panel's start): named in the log, the
    // layout still made.
    promotion = OpenAndWait<MPromotionPanel>({sheet->GetRowData(10002, true), false});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Game_Atlas"));
    EXPECT_EQ(promotion->view()->prop6_text()->text, "x10");
    ui_->ClosePanel<MPromotionPanel>(true);
    Step();

    // A delivered id no table knows.
    DravikCallbackManager::Instance()->DealProductCallback("999");
    EXPECT_TRUE(log.Contains("999"));
    EXPECT_EQ(archive()->GameCoin(), coins);
    EXPECT_TRUE(Pays().empty());
}

}  // namespace

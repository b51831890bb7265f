// The shop on its shipped templates and tables, with the scripted platform host answering its
// purchases: the gift page's requests and buy-once swaps, the currency rows, the skins, the
// remove-ads bar, and callbacks that must not run for another product's delivery.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "bridges/AdConstants.h"
#include "bridges/AdjustRecord.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "framework/core/VTools.h"
#include "game/data/DataRecord.h"
#include "game/data/MM.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPayRequest.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MShopPanel.h"
#include "tests/game/ShippedPanelFixture.h"
#include "tests/support/ScriptedHostScope.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;

// `extra`: more members of the script, each followed by a comma.
std::string Script(const std::string& extra = "") {
    // The text is joined by hand, so extra lands right after the opening brace and its trailing
    // comma keeps the JSON valid. The tests depend on these outcomes: 2 and 14 are cancelled, 12
    // fails, and 3.5 is the amount the remove-ads bar starts from.
    return "{" + extra +
           R"("products": {"7": "delivered", "8": "delivered", "9": "delivered", "10": "delivered",
                            "11": "delivered", "13": "delivered", "1": "delivered", "2": "cancelled",
                            "12": "failed", "14": "cancelled"},
               "pay_amount": 3.5})";
}

// Opens the real shop panel and clicks its buttons while a scripted host answers the payments. A
// click becomes a "pay" call that Pays can list, the host answers as Script says, and Settle runs
// the frames in which the delivery changes coins, flags and buttons. Purchase flags live in
// DataRecord and the balance in the archive, so tests set them before Open, which makes the panel
// show the matching state. View and the item lookups are for use after Open.
class ShopPanelTest : public ShippedPanelFixture {
  protected:
    void SetUp() override {
        // Installed before the panels and data modules start, so they find this host from their
        // first frame. TearDown goes the other way round: the panels end while the host is still
        // there.
        platform_.emplace(Script());
        ShippedPanelFixture::SetUp();
        // The pop-ups a test waits for are listed too: a template that is not added is never
        // delivered, and the wait for its panel would run out.
        AddPanelTemplates({"shop_panel", "gifttips_panel", "promotion_panel", "error_tips_panel"});
        AddComponentTemplates({"store_purchase_comp", "item_shop_component", "money_comp"});
        for (const char* table : {"ProductSheetData", "BallSheetData", "PromotionSheetData",
                                  "DeliverySheetData", "TextSheetData", "PropbtnSheetData"})
            LoadShippedTable(table);
        // A known balance for the tests to count from; they compare differences or set their own.
        archive()->GameCoin(1000);
        shop_ = ui_->GetPanel<MShopPanel>();
        ASSERT_TRUE(shop_);
    }
    void TearDown() override {
        ShippedPanelFixture::TearDown();
        platform_.reset();
    }
    // Gives the panel up to 300 frames to open, since its templates arrive over several frames.
    void Open() {
        ui_->OpenPanel<MShopPanel>(true);
        ASSERT_TRUE(StepUntil([&] { return shop_->isOpened(); }));
    }
    void Close() {
        ui_->ClosePanel<MShopPanel>(true);
        Steps(3);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Lets the host answer and the answer's hand-over run.
    void Settle() {
        platform_->host().WaitIdle();
        // 20 frames are a third of a second, longer than the 0.2 s an answer waits before the game
        // handles it.
        Steps(20);
    }
    // Product ids in the order they were asked for, counted from the creation of the present host;
    // replacing platform_ starts the list again.
    std::vector<std::string> Pays() { return platform_->FirstArgs("activity", "pay"); }
    static std::shared_ptr<framework::ProductRowData> CurrencyRow(int key) {
        auto sheet = V::SheetData<framework::ProductSheetData>();
        return sheet ? sheet->GetRowData(key, true) : nullptr;
    }
    MShopPanelView& View() { return *shop_->view(); }
    bool Shown(engine::Component* c) { return store::IsActive(c); }
    // Looks through the items the scroll is showing, not the table, so a key without a showing
    // item gives null even when its row exists.
    std::shared_ptr<MItemPurchaseComp> CurrencyItem(int key) {
        for (const auto& [line, items] : shop_->moneyScroll()->dictToShowingItem())
            for (const auto& item : items)
                if (item->data() && item->data()->key == key) return item;
        return nullptr;
    }
    int GiftTipsOpened() const { return giftTips_; }
    // Counts from the moment it is called, and adds a listener each time, so a test calls it once.
    void CountGiftTips() {
        ui_->GetPanel<MGiftTipsPanel>()->onPanelStateChange.Add([this](const VPanelPtr&, EPanelState s) {
            if (s == EPanelState::Opened) ++giftTips_;
        });
    }

    std::optional<testsupport::ScriptedHostScope> platform_;
    std::shared_ptr<MShopPanel> shop_;
    int giftTips_ = 0;
};

TEST_F(ShopPanelTest, PackButtonsSendOneRequestAndSwapOnceDelivered) {
    struct Case {
        const char* product;
        engine::Button* (MShopPanelView::*before)() const;
        engine::Button* (MShopPanelView::*after)() const;
        // The flag functions are overloaded, with and without an argument; this type picks the one
        // that reads.
        int (*flag)();
    };
    const Case cases[] = {
        {"9", &MShopPanelView::new_gift_button, &MShopPanelView::low_gift_button,
         &DataRecord::IsBuyNewPlayerGift},
        {"11", &MShopPanelView::play_button, &MShopPanelView::high_gift_button, &DataRecord::IsBuyPlayGift},
        {"13", &MShopPanelView::luxury_button, &MShopPanelView::luxury_super_button,
         &DataRecord::IsBuyLuxuryGfit},
    };
    // Opened twice: still one request per click.
    Open();
    Close();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_TRUE(Shown((View().*c.before)()));
        EXPECT_FALSE(Shown((View().*c.after)()));
        const size_t sent = Pays().size();
        (View().*c.before)()->onClick.Invoke();
        ASSERT_EQ(Pays().size(), sent + 1);
        EXPECT_EQ(Pays().back(), c.product);
        Settle();
        // The delivery sets the flag and swaps the buttons in the open panel, without a new
        // opening.
        EXPECT_EQ(c.flag(), 1);
        EXPECT_FALSE(Shown((View().*c.before)()));
        EXPECT_TRUE(Shown((View().*c.after)()));
    }
    // The swaps hold at the next opening and after a restart of the run's panels.
    Close();
    Open();
    for (const Case& c : cases) {
        EXPECT_FALSE(Shown((View().*c.before)()));
        EXPECT_TRUE(Shown((View().*c.after)()));
    }
    // The follow-up pack can be bought again and again; its flag does not move anything.
    const int coins = archive()->GameCoin();
    View().low_gift_button()->onClick.Invoke();
    Settle();
    View().low_gift_button()->onClick.Invoke();
    Settle();
    // Each delivery of the follow-up pack is worth 1200 coins, and the second is granted like the
    // first.
    EXPECT_EQ(archive()->GameCoin(), coins + 2 * 1200);
    EXPECT_TRUE(Shown(View().low_gift_button()));
}

TEST_F(ShopPanelTest, CancelledOrFailedRequestLeavesNothingArmedForALaterDelivery) {
    DataRecord::IsBuyValueGfit(1);  // no sale pop-up
    Open();
    struct Case {
        const char* name;
        engine::Button* (MShopPanelView::*button)() const;
    };
    // 9 is delivered; then 14 is cancelled or 12 fails, and super aim is bought from another
    // screen, with no callback of its own.
    for (const Case& c : {Case{"cancelled", &MShopPanelView::luxury_super_button},
                          Case{"failed", &MShopPanelView::high_gift_button}}) {
        SCOPED_TRACE(c.name);
        // The first pack is unsold and the other two are bought, so the new-gift button and both
        // follow-up buttons are on show once the panel opens again.
        DataRecord::IsBuyNewPlayerGift(0);
        DataRecord::IsBuyLuxuryGfit(1);
        DataRecord::IsBuyPlayGift(1);
        Close();
        Open();
        const size_t sent = Pays().size();
        View().new_gift_button()->onClick.Invoke();  // asks 9 ...
        (View().*c.button)()->onClick.Invoke();      // ... and a tap while it waits sends nothing
        EXPECT_EQ(Pays().size(), sent + 1);
        EXPECT_EQ(Pays().back(), "9");
        Settle();
        // Cleared after the delivery of 9, so that a leftover callback which set it again would
        // show in the check below.
        DataRecord::IsBuyNewPlayerGift(0);
        (View().*c.button)()->onClick.Invoke();  // a request that does not go through
        Settle();
        // A request that is cancelled or fails has to take its callback with it; otherwise the
        // next delivery, whatever its product, would find it waiting.
        EXPECT_FALSE(DravikCallbackManager::Instance()->HasAction(AdConstants::KEY_ACTION_PAY_COINS));
        // Goes to SDKManager directly, past MPayRequest, so no callback is added for this
        // purchase.
        SDKManager::Instance()->Pay("7");
        Settle();
        EXPECT_EQ(DataRecord::IsBuyNewPlayerGift(), 0);
        EXPECT_TRUE(archive()->IsSuperAimPlayer());
    }
}

TEST_F(ShopPanelTest, ACallbackRunsOnlyForTheProductItAskedFor) {
    Open();
    // Asked for 9, cancelled on the device side but no failure reported; then 7 arrives.
    int ran = 0;
    auto* receiver = DravikCallbackManager::Instance();
    // The answer that ends a request's wait, so that the next one can be sent.
    auto answered = [receiver] { receiver->DealFailure(AdConstants::ERROR_CODE_FAILED, "9"); };
    MPayRequest::Pay("12", [&ran] { ++ran; });  // fails: cleared
    Settle();
    // No frame runs from here to the end, so the host's own "delivered" for 9 is not handed over.
    // The deliveries are the direct calls below, which is why no Settle follows them.
    MPayRequest::Pay("9", [&ran] { ++ran; });
    receiver->DealProductCallback("7");
    EXPECT_EQ(ran, 0);
    // A delivery of another product drops the waiting callback without running it, so it cannot go
    // off later.
    EXPECT_FALSE(receiver->HasAction(AdConstants::KEY_ACTION_PAY_COINS));
    // Another request is not sent while one is waiting, so the wait for 9 is ended by hand before
    // 9 is asked for again.
    answered();
    // An unknown delivered id grants nothing and runs nothing.
    const int coins = archive()->GameCoin();
    MPayRequest::Pay("9", [&ran] { ++ran; });
    receiver->DealProductCallback("999");
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(archive()->GameCoin(), coins);
    answered();
    MPayRequest::Pay("9", [&ran] { ++ran; });
    // The delivered id matches the one asked for, so this is the single run of the four callbacks
    // added.
    DravikCallbackManager::Instance()->DealProductCallback("9");
    EXPECT_EQ(ran, 1);
}

TEST_F(ShopPanelTest, CoinPackIsCreditedOnceWithOnePopUp) {
    DataRecord::IsBuyValueGfit(1);
    Open();
    CountGiftTips();
    shop_->ShowPage(MShopPanel::Page::Money);
    auto pack = CurrencyItem(30001);
    ASSERT_TRUE(pack);
    const int coins = archive()->GameCoin();
    pack->view()->price_button()->onClick.Invoke();
    // Row 30001 asks for product 1, worth 600 coins; the price button sends it, and the row's
    // background button does the same for 30002 below.
    EXPECT_EQ(Pays(), std::vector<std::string>{"1"});
    Settle();
    EXPECT_EQ(archive()->GameCoin(), coins + 600);
    EXPECT_EQ(GiftTipsOpened(), 1);
    // The balance on the open panel follows the credit without a new opening.
    EXPECT_EQ(View().diamond_text()->text, std::to_string(coins + 600));
    // Cancelled: nothing changes.
    CurrencyItem(30002)->view()->bg_button()->onClick.Invoke();
    Settle();
    EXPECT_EQ(archive()->GameCoin(), coins + 600);
    EXPECT_EQ(GiftTipsOpened(), 1);
}

TEST_F(ShopPanelTest, CurrencyListOrderPricesAndDisabledSuperAim) {
    Open();
    std::vector<int> keys;
    for (const auto& row : shop_->productRows()) keys.push_back(row->key);
    // The super aim row comes first, then the six coin packs by rising key.
    EXPECT_EQ(keys, (std::vector<int>{10001, 30001, 30002, 30003, 30004, 30005, 30006}));
    EXPECT_EQ(CurrencyItem(30001)->view()->itemprice_text()->text, "¥6");
    // The super aim row shows its picture but no price.
    EXPECT_FALSE(Shown(CurrencyItem(10001)->view()->itemprice_text()));
    EXPECT_TRUE(Shown(CurrencyItem(10001)->view()->itemImage_image()));
    EXPECT_EQ(CurrencyItem(30003)->view()->sale_text()->text, "+15%");
    EXPECT_FALSE(Shown(CurrencyItem(30001)->view()->sale_image()));
}

TEST_F(ShopPanelTest, ARefusedPurchaseClickIsKeptAndGoesAgainAtTheNextCheck) {
    using Tokens = std::vector<std::string>;
    // Read from the table, so a changed token there does not break the test. They must differ, or
    // the order of the calls below would prove nothing.
    const std::string first = CurrencyRow(30001)->adjustClickToken,
                      second = CurrencyRow(30002)->adjustClickToken;
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    // Swaps in a host that refuses the first token, before the shop opens and any click is made.
    platform_.reset();
    platform_.emplace(Script(R"("attribution": {"refuse": [")" + first + R"("]},)"));
    DataRecord::IsBuyValueGfit(1);  // no sale pop-up
    Open();
    shop_->ShowPage(MShopPanel::Page::Money);
    CurrencyItem(30001)->view()->price_button()->onClick.Invoke();
    EXPECT_EQ(platform_->FirstArgs("attribution", "trackEvent"), Tokens{first});
    // A refused token is kept in AdjustRecord rather than in the host, so it survives the change
    // of host below.
    EXPECT_EQ(AdjustRecord::Refused(), Tokens{first});

    // The service takes it now: the next click sends the kept one first, then its own.
    platform_.reset();
    platform_.emplace(Script());
    CurrencyItem(30002)->view()->price_button()->onClick.Invoke();
    // The new host's list starts empty, so the first token here is the kept one sent again. Once
    // it is taken, it leaves the refused list.
    EXPECT_EQ(platform_->FirstArgs("attribution", "trackEvent"), (Tokens{first, second}));
    EXPECT_EQ(AdjustRecord::Refused(), Tokens{});
}

TEST(ShopPrices, ShortestYuanTextAndCoinIcons) {
    // Prices are in hundredths of a yuan and trailing zeros are dropped: 650 gives 6.5 and 600
    // gives 6, while 1 keeps both decimals.
    EXPECT_EQ(MItemPurchaseComp::PriceText(600), "¥6");
    EXPECT_EQ(MItemPurchaseComp::PriceText(599), "¥5.99");
    EXPECT_EQ(MItemPurchaseComp::PriceText(650), "¥6.5");
    EXPECT_EQ(MItemPurchaseComp::PriceText(1), "¥0.01");
    // The counts sit at the edges of the steps, for example 14999 and 15000, or 199 and 200. Each
    // lower bound belongs to the bigger icon.
    const std::pair<int, const char*> icons[] = {
        {15000, "img_shop_box_b"},   {14999, "img_shop_box_a"},   {6500, "img_shop_box_a"},
        {6499, "img_shop_diamond5"}, {2400, "img_shop_diamond5"}, {2399, "img_shop_diamond4"},
        {1150, "img_shop_diamond4"}, {550, "img_shop_diamond3"},  {549, "img_shop_diamond2"},
        {200, "img_shop_diamond2"},  {199, "img_shop_diamond1"}};
    for (const auto& [count, icon] : icons)
        EXPECT_STREQ(MItemPurchaseComp::CoinPackIcon(count), icon) << count;
}

TEST_F(ShopPanelTest, RemoveAdsBarNeverGoesNegative) {
    struct Case {
        float paid;
        const char* rest;
        float rate;
    };
    for (const Case& c :
         {Case{0, "6.00", 0}, Case{3.5f, "2.50", 3.5f / 6}, Case{6, "0.00", 1}, Case{10, "0.00", 1}}) {
        SCOPED_TRACE(c.paid);
        EXPECT_NE(MShopPanel::RemainText(c.paid).find(c.rest), std::string::npos)
            << MShopPanel::RemainText(c.paid);
        EXPECT_NEAR(MShopPanel::RemainRate(c.paid), c.rate, 1e-4);
    }
    Open();
    // The 3.5 comes from pay_amount in the script, so this checks the way from the platform's
    // answer to the slider.
    EXPECT_NEAR(View().progressbar_slider()->value(), 3.5f / 6, 1e-3);
    EXPECT_EQ(View().amount_text()->text, MShopPanel::RemainText(3.5f));
    EXPECT_FALSE(View().progressbar_slider()->interactable());
}

TEST_F(ShopPanelTest, SkinsAreBoughtWithCoinsOnceAndSelected) {
    Open();
    shop_->ShowPage(MShopPanel::Page::Skin);
    // The return type is written out because the two returns, a shared pointer and nullptr, would
    // otherwise be deduced as different types.
    auto find = [&](int key) -> std::shared_ptr<MItemShopComponent> {
        for (const auto& [line, items] : shop_->skinScroll()->dictToShowingItem())
            for (const auto& item : items)
                if (item->key() == key) return item;
        return nullptr;
    };
    auto red = find(10002);  // 300 coins
    ASSERT_TRUE(red);
    EXPECT_EQ(red->itemShopState, MShopState::isLocked);
    EXPECT_EQ(red->view()->num_text()->text, "300");
    // One coin short of the price: nothing is taken or unlocked, and the error tip opens instead.
    archive()->GameCoin(299);
    red->OnClick();
    EXPECT_EQ(archive()->GameCoin(), 299);
    EXPECT_FALSE(archive()->IsUnlockedBall(10002));
    auto tip = ui_->GetPanel<MErrorTipPanel>();
    EXPECT_TRUE(StepUntil([&] { return tip->isOpened(); }, 120));
    ASSERT_TRUE(tip->view());
    EXPECT_EQ(tip->view()->content_text()->text, VTools::GetLanguageText(102003));

    archive()->GameCoin(1000);
    auto task = MM::MTaskModule()->GetUnlockSkinTask();
    if (!task->IsInited()) task->DoInitTask();
    // Compared as a difference, so the test does not depend on where the task's count starts.
    const int before = task->GetReadOnlyTaskInfo().preValue;
    // One click does it all: it takes 300 of the 1000 coins, unlocks the skin, selects it and
    // moves the unlock task on by one.
    red->OnClick();
    EXPECT_EQ(archive()->GameCoin(), 700);
    EXPECT_TRUE(archive()->IsUnlockedBall(10002));
    EXPECT_EQ(archive()->PrecentBallKey(), 10002);
    EXPECT_EQ(red->itemShopState, MShopState::unLocked);
    EXPECT_EQ(task->GetReadOnlyTaskInfo().preValue, before + 1);
    // Outside a started level nothing is counted as spent in it.
    EXPECT_EQ(archive()->GET_UseCoin_inGame(), 0);
    // Selecting it again costs nothing.
    red->OnClick();
    EXPECT_EQ(archive()->GameCoin(), 700);
}

TEST_F(ShopPanelTest, FirstOpeningDuringTheSaleOpensThePromotionOnce) {
    struct Case {
        const char* firstOpen;  // ms since 1970
        bool popUp;
    };
    // 2024-05-01 10:00:00 local is the fixture's clock.
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(engine::WallClock::Now().time_since_epoch())
            .count();
    // "-1" means no first opening is stored, so there is no sale. The null case stands for one
    // hour ago, which is inside the first day.
    for (const Case& c : {Case{"-1", false}, Case{nullptr, true}}) {
        const std::string first = c.firstOpen ? c.firstOpen : std::to_string(now - 3600 * 1000);
        SCOPED_TRACE(first);
        DataRecord::FirstOpenTime(first);
        // Set back in each round, or the second case would count as a later opening and show no
        // pop-up.
        DataRecord::IsFirstOpenShopPanel(0);
        Open();
        auto promotion = ui_->GetPanel<MPromotionPanel>();
        // Where no pop-up is expected, the wait runs its full 120 frames, about two seconds,
        // before it counts as absent.
        EXPECT_EQ(StepUntil([&] { return promotion->isOpened(); }, 120), c.popUp);
        EXPECT_EQ(Shown(View().Pack_button()), c.popUp);
        // Closed here so that the check after the second opening sees a new pop-up and not this
        // one.
        ui_->ClosePanel<MPromotionPanel>(true);
        Close();
        Open();
        EXPECT_FALSE(StepUntil([&] { return promotion->isOpened(); }, 60));
        Close();
    }
}

TEST_F(ShopPanelTest, ValuePackHidesAtTheEndOfItsDayAndOnceBought) {
    const auto now = engine::WallClock::Now();
    // First opening times are stored as decimal text in milliseconds since 1970.
    auto ms = [](engine::WallClock::TimePoint t) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    DataRecord::IsFirstOpenShopPanel(1);  // the sale pop-up is another case
    // The day after the first opening ends in five seconds.
    DataRecord::FirstOpenTime(ms(now - std::chrono::hours(24) + std::chrono::seconds(5)));
    Open();
    Step();
    EXPECT_TRUE(Shown(View().Pack_button()));
    // Slightly less than five seconds are left after the opening frames, and the part of a second
    // is cut off, so 4 is shown.
    EXPECT_EQ(View().PackTime_text()->text, "00:00:04");
    // Six seconds in one-second frames, one more than the pack has left; the text then stops at
    // zero and does not go below.
    for (int i = 0; i < 6; ++i) Step(1.f);
    EXPECT_FALSE(Shown(View().Pack_button()));
    EXPECT_EQ(View().PackTime_text()->text, "00:00:00");
    Close();

    // A fresh day: bought, it goes at once and stays away at the next opening.
    DataRecord::FirstOpenTime(ms(engine::WallClock::Now() - std::chrono::hours(1)));
    Open();
    Step();
    ASSERT_TRUE(Shown(View().Pack_button()));
    View().Pack_button()->onClick.Invoke();
    EXPECT_EQ(Pays().back(), "8");
    Settle();
    EXPECT_EQ(DataRecord::IsBuyValueGfit(), 1);
    // The button goes in the open panel. The stored flag then keeps it hidden at the next opening,
    // although the day is not over.
    EXPECT_FALSE(Shown(View().Pack_button()));
    Close();
    Open();
    Step();
    EXPECT_FALSE(Shown(View().Pack_button()));
}

}  // namespace

// Deliveries of bought and redeemed products through the scripted platform host: what each
// product grants, and results that must not grant (repeats, failures, nothing asked for).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "game/data/DataRecord.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

// The props each snapshot reads. 10003 is in no expected grant below, so its presence here proves
// that no product hands it out by mistake.
constexpr int kProps[] = {10001, 10002, 10003, 10004, 10005, 10006};

// Builds the host's script as JSON. Products 1 to 19 each succeed with an order id of their own,
// so id 3 becomes "3": {"result": "delivered", "order": "GPA.3"}. The comma after the last of them
// is valid because the fixed entries follow. Those cover success without an order id (the short
// form, a bare result), cancelling, failing and answers sent twice, plus one redemption code that
// maps to product 3.
std::string AllDelivered() {
    std::string products;
    for (int id = 1; id <= 19; ++id) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::to_string(id).
        products += '"';
        products += std::to_string(id);
        products += "\": {\"result\": \"delivered\", \"order\": \"GPA.";
        products += std::to_string(id);
        products += "\"},";
    }
    return R"({"products": {)" + products +
           R"("20": "delivered", "abc": "delivered", "": "delivered", "noorder": "delivered",
              "c": "cancelled", "f": "failed", "twice": {"result": "twice", "order": "GPA.T"},
              "twice_no_order": "twice"},
        "redemption": {"GIFT3": "3"}})";
}

// Sets up the shipped delivery table, a scripted host and the SDK manager. A test usually takes a
// snapshot, buys through Buy, and compares the archive afterwards. Nothing is granted at the
// moment of the request: the host answers first, and the game handles the answer in later frames,
// which is why Settle comes between the two.
class ProductDeliveryTest : public gametest::DataFixture {
  protected:
    void SetUp() override {
        // With the zone fixed, the subscription end times, which are compared as local text, come
        // out the same on every machine. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        DataFixture::SetUp();
        std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/assets/tables/DeliverySheetData.csv");
        std::ostringstream csv;
        csv << in.rdbuf();
        LoadTable("DeliverySheetData", csv.str());
        platform_.emplace(AllDelivered());
        sdk_ = SDKManager::Instance();
        ASSERT_TRUE(sdk_);
    }
    void TearDown() override {
        // The host goes before the game data it reports to, the reverse of the setup order.
        platform_.reset();
        DataFixture::TearDown();
    }

    // A plain copy of what a delivery can change, so that states before and after a purchase can
    // be compared once the archive has moved on.
    struct Snapshot {
        int coins;
        std::map<int, int> props;
        bool superAim, subscribed;
        int remain, dailyGift, trial, valueGift;
    };
    Snapshot Take() {
        auto a = archive();
        // The values are matched to the fields by position, so their order has to follow the
        // struct. The map is left empty here and filled below with an entry for each key in
        // kProps, which lets later lookups use at().
        Snapshot s{a->GameCoin(),
                   {},
                   a->IsSuperAimPlayer(),
                   a->IsInSubscriptionState(),
                   a->MSubscriptRemainTimes(),
                   a->MSubscriptionDailyGift(),
                   a->BuySubscriptValue(),
                   DataRecord::IsBuyValueGfit()};
        for (int key : kProps) s.props[key] = a->GetPropBtnCount(key);
        return s;
    }
    // Pays a product as a screen does: "payCoins" first, then the request; returns how often
    // "payCoins" ran once the answer was handled.
    int Buy(const std::string& id) {
        int paid = 0;
        sdk_->AddAction("payCoins", [&paid] { ++paid; });
        sdk_->Pay(id);
        Settle();
        // The action holds a reference to the local counter, so it has to be removed before this
        // function returns.
        sdk_->RemoveAction("payCoins");
        return paid;
    }
    // Waits until the host has no answer outstanding, then runs frames in which the game handles
    // them. With the frames first, an answer could still be on its way when the checks run.
    void Settle() {
        platform_->host().WaitIdle();
        Frames(15);
    }

    // Optional, so that a test can replace the script midway and TearDown can end the host at a
    // chosen point.
    std::optional<testsupport::ScriptedHostScope> platform_;
    SDKManager* sdk_ = nullptr;
};

TEST_F(ProductDeliveryTest, EachProductGrantsExactlyItsRow) {
    // The expected effect of one product. Coins and props are differences, while remain and end
    // are the absolute state after the purchase. An empty remain marks a product that must leave
    // the subscription untouched.
    struct Grant {
        const char* id;
        int coins;
        std::map<int, int> props;
        bool superAim = false;
        std::optional<int> remain;  // subscription gift days left
        const char* end = nullptr;  // subscription end, local time
        int trial = 0, valueGift = 0;
    };
    const std::map<int, int> each1{{10001, 1}, {10002, 1}, {10004, 1}, {10005, 1}, {10006, 1}};
    auto each = [](int n) {
        return std::map<int, int>{{10001, n}, {10002, n}, {10004, n}, {10005, n}, {10006, n}};
    };
    const Grant grants[] = {
        {"1", 600, {}, false, std::nullopt, nullptr, 0, 0},
        {"2", 1200, {}, false, std::nullopt, nullptr, 0, 0},
        {"3", 2070, {}, false, std::nullopt, nullptr, 0, 0},
        {"4", 4320, {}, false, std::nullopt, nullptr, 0, 0},
        {"5", 8500, {}, false, std::nullopt, nullptr, 0, 0},
        {"6", 19200, {}, false, std::nullopt, nullptr, 0, 0},
        {"7", 0, {}, true, std::nullopt, nullptr, 0, 0},
        {"8", 600, {}, false, std::nullopt, nullptr, 0, 1},
        {"9", 800, each(2), false, std::nullopt, nullptr, 0, 0},
        {"10", 1200, each1, false, std::nullopt, nullptr, 0, 0},
        {"11", 4000, {}, true, std::nullopt, nullptr, 0, 0},
        {"12", 6000, each(5), false, std::nullopt, nullptr, 0, 0},
        {"13", 12000, {{10004, 20}, {10001, 20}}, false, std::nullopt, nullptr, 0, 0},
        {"14", 30000, each(20), false, std::nullopt, nullptr, 0, 0},
        {"15", 300, {{10004, 3}}, true, 29, "2024-06-01 10:00:00", 0, 0},
        {"16", 300, {{10004, 3}}, true, 365, "2025-05-01 10:00:00", 0, 0},
        {"17", 300, {{10004, 3}}, true, 3, "2024-05-11 10:00:00", 1, 0},
        {"18", 500, {}, false, std::nullopt, nullptr, 0, 0},
        {"19", 0, each1, false, std::nullopt, nullptr, 0, 0},
    };
    // The purchases share one archive, so state builds up from row to row and each check is made
    // against the snapshot taken just before.
    for (const Grant& g : grants) {
        SCOPED_TRACE(std::string("product ") + g.id);
        const Snapshot before = Take();
        EXPECT_EQ(Buy(g.id), 1) << "payCoins once";
        const Snapshot after = Take();
        EXPECT_EQ(after.coins - before.coins, g.coins);
        for (int key : kProps) {
            // A prop missing from the row is expected to change by 0, so an extra grant fails as
            // surely as a missing one.
            const auto it = g.props.find(key);
            EXPECT_EQ(after.props.at(key) - before.props.at(key), it == g.props.end() ? 0 : it->second)
                << key;
        }
        // Once product 7 has set the flag it stays set, so later rows without it must still find
        // it true.
        EXPECT_EQ(after.superAim, before.superAim || g.superAim);
        if (g.remain) {
            EXPECT_TRUE(after.subscribed);
            // The value is replaced, not added to: product 16 follows product 15 and leaves 365
            // days, not 29 + 365.
            EXPECT_EQ(after.remain, *g.remain);
            EXPECT_EQ(after.dailyGift, 1);
            // to the minute: the clock has run on by the frames of the purchase
            EXPECT_EQ(engine::WallClock::FormatLocal(archive()->SubcriptEndTimeUTC()).substr(0, 16),
                      std::string(g.end).substr(0, 16));
        } else {
            EXPECT_EQ(after.subscribed, before.subscribed);
            EXPECT_EQ(after.remain, before.remain);
        }
        // The || gives 0 or 1, so a value that is already 1 has to stay 1.
        EXPECT_EQ(after.trial, before.trial || g.trial);
        EXPECT_EQ(after.valueGift, before.valueGift || g.valueGift);
    }
}

TEST_F(ProductDeliveryTest, AnOrderIsGrantedOnceAcrossARelaunch) {
    const int coins = archive()->GameCoin();
    engine::LogCapture log;
    EXPECT_EQ(Buy("3"), 1);
    EXPECT_EQ(archive()->GameCoin(), coins + 2070);
    EXPECT_TRUE(log.Contains("----->deliver product 3 order GPA.3"));

    // The game is started again: the order is still known.
    StopEntry();
    // Reopening reads the preferences back from the file, so the order is known only if the
    // purchase wrote it.
    engine::PlayerPrefs::Open(dataDir / "prefs.json");
    StartEntry();
    // The restarted entry needs its table again. The row for product 3 is enough, and it would add
    // a visible 2070 coins if the order were not skipped.
    LoadTable("DeliverySheetData", "key,coins,popups\n3,2070,coin_tips\n");
    EXPECT_EQ(Buy("3"), 0);
    EXPECT_EQ(archive()->GameCoin(), coins + 2070);
    EXPECT_TRUE(log.Contains("----->order GPA.3 of product 3 was delivered before, skipped"));
    EXPECT_EQ(DravikCallbackManager::DeliveredOrders().back(), "GPA.3");
}

TEST_F(ProductDeliveryTest, TheSameResultTwiceGrantsOnce) {
    // With an order id.
    platform_.reset();
    // Product 2 has no order id, so its repeat can be told only by the request: the first result
    // uses it up and the second finds none waiting.
    platform_.emplace(R"({"products": {"1": {"result": "twice", "order": "GPA.X"}, "2": "twice"}})");
    const int coins = archive()->GameCoin();
    EXPECT_EQ(Buy("1"), 1);
    EXPECT_EQ(archive()->GameCoin(), coins + 600);
    // Without one: one delivery per request.
    EXPECT_EQ(Buy("2"), 1);
    EXPECT_EQ(archive()->GameCoin(), coins + 600 + 1200);
}

TEST_F(ProductDeliveryTest, ResultsThatMatchNoRequestOrFailGrantNothing) {
    const Snapshot before = Take();
    struct Case {
        const char* id;
        int payCoins;
    };
    // Unknown ids still answer their own request with "payCoins", which grants nothing.
    const Case cases[] = {{"20", 1}, {"abc", 1}, {"", 1}, {"c", 0}, {"f", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("product '") + c.id + "'");
        EXPECT_EQ(Buy(c.id), c.payCoins);
        // Cancelled and failed payments must clear their request too, or a later stray success
        // would be matched to it.
        EXPECT_EQ(DravikCallbackManager::Instance()->pendingPays(c.id), 0);
    }
    // A result nobody asked for, without an order id: logged, nothing granted, no "payCoins".
    engine::LogCapture log;
    int paid = 0;
    sdk_->AddAction("payCoins", [&] { ++paid; });
    // Calls the host's callback directly, without a Pay before it. Product 5 has a row worth 8500
    // coins, so a wrongful grant would show.
    platform_->host().adCallBack()->onSuccess(2001, "5");
    platform_->host().adCallBack()->onSuccess(2001, "20");
    Settle();
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(log.Contains("----->no request is waiting for product 5, result 2001 not granted"));
    const Snapshot after = Take();
    EXPECT_EQ(after.coins, before.coins);
    EXPECT_EQ(after.props, before.props);
    EXPECT_FALSE(after.superAim);
}

TEST_F(ProductDeliveryTest, TwoResultsInOneFrameAreBothHandled) {
    sdk_->Pay("noorder");
    sdk_->Pay("1");
    sdk_->Pay("2");
    // Reading the balance after the three requests still gives the old value, because answers are
    // handled only in the frames Settle runs. The id "noorder" adds nothing to the expected 600 +
    // 1200.
    const int coins = archive()->GameCoin();
    // Both answers arrive before the next frame; each keeps its own code and message.
    Settle();
    EXPECT_EQ(archive()->GameCoin(), coins + 600 + 1200);
}

TEST_F(ProductDeliveryTest, ARedeemedCodeDeliversItsProduct) {
    engine::LogCapture log;
    const int coins = archive()->GameCoin();
    int paid = 0;
    sdk_->AddAction("payCoins", [&] { ++paid; });
    sdk_->UseRedemptionCode("GIFT3");
    Settle();
    // The script maps GIFT3 to product 3, hence the same 2070 coins as a purchase of it.
    EXPECT_EQ(archive()->GameCoin(), coins + 2070);
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(log.Contains("----->useRedeptionCode success.. msg : 3"));

    sdk_->UseRedemptionCode("WRONG");
    Settle();
    EXPECT_EQ(archive()->GameCoin(), coins + 2070);
    EXPECT_TRUE(log.Contains("----->useRedeptionCode failed...."));
    // Success and failure both have to take their request off the count.
    EXPECT_EQ(DravikCallbackManager::Instance()->pendingRedeems(), 0);
}

}  // namespace

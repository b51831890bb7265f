// Every product as the player buys it: the game's executable run headless with the scripted
// platform host on a data folder that has been through a first start; the input taps the offer on
// its screen, the host delivers, cancels or fails it, and the save file and the log afterwards
// must show exactly what the delivery table grants, once. A cancelled or failed request leaves
// nothing behind for a later delivery of something else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using testsupport::ReadText;

constexpr const char* kClock = "2024-05-02 10:00:00";
constexpr int kFrames = 660;

// Window pixels (540x960) of what the input taps, where the templates put it.
struct Point {
    int x, y;
};
constexpr Point kOfferClose{52, 60};  // the subscription offer over the first home screen
constexpr Point kHomeShop{480, 326};
constexpr Point kShopClose{45, 45};
constexpr Point kCoinsTab{270, 135};
// Gift page cards without the value pack: super aim, then the three buy-once pairs.
constexpr Point kSuperAimCard{435, 330}, kStarterCard{435, 488}, kPlayCard{435, 645}, kLuxuryCard{435, 803};
// Currency rows 30001 to 30006 (the free-video box is first).
constexpr Point kCoinRows[] = {{270, 361}, {432, 361}, {108, 604}, {270, 604}, {432, 604}, {108, 847}};
// The subscription offer's month, year and trial buttons.
constexpr Point kMonth{270, 623}, kYear{270, 721}, kTrial{270, 818};
// The promotion panel the first shop opening brings up during the sale: its buy button.
constexpr Point kPromotionBuy{270, 637};

struct Tap {
    int frame;
    Point at;
};

// One row of the delivery table.
struct Grant {
    int coins = 0;
    std::map<int, int> props;  // prop key -> count
    bool superAim = false, subscription = false, valueGift = false;
    std::vector<std::string> popups;
};

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string part; std::getline(s, part, by);) out.push_back(part);
    return out;
}

// CSV cells with quoted fields (the props and pop-up columns hold commas).
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

std::map<int, Grant> DeliveryTable() {
    std::map<int, Grant> table;
    std::istringstream in(ReadText(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/DeliverySheetData.csv"));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Cells(line);
    auto col = [&](const char* name) {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return i;
        ADD_FAILURE() << name;
        return size_t{0};
    };
    while (std::getline(in, line)) {
        const std::vector<std::string> c = Cells(line);
        if (c.size() < header.size()) continue;
        Grant g;
        g.coins = std::stoi(c[col("coins")]);
        for (const std::string& pair : Split(c[col("props")], ';'))
            if (auto kv = Split(pair, ','); kv.size() == 2) g.props[std::stoi(kv[0])] += std::stoi(kv[1]);
        g.superAim = c[col("superAim")] == "1";
        g.subscription = !c[col("subscription")].empty();
        g.valueGift = c[col("valueGift")] == "1";
        g.popups = Split(c[col("popups")], ',');
        table[std::stoi(c[col("key")])] = g;
    }
    return table;
}

// What a run left in its data folder, read back.
struct State {
    json save, prefs;
    int Coins() const { return save["CoinsNumber"]["value"].get<int>(); }
    int Prop(int key) const {
        const json& inv = save["GamePropInventory"]["value"];
        return inv.at(static_cast<size_t>(key - 10001)).get<int>();
    }
    int Flag(const char* name) const { return prefs["ints"].value(name, 0); }
    json Save(const char* key) const { return save.contains(key) ? save[key]["value"] : json(); }
};

struct Outcome {
    int exitCode = -1;
    std::string log;
    State state;
    int Count(const std::string& fragment) const {
        int n = 0;
        for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
        return n;
    }
};

class PurchaseRunTest : public ::testing::Test {
  protected:
    // One first start for the suite; the new player's first level is then taken out of the save
    // so later runs open on the home screen.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("bounce-purchase-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "prepared");
        const Outcome first = Play(root_ / "prepared", "first", "{}", {}, 300);
        json save = json::parse(ReadText(root_ / "prepared" / "save.json"), nullptr, false);
        if (first.exitCode != 0 || save.is_discarded()) return;
        save["MFirstEntryLevel_01"] = {{"type", "bool"}, {"value", false}};
        save.erase("StageBlocksMessage");
        save.erase("StageBallsMessage");
        std::ofstream(root_ / "prepared" / "save.json") << save.dump(1);
        fs::remove(root_ / "prepared" / "save.json.bac");
        json prefs = json::parse(ReadText(root_ / "prepared" / "prefs.json"), nullptr, false);
        if (prefs.is_discarded()) return;
        // The shop's own sale pop-up is a case of its own.
        prefs["ints"]["IsFirstOpenShopPanel"] = 1;
        std::ofstream(root_ / "prepared" / "prefs.json") << prefs.dump(1);
        prepared_ = true;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void SetUp() override { ASSERT_TRUE(prepared_); }

    // A fresh copy of the prepared folder.
    static fs::path NewData(const std::string& name) {
        const fs::path dir = root_ / name;
        fs::remove_all(dir);
        fs::copy(root_ / "prepared", dir, fs::copy_options::recursive);
        return dir;
    }
    static State Read(const fs::path& data) {
        State s;
        s.save = json::parse(ReadText(data / "save.json"), nullptr, false);
        s.prefs = json::parse(ReadText(data / "prefs.json"), nullptr, false);
        return s;
    }
    static Outcome Play(const fs::path& data, const std::string& name, const std::string& platform,
                        const std::vector<Tap>& taps, int frames = kFrames) {
        const fs::path script = root_ / (name + "-platform.json");
        std::ofstream(script) << platform;
        const fs::path input = root_ / (name + "-input.txt");
        {
            std::ofstream in(input);
            for (const Tap& t : taps)
                in << t.frame << " down " << t.at.x << ' ' << t.at.y << '\n'
                   << t.frame + 2 << " up " << t.at.x << ' ' << t.at.y << '\n';
        }
        const fs::path out = root_ / (name + ".txt");
        const std::string cmd =
            std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR + "/package --data-dir " +
            data.string() + " --clock \"" + kClock + "\" --seed 7 --splash-seconds 0 --platform-script " +
            script.string() + " --input " + input.string() + " --frames " + std::to_string(frames) +
            " --screenshot " + (root_ / (name + ".png")).string() + " > " + out.string() + " 2>&1";
        Outcome r;
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.log = ReadText(out);
        r.state = Read(data);
        return r;
    }

    // The changes of the watched keys must be exactly the delivery's, given before and after.
    static void ExpectGranted(int product, const State& before, const Outcome& r,
                              const std::vector<std::string>& flags) {
        static const std::map<int, Grant> table = DeliveryTable();
        ASSERT_TRUE(table.count(product)) << product;
        const Grant& g = table.at(product);
        const std::string id = std::to_string(product);
        EXPECT_EQ(r.Count("----->deliver product " + id + " "), 1) << r.log;
        EXPECT_EQ(r.state.Coins(), before.Coins() + g.coins);
        for (int key = 10001; key <= 10006; ++key) {
            const auto it = g.props.find(key);
            EXPECT_EQ(r.state.Prop(key), before.Prop(key) + (it == g.props.end() ? 0 : it->second)) << key;
        }
        EXPECT_EQ(r.state.Save("MSuperAim") != before.Save("MSuperAim"),
                  g.superAim && before.Save("MSuperAim").is_null());
        EXPECT_EQ(r.state.Save("MSubscriptEndTime") != before.Save("MSubscriptEndTime"), g.subscription);
        EXPECT_EQ(r.state.Flag("IsBuyValueGfit"), g.valueGift ? 1 : before.Flag("IsBuyValueGfit"));
        for (const std::string& popup : g.popups)
            EXPECT_EQ(r.Count("----->product " + id + " pop-up " + popup), 1) << popup;
        EXPECT_EQ(r.Count("----->product " + id + " pop-up"), static_cast<int>(g.popups.size()));
        for (const char* flag : {"IsBuyNewPlayerGift", "IsBuyPlayGift", "IsBuyLuxuryGfit"}) {
            const bool set = std::find(flags.begin(), flags.end(), flag) != flags.end();
            EXPECT_EQ(r.state.Flag(flag), set ? 1 : before.Flag(flag)) << flag;
        }
    }

    static inline fs::path root_;
    static inline bool prepared_ = false;
};

// Taps on the home screen once the offer is away: frame 430 on.
std::vector<Tap> FromHome(std::vector<Tap> more) {
    std::vector<Tap> taps = {{400, kOfferClose}};
    taps.insert(taps.end(), more.begin(), more.end());
    return taps;
}

std::string Delivered(const std::string& product) {
    return R"({"products": {")" + product + R"(": "delivered"}})";
}

TEST_F(PurchaseRunTest, EachCoinRowGrantsItsCoinsOnce) {
    for (int row = 0; row < 6; ++row) {
        const int product = row + 1;  // the rows' dravik ids
        SCOPED_TRACE(product);
        const fs::path data = NewData("coins-" + std::to_string(product));
        const State before = Read(data);
        const Outcome r = Play(data, "coins-" + std::to_string(product), Delivered(std::to_string(product)),
                               FromHome({{430, kHomeShop}, {470, kCoinsTab}, {500, kCoinRows[row]}}));
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay("), 1) << r.log;
        EXPECT_EQ(r.Count("activity pay(" + std::to_string(product) + ")"), 1);
        ExpectGranted(product, before, r, {});
    }
}

// A balance near the top of the counters: the biggest coin pack fills it to the ceiling and no
// further, and the pop-up announces only the coins that fitted.
TEST_F(PurchaseRunTest, ACoinPackOnAnAlmostFullBalanceStopsAtTheCeiling) {
    constexpr int kCeiling = 2147483647;
    constexpr int kStart = 2147480000;
    const fs::path data = NewData("coins-ceiling");
    json save = json::parse(ReadText(data / "save.json"));
    save["CoinsNumber"]["value"] = kStart;
    std::ofstream(data / "save.json") << save.dump(1);
    json prefs = json::parse(ReadText(data / "prefs.json"));
    prefs["ints"]["PFBPZV3CoinNumber"] = kStart;
    std::ofstream(data / "prefs.json") << prefs.dump(1);
    const Outcome r = Play(data, "coins-ceiling", Delivered("6"),
                           FromHome({{430, kHomeShop}, {470, kCoinsTab}, {500, kCoinRows[5]}}));
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.Count("----->deliver product 6 "), 1) << r.log;
    EXPECT_EQ(r.state.Coins(), kCeiling);
    EXPECT_EQ(r.state.Flag("PFBPZV3CoinNumber"), kCeiling);
    EXPECT_EQ(r.Count("----->coin tips +" + std::to_string(kCeiling - kStart) + "\n"), 1) << r.log;
}

// The gift page, opened twice before the one click; each buy-once pack is then replaced by its
// follow-up, which a later start of the game still shows in its place.
TEST_F(PurchaseRunTest, GiftPacksGrantWhatTheyShowAndTheirSwapsOutliveARestart) {
    struct Case {
        int product;
        Point card;
        const char* flag;  // set by the shop once delivered
        int followUp;      // what takes the card's place after a restart (0: none)
        Point followUpCard;
    };
    // Super aim owned, its card is gone and the others move up one place.
    const Case cases[] = {
        {7, kSuperAimCard, nullptr, 0, {}},
        {9, kStarterCard, "IsBuyNewPlayerGift", 10, kStarterCard},
        {11, kPlayCard, "IsBuyPlayGift", 12, kStarterCard},
        {13, kLuxuryCard, "IsBuyLuxuryGfit", 14, kLuxuryCard},
    };
    for (const Case& c : cases) {
        const std::string name = "pack-" + std::to_string(c.product);
        SCOPED_TRACE(name);
        const fs::path data = NewData(name);
        const State before = Read(data);
        const Outcome r =
            Play(data, name, Delivered(std::to_string(c.product)),
                 FromHome({{430, kHomeShop}, {470, kShopClose}, {500, kHomeShop}, {540, c.card}}));
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay("), 1) << r.log;
        EXPECT_EQ(r.Count("activity pay(" + std::to_string(c.product) + ")"), 1);
        std::vector<std::string> flags;
        if (c.flag) flags.push_back(c.flag);
        ExpectGranted(c.product, before, r, flags);
        if (!c.followUp) continue;

        const std::string again = name + "-restart";
        const Outcome next = Play(data, again, Delivered(std::to_string(c.followUp)),
                                  FromHome({{430, kHomeShop}, {470, c.followUpCard}}));
        ASSERT_EQ(next.exitCode, 0) << next.log;
        EXPECT_EQ(next.Count("activity pay(" + std::to_string(c.followUp) + ")"), 1) << next.log;
        EXPECT_EQ(next.Count("activity pay("), 1);
        ExpectGranted(c.followUp, r.state, next, flags);
    }
}

TEST_F(PurchaseRunTest, SubscriptionOfferButtonsGrantTheirPlan) {
    for (const auto& [product, button] :
         {std::pair{15, kMonth}, std::pair{16, kYear}, std::pair{17, kTrial}}) {
        const std::string name = "vip-" + std::to_string(product);
        SCOPED_TRACE(name);
        const fs::path data = NewData(name);
        const State before = Read(data);
        const Outcome r = Play(data, name, Delivered(std::to_string(product)), {{400, button}});
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay(" + std::to_string(product) + ")"), 1) << r.log;
        ExpectGranted(product, before, r, {});
        // Only the trial marks the trial as taken.
        EXPECT_EQ(r.state.Flag("MBuySubscriptValue"), product == 17 ? 1 : 0);
    }
}

// The sale's first shop opening brings the promotion panel up; its buy button sells the value
// pack. Products the game never asks for (18, 19) arrive as re-delivered purchases.
TEST_F(PurchaseRunTest, ValuePackFromThePromotionAndUnaskedDeliveries) {
    {
        const fs::path data = NewData("value");
        json prefs = json::parse(ReadText(data / "prefs.json"));
        prefs["ints"]["IsFirstOpenShopPanel"] = 0;
        std::ofstream(data / "prefs.json") << prefs.dump(1);
        const State before = Read(data);
        // The network time answers an hour before the run's clock: the sale's day is running.
        const Outcome r =
            Play(data, "value", R"({"network_time": 1714640400000, "products": {"8": "delivered"}})",
                 FromHome({{430, kHomeShop}, {520, kPromotionBuy}}));
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay(8)"), 1) << r.log;
        ExpectGranted(8, before, r, {});
    }
    for (int product : {18, 19}) {
        const std::string name = "unasked-" + std::to_string(product);
        SCOPED_TRACE(name);
        const fs::path data = NewData(name);
        const State before = Read(data);
        const std::string id = std::to_string(product);
        const Outcome r = Play(
            data, name, R"({"results": [{"at": 8.0, "code": 2001, "msg": ")" + id + ",GPA.R" + id + R"("}]})",
            FromHome({}));
        ASSERT_EQ(r.exitCode, 0) << r.log;
        ExpectGranted(product, before, r, {});
    }
}

// Asked for a pack, cancelled or failed: nothing changes, and a later delivery of something else
// (a re-delivered purchase) grants only itself.
TEST_F(PurchaseRunTest, CancelledOrFailedPackLeavesNothingForALaterDelivery) {
    for (const char* outcome : {"cancelled", "failed"}) {
        SCOPED_TRACE(outcome);
        const std::string name = std::string("pack-9-") + outcome;
        const fs::path data = NewData(name);
        const State before = Read(data);
        const Outcome r = Play(data, name,
                               std::string(R"({"products": {"9": ")") + outcome +
                                   R"("}, "results": [{"at": 9.5, "code": 2001, "msg": "18,GPA.LATER"}]})",
                               FromHome({{430, kHomeShop}, {470, kStarterCard}}));
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay(9)"), 1) << r.log;
        EXPECT_EQ(r.Count("----->deliver product 9 "), 0);
        ExpectGranted(18, before, r, {});
    }
}

// Two taps 4 frames apart on a buy button of each kind: the second finds the first purchase
// waiting for its answer and sends nothing, so the product is asked for and granted once.
TEST_F(PurchaseRunTest, ADoubleTapOnAnyBuyButtonSendsOneRequest) {
    struct Case {
        const char* name;
        int product;
        std::vector<Tap> before;  // taps that bring the button up
        Point button;
        int at;             // frame of the first tap
        bool sale = false;  // the value pack's day is running
    };
    const Case cases[] = {
        {"coin-row", 6, {{400, kOfferClose}, {430, kHomeShop}, {470, kCoinsTab}}, kCoinRows[5], 500},
        {"super-aim-card", 7, {{400, kOfferClose}, {430, kHomeShop}}, kSuperAimCard, 470},
        {"gift-pack", 9, {{400, kOfferClose}, {430, kHomeShop}}, kStarterCard, 470},
        {"subscription", 15, {}, kMonth, 400},
        {"promotion", 8, {{400, kOfferClose}, {430, kHomeShop}}, kPromotionBuy, 520, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("double-") + c.name;
        const fs::path data = NewData(name);
        std::string platform = Delivered(std::to_string(c.product));
        if (c.sale) {
            json prefs = json::parse(ReadText(data / "prefs.json"));
            prefs["ints"]["IsFirstOpenShopPanel"] = 0;
            std::ofstream(data / "prefs.json") << prefs.dump(1);
            platform = R"({"network_time": 1714640400000, "products": {")" + std::to_string(c.product) +
                       R"(": "delivered"}})";
        }
        const State before = Read(data);
        std::vector<Tap> taps = c.before;
        taps.push_back({c.at, c.button});
        taps.push_back({c.at + 4, c.button});
        const Outcome r = Play(data, name, platform, taps);
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.Count("activity pay("), 1) << r.log;
        EXPECT_EQ(r.Count("activity pay(" + std::to_string(c.product) + ")"), 1);
        ExpectGranted(
            c.product, before, r,
            c.product == 9 ? std::vector<std::string>{"IsBuyNewPlayerGift"} : std::vector<std::string>{});
    }
}

}  // namespace

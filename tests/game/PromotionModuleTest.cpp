// The promotions module over the shipped promotion table: the one-day sale from the first
// opening, the new-player gift's countdown, the wait for the table, and the pop-up rule.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "game/data/DataRecord.h"
#include "game/data/MM.h"
#include "game/store/MPromotionModule.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;
using Event = std::pair<bool, std::string>;

// The first-open time is kept as text holding milliseconds since the epoch; this makes it from a
// time point.
std::string Ms(engine::WallClock::TimePoint t) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

// Runs the promotions module inside the data entry and records the events of the sale and of the
// gift in separate lists. Tests change the clock or the stored data, step frames through NextSale
// or NextGift, and look at the last event raised.
class PromotionModuleTest : public DataFixture {
  protected:
    void SetUp() override {
        // The hook has to be in place before the base setup, which starts the entry that asks it
        // for modules.
        DataEntry::addMoreModules = [] {
            return std::vector<std::shared_ptr<VModule>>{std::make_shared<MPromotionModule>()};
        };
        DataFixture::SetUp();
        module_ = MM::MPromotionModule();
        ASSERT_TRUE(module_);
    }
    void TearDown() override {
        DataFixture::TearDown();
        // The hook and the collected flag are static and outlive the fixture, so without this
        // reset they would carry over into the next test.
        DataEntry::addMoreModules = nullptr;
        MNewPlayerGiftPromotion::IsColloctNewPlayerGift = false;
    }
    void LoadPromotions() {
        LoadTable("PromotionSheetData", testsupport::ReadSourceFile("assets/tables/PromotionSheetData.csv"));
    }
    // Handlers are added after InitModule, so events raised during it are not recorded. A failing
    // ASSERT leaves only this helper, not the calling test.
    void Init() {
        LoadPromotions();
        module_->InitModule();
        ASSERT_TRUE(module_->isInited());
        module_->onShowLimitProm.Add([this](bool on, std::string t) { sale_.emplace_back(on, t); });
        module_->onNewPlayerGiftProm.Add([this](bool on, std::string t) { gift_.emplace_back(on, t); });
    }
    // Runs frames until the sale has raised an event; the last one.
    Event NextSale(int limit = 60) {
        // Old events are dropped first, so the result belongs to the frames run here. A limit of 1
        // demands an event in the very next frame; if none comes, the "(none)" marker is returned.
        sale_.clear();
        for (int i = 0; i < limit && sale_.empty(); ++i) Frame();
        return sale_.empty() ? Event{false, "(none)"} : sale_.back();
    }
    Event NextGift() {
        gift_.clear();
        Frame();
        return gift_.empty() ? Event{false, "(none)"} : gift_.back();
    }

    std::shared_ptr<MPromotionModule> module_;
    std::vector<Event> sale_, gift_;
};

TEST(PromotionTime, CountdownDropsWholeDaysAndStopsAtZero) {
    const auto t0 = engine::WallClock::TimePoint{} + std::chrono::hours(1000);
    const std::pair<std::chrono::seconds, const char*> cases[] = {
        {std::chrono::seconds(86399), "23:59:59"},
        {std::chrono::seconds(3723), "01:02:03"},
        {std::chrono::seconds(86400 + 61), "00:01:01"},
        {std::chrono::seconds(0), "00:00:00"},
        {std::chrono::seconds(-5), "00:00:00"}};
    // 86461 s is one day and 61 s; the day is dropped and 00:01:01 remains. A time already past
    // gives zeros, not a negative text.
    for (const auto& [left, text] : cases) EXPECT_EQ(MPromotionTime::Countdown(t0 + left, t0), text) << text;
}

TEST_F(PromotionModuleTest, SaleRunsOneDayFromTheFirstOpening) {
    DataRecord::FirstOpenTime(Ms(engine::WallClock::Now()));  // 10:00
    Init();
    EXPECT_TRUE(module_->isShowingLimit());
    const Event running = NextSale();
    EXPECT_TRUE(running.first);
    // Compared without the seconds, since the frames already run have taken a little off the 24
    // hours.
    EXPECT_EQ(running.second.substr(0, 5), "23:59");
    // 10:00 the next day: over, every frame.
    engine::WallClock::SetStart(LocalTime("2024-05-02 10:00:00"));
    EXPECT_EQ(NextSale(1), (Event{false, "00:00:00"}));
    EXPECT_EQ(NextSale(1), (Event{false, "00:00:00"}));
}

TEST_F(PromotionModuleTest, BoughtValuePackEndsTheSaleFromTheNextFrame) {
    DataRecord::FirstOpenTime(Ms(engine::WallClock::Now()));
    Init();
    EXPECT_TRUE(NextSale().first);
    DataRecord::IsBuyValueGfit(1);
    EXPECT_EQ(NextSale(1), (Event{false, "00:00:00"}));
    EXPECT_TRUE(module_->isShowingLimit());  // decided at start
}

TEST_F(PromotionModuleTest, NoFirstOpenTimeReportsOverUntilOneArrives) {
    Init();
    EXPECT_EQ(NextSale(1), (Event{false, "00:00:00"}));
    DataRecord::FirstOpenTime(Ms(engine::WallClock::Now() - std::chrono::hours(1)));
    const Event later = NextSale();
    EXPECT_TRUE(later.first);
    // Opened an hour ago leaves 23 hours, and the frames since then bring the text to 22:59.
    EXPECT_EQ(later.second.substr(0, 2), "22");
}

TEST_F(PromotionModuleTest, GiftCountsDownThenIsDueThenGoesAway) {
    archive()->preNewPlayerGiftTime(LocalTime("2024-05-02 00:00:00"));
    Init();
    EXPECT_TRUE(module_->isShowingNewPlayerGift());
    const Event counting = NextGift();
    EXPECT_TRUE(counting.first);
    // From 10:00 to midnight is 14 hours, less the frames already run.
    EXPECT_EQ(counting.second.substr(0, 5), "13:59");
    // One second past the end: the gift is due, reported as false with zeros until it is
    // collected.
    engine::WallClock::SetStart(LocalTime("2024-05-02 00:00:01"));
    EXPECT_EQ(NextGift(), (Event{false, "00:00:00"}));
    MNewPlayerGiftPromotion::IsColloctNewPlayerGift = true;
    EXPECT_EQ(NextGift(), (Event{false, "destroy"}));
    EXPECT_EQ(NextGift(), (Event{false, "destroy"}));
    // No gift time at all: nothing is reported.
    module_->SetNewPlayerEndTime(MPromotionTime::MinDate());
    // Cleared as well, so that the silence checked next comes from the absent end time alone.
    MNewPlayerGiftPromotion::IsColloctNewPlayerGift = false;
    EXPECT_EQ(NextGift(), (Event{false, "(none)"}));
}

TEST_F(PromotionModuleTest, CollectedGiftIsNotOfferedAfterARestart) {
    // Set in the archive, not in the static flag, because the archive is what survives a restart.
    archive()->IsColloctNewPlayerGift(true);
    Init();
    EXPECT_FALSE(module_->isShowingNewPlayerGift());
    EXPECT_EQ(NextGift(), (Event{false, "destroy"}));
}

TEST_F(PromotionModuleTest, WaitsForTheTableAndInitialisesOnce) {
    module_->InitModule();
    EXPECT_FALSE(module_->isInited());
    EXPECT_FALSE(module_->isShowingLimit());
    module_->InitModule();  // pending: only logs
    LoadPromotions();
    Frames(60);  // 1 s: the 3 s retry has not come yet
    EXPECT_FALSE(module_->isInited());
    // 60 + 150 frames make 3.5 s, just past the retry at 3 s.
    Frames(150);
    EXPECT_TRUE(module_->isInited());
    module_->InitModule();
    EXPECT_TRUE(module_->isInited());
}

TEST_F(PromotionModuleTest, PopUpRuleReportsNoPanelWhenNoneIsShown) {
    // Not initialised, too many packs, too many pop-ups today, a 4.99 pack bought: no.
    EXPECT_FALSE(module_->ShowOverPromotion());
    Init();
    struct Case {
        int packs, popups, pack499;
    };
    // The first three cases each raise a single value and leave the others at 0, so one condition
    // is tried at a time.
    for (const Case& c :
         {Case{3, 0, 0}, Case{0, 5, 0}, Case{0, 0, 1}, Case{0, 0, 0}, Case{1, 0, 0}, Case{9, 0, 0}}) {
        archive()->MBuyNewPlayerGiftTimes(c.packs);
        archive()->MPopupNewGiftTime(c.popups);
        archive()->MPlayBuyPack_499(c.pack499);
        // The sale has no panel of its own to show, so nothing is ever reported shown.
        EXPECT_FALSE(module_->ShowOverPromotion()) << c.packs << " " << c.popups << " " << c.pack499;
    }
}

}  // namespace

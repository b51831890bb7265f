/*
 * Puts PlayerBaseData through simulated process starts and checks the per-day arrays, running
 * totals and preference keys it leaves behind. A start destroys the old component, which writes
 * out its pending play time, and then builds a new one that loads the same stored records. The
 * wall clock has to be set before a launch, because the distance in days to the last start is
 * worked out in the start step. After that, cases step frames of chosen lengths to move play time
 * forward. Records outlive the component within a test, so one launch can see the days of the one
 * before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/data/DataRecord.h"
#include "game/data/PlayerBaseData.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

class PlayerCountersTest : public DataFixture {
  protected:
    engine::Ref<PlayerBaseData> counters;

    // The component goes before the base fixture is torn down, since its destruction still writes
    // play time to the records.
    void TearDown() override {
        Quit();
        DataFixture::TearDown();
    }
    // A new process start: made directly, since the singleton's once-destroyed mark lasts the
    // test binary's whole run.
    PlayerBaseData* Launch() {
        // The old component must be gone before the new one exists, so that what it writes on its
        // way out is already stored when the new one loads.
        Quit();
        auto go = engine::GameObject::Create("player counters");
        counters = engine::Ref<PlayerBaseData>(go->AddComponent<PlayerBaseData>());
        Frame();  // start step; the first frame also fetches the archive
        return counters.get();
    }
    // Destroys the object immediately, so a test can read the written records on its next line.
    // With no live component it does nothing, which allows the call before a first launch and
    // again in TearDown after a test has quit by itself.
    void Quit() {
        if (PlayerBaseData* c = counters.get()) engine::World::DestroyImmediate(c->gameObject());
        counters.reset();
    }
    void LaunchOn(const std::string& when) {
        engine::WallClock::SetStart(LocalTime(when));
        Launch();
    }
};

TEST_F(PlayerCountersTest, FirstStartThenSameDayThenThreeDaysLater) {
    LogCapture log;
    LaunchOn("2024-05-01 09:00:00");
    EXPECT_TRUE(log.Contains(LogLevel::Info, " First Login Game."));
    EXPECT_TRUE(counters->arraysLoaded());
    EXPECT_EQ(counters->GetLoginDaysInDisk(), std::vector<int>{1});
    EXPECT_EQ(counters->GetPlayTimeEveryDay(), std::vector<float>{0.f});
    EXPECT_EQ(counters->GetVideoTimeEveryDay(), std::vector<int>{0});
    EXPECT_EQ(counters->AddWatchVideoAdCount(2), 2);

    log.Clear();
    LaunchOn("2024-05-01 23:30:00");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "同一天登录"));
    EXPECT_EQ(counters->GetLoginDaysInDisk(), std::vector<int>{1});
    // 2 from the morning start plus 1 now.
    EXPECT_EQ(counters->AddWatchVideoAdCount(1), 3);  // today's entry was loaded

    log.Clear();
    LaunchOn("2024-05-04 00:10:00");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "timeSpan : days = 3"));
    // Calendar dates count, not 24-hour spans: from 23:30 on the 1st to 00:10 on the 4th is barely
    // over two days, yet three entries are added, a 0 for each missed day and a 1 for today.
    EXPECT_EQ(counters->GetLoginDaysInDisk(), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(counters->GetVideoTimeEveryDay(), (std::vector<int>{3, 0, 0, 0}));
    EXPECT_EQ(counters->GetPlayTimeEveryDay().size(), 4u);
    // Today's entry starts at 0, so the result is 1 and not 4; the sum over the days is 3 + 1 = 4.
    EXPECT_EQ(counters->AddWatchVideoAdCount(1), 1);
    EXPECT_EQ(counters->GetVideoTimeEveryDay(), (std::vector<int>{3, 0, 0, 1}));
    EXPECT_EQ(counters->GetVideoTimeSUM(), 4);
}

// A last start that lies in the future gives no usable day distance. The arrays then stay
// unloaded, and adding to a day reports 0 instead of a count.
TEST_F(PlayerCountersTest, ClockSetBackLeavesTheDaysUnloaded) {
    LaunchOn("2024-05-03 09:00:00");
    LogCapture log;
    LaunchOn("2024-05-02 09:00:00");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "data error"));
    EXPECT_FALSE(counters->arraysLoaded());
    EXPECT_EQ(counters->AddWatchVideoAdCount(1), 0);
    EXPECT_EQ(counters->GetVideoTimeSUM(), 0);
    // The minute event still comes.
    int minutes = 0;
    counters->onPlayOneMinute.Add([&](float) { ++minutes; });
    Frames(61, 1.f);
    EXPECT_EQ(minutes, 1);
}

TEST_F(PlayerCountersTest, UnreadableLastStartCountsAsYesterday) {
    LaunchOn("2024-05-01 09:00:00");
    // Written after the first launch, so that the next start finds text it cannot parse as a date.
    // Both starts fall on the same day, yet a second entry is appended.
    PlayerPrefs::SetString(PlayerBaseData::LastLoginDaysTimeKey, "Mittwoch, 1. Mai");
    LaunchOn("2024-05-01 10:00:00");
    EXPECT_EQ(counters->GetLoginDaysInDisk(), (std::vector<int>{1, 1}));
}

TEST_F(PlayerCountersTest, MinutesOfUnscaledPlayAddToTheTotals) {
    Launch();  // its first frame fetched the archive
    std::vector<float> minutes, totals;
    counters->onPlayOneMinute.Add([&](float m) { minutes.push_back(m); });
    counters->onCalAllPlayTime.Add([&](float t) { totals.push_back(t); });
    // Only the difference is checked, so the test does not depend on what the archive already
    // holds.
    const float before = archive()->DayPlayTime();
    engine::Time::setTimeScale(0);  // a paused game still counts play time
    Frames(36, 2.5f);               // 90 s
    // Restored before the assertions, because a failing ASSERT leaves the test and would keep the
    // global time scale at 0.
    engine::Time::setTimeScale(1);
    ASSERT_EQ(minutes, std::vector<float>{1.f});
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_FLOAT_EQ(archive()->DayPlayTime(), before + 60.f);
    EXPECT_FLOAT_EQ(totals[0], before + 60.f);
    EXPECT_FLOAT_EQ(counters->GetPlayTimeEveryDay().back(), 60.f);

    // The part below a minute reaches today's entry when the object goes.
    Quit();
    // Read from the stored record, as the component no longer exists: 60 s already booked plus the
    // 30 s still pending.
    EXPECT_FLOAT_EQ(DataRecord::GetFloatArray(PlayerBaseData::PlayTimeEveryDayKey).back(), 90.f);
}

TEST_F(PlayerCountersTest, AFrameOverTheMinuteCountsWhole) {
    Launch();
    Frames(7, 8.f);  // 56 s
    Frame(7.f);      // 63 s: one minute of 63 s
    // The whole 63 s are booked at once, rather than 60 with 3 carried into the next minute.
    EXPECT_FLOAT_EQ(counters->GetPlayTimeEveryDay().back(), 63.f);
}

TEST_F(PlayerCountersTest, PauseSkipsThreeFrames) {
    Launch();
    int minutes = 0;
    counters->onPlayOneMinute.Add([&](float) { ++minutes; });
    counters->OnApplicationPause(true);
    counters->OnApplicationPause(false);
    // Counted, these frames would make 90 s and raise the event; the two after them supply the 60
    // s it needs.
    Frames(3, 30.f);  // skipped
    EXPECT_EQ(minutes, 0);
    Frames(2, 30.f);
    EXPECT_EQ(minutes, 1);
}

TEST_F(PlayerCountersTest, VersionsAreListedOnce) {
    // Stands for a player who ran an earlier version: the first launch appends the running
    // version, the second finds it listed and leaves the list alone.
    DataRecord::SetStringArray(PlayerBaseData::VersonExperienceKey, {"0.9.0"});
    Launch();
    const std::vector<std::string> expected{"0.9.0", engine::Application::version()};
    EXPECT_EQ(DataRecord::GetStringArray(PlayerBaseData::VersonExperienceKey), expected);
    Launch();
    EXPECT_EQ(DataRecord::GetStringArray(PlayerBaseData::VersonExperienceKey), expected);
}

TEST_F(PlayerCountersTest, CountersLiveUnderTheirKeys) {
    Launch();
    using Add = int (PlayerBaseData::*)(int);
    using Get = int (PlayerBaseData::*)() const;
    // Ties a preference key to the adder and getter that must work on it, as member pointers, so
    // that a single loop can check them alike.
    struct Case {
        const char* key;
        Add add;
        Get get;
    };
    const Case cases[] = {
        {"TOLVClickVideoAdTime", &PlayerBaseData::AddClickVideoCount, &PlayerBaseData::GetClickVideoAdTime},
        {"TOLVViewEndISAdTime", &PlayerBaseData::AddViewEndIntertitialADCount,
         &PlayerBaseData::GetViewEndISAdTime},
        {"TOLVClickISAdTime", &PlayerBaseData::AddClickIntertitialADCount, &PlayerBaseData::GetClickISAdTime},
        {"TOLVPlayerCostUSDMoney", &PlayerBaseData::AddPlayerCostUSDMoney,
         &PlayerBaseData::GetPlayerCostUSDMoney},
        {"TOLVPlayerCostUSDCount", &PlayerBaseData::AddPlayerCostUSDCount,
         &PlayerBaseData::GetPlayerCostUSDCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(((*counters).*c.get)(), 0);
        EXPECT_EQ(((*counters).*c.add)(2), 2);
        EXPECT_EQ(((*counters).*c.add)(3), 5);
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 5);
    }
    // A process killed now keeps them: reopening drops whatever was not written.
    PlayerPrefs::Open(dataDir / "prefs.json");
    for (const Case& c : cases) EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 5) << c.key;
    // Stays 0 although the interstitial view and click counters hold 5 by now; they do not feed
    // this sum.
    EXPECT_EQ(counters->GetISAdTimeSUM(), 0);
    for (const char* key : {"TOLVLogindaysInDisk", "TOLVPlayTimeEveryDay", "TOLVVideoTimeEveryDay",
                            "TOLVLastLoginDaysTime", "TOLVVersonExperience"})
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
}

}  // namespace

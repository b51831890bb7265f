// Attribution milestones of watched videos and play time: each token goes until the service has
// accepted it once, across relaunches, and nothing is sent while the table cannot be read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridges/AdjustRecord.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/data/PlayerBaseData.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using Tokens = std::vector<std::string>;

// Type 7 in table order 5, 1, 10; one row of each other type; two play-time rows.
constexpr const char* kTable =
    "key,type,data,ids,id_ios\n"
    "701,7,5,v5,i\n702,7,1,v1,i\n703,7,10,v10,i\n"
    "1101,11,5,e5,i\n1201,12,3,c3,i\n1301,13,2,s2,i\n1401,14,100,m100,i\n"
    "20001,3,5,t5,i\n20002,3,10,t10,i\n";

class AttributionTest : public gametest::DataFixture {
  protected:
    void SetUp() override {
        DataFixture::SetUp();
        auto go = engine::GameObject::Create("player counters");
        counters = engine::Ref<PlayerBaseData>(go->AddComponent<PlayerBaseData>());
        Frame();
    }
    void TearDown() override {
        record.reset();
        if (PlayerBaseData* c = counters.get()) engine::World::DestroyImmediate(c->gameObject());
        DataFixture::TearDown();
    }
    // A fresh start of the recorder, as a relaunch makes it.
    AdjustRecord& Launch() {
        record = std::make_unique<AdjustRecord>();
        record->UseCounters(counters.get());
        record->Init();
        return *record;
    }
    void WatchVideos(int n) {
        for (int i = 0; i < n; ++i) record->FinishedVideoAd();
    }
    // The old host goes first, so its scope does not uninstall the new one.
    void UseHost(const char* script) {
        platform.reset();
        platform = std::make_unique<testsupport::ScriptedHostScope>(script);
    }
    // Tokens the service was asked to track since the journal was last cleared.
    Tokens Tracked() { return platform->FirstArgs("attribution", "trackEvent"); }

    std::unique_ptr<testsupport::ScriptedHostScope> platform =
        std::make_unique<testsupport::ScriptedHostScope>(testsupport::kAttributionScript);
    engine::Ref<PlayerBaseData> counters;
    std::unique_ptr<AdjustRecord> record;
};

TEST_F(AttributionTest, VideoThresholdsAreSortedAndSentOnceAcrossRelaunches) {
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    ASSERT_TRUE(record->ADJTMgr());
    EXPECT_EQ(record->ADJTMgr()->WatchVideoTime().Nums(), (std::vector<int>{1, 5, 10}));

    WatchVideos(5);
    EXPECT_EQ(Tracked(), (Tokens{"v1", "v5"}));
    EXPECT_EQ(record->sent().WatchVideoTimes, (Tokens{"v1", "v5"}));

    // More videos below the next threshold send nothing new.
    platform->host().ClearJournal();
    WatchVideos(2);
    EXPECT_EQ(Tracked(), Tokens{});

    // The saved record survives a relaunch: nothing goes twice, the next threshold still does.
    Launch();
    EXPECT_EQ(record->sent().WatchVideoTimes, (Tokens{"v1", "v5"}));
    WatchVideos(3);
    EXPECT_EQ(Tracked(), Tokens{"v10"});
    const auto saved = AdjustSendedIDToJson::FromJson(engine::PlayerPrefs::GetString(AdjustRecord::SENT_KEY));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->WatchVideoTimes, (Tokens{"v1", "v5", "v10"}));
}

TEST_F(AttributionTest, RefusedTokenIsNotRecordedAndGoesAtTheNextCheck) {
    UseHost(R"({"attribution": {"refuse": ["v5"]}})");
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    WatchVideos(5);
    EXPECT_EQ(Tracked(), (Tokens{"v1", "v5"}));
    EXPECT_EQ(record->sent().WatchVideoTimes, Tokens{"v1"});

    // The service takes it now: the next check sends only the refused token.
    UseHost(testsupport::kAttributionScript);
    WatchVideos(1);
    EXPECT_EQ(Tracked(), Tokens{"v5"});
    EXPECT_EQ(record->sent().WatchVideoTimes, (Tokens{"v1", "v5"}));
}

TEST_F(AttributionTest, ClickCountersCheckTheirOwnLists) {
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    for (int i = 0; i < 3; ++i) record->ClickVideoAd();
    for (int i = 0; i < 2; ++i) record->ClickInterstitialAd();
    EXPECT_EQ(Tracked(), (Tokens{"c3", "s2"}));
    EXPECT_EQ(record->sent().ClickVideoTimes, Tokens{"c3"});
    EXPECT_EQ(record->sent().ClickISAdTime, Tokens{"s2"});
    EXPECT_EQ(counters->GetClickVideoAdTime(), 3);
    EXPECT_EQ(counters->GetClickISAdTime(), 2);
}

TEST_F(AttributionTest, WithoutATypeInitRetriesEveryTenSecondsAndCountersStillRise) {
    // No type-11 row.
    LoadTable("AdjustidsSheetData",
              "key,type,data,ids,id_ios\n701,7,1,v1,i\n1201,12,3,c3,i\n1301,13,2,s2,i\n1401,14,100,m100,i\n");
    LogCapture log;
    Launch();
    EXPECT_FALSE(record->ADJTMgr());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "数据表没加载成功，初始化失败."));

    WatchVideos(2);
    EXPECT_EQ(counters->GetVideoTimeSUM(), 2);

    log.Clear();
    Frames(25, 1.f);  // 25 s of game time: two retries
    int failures = 0;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Warning && line.text.find("初始化失败") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(Tracked(), Tokens{});
    EXPECT_FALSE(record->ADJTMgr());
}

TEST_F(AttributionTest, PlayTimeSendsAtMostOneMilestonePerEventAndStopsAfterTwelve) {
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    struct Case {
        const char* name;
        int counterBefore;
        float seconds;
        Tokens tracked;
        int counterAfter;
    };
    const Case cases[] = {
        {"below the first row", 1, 4 * 60.f, {}, 1},
        {"past both rows: only the first goes", 1, 11 * 60.f, {"t5"}, 2},
        {"the next event sends the next one", 2, 11 * 60.f, {"t10"}, 3},
        {"row missing", 3, 600 * 60.f, {}, 3},
        {"past twelve", 13, 600 * 60.f, {}, 13},
        {"zero", 0, 600 * 60.f, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive()->MPlaytimeTimes(c.counterBefore);
        platform->host().ClearJournal();
        counters->onCalAllPlayTime(c.seconds);
        EXPECT_EQ(Tracked(), c.tracked);
        EXPECT_EQ(archive()->MPlaytimeTimes(), c.counterAfter);
    }

    // A refused play-time milestone keeps the counter and goes again at the next minute.
    UseHost(R"({"attribution": {"refuse": ["t5"]}})");
    archive()->MPlaytimeTimes(1);
    counters->onCalAllPlayTime(6 * 60.f);
    EXPECT_EQ(archive()->MPlaytimeTimes(), 1);
    UseHost(testsupport::kAttributionScript);
    counters->onCalAllPlayTime(7 * 60.f);
    EXPECT_EQ(Tracked(), Tokens{"t5"});
    EXPECT_EQ(archive()->MPlaytimeTimes(), 2);
}

TEST_F(AttributionTest, NoActivityRefusesEveryToken) {
    platform.reset();
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    WatchVideos(5);
    EXPECT_EQ(record->sent().WatchVideoTimes, Tokens{});
    EXPECT_FALSE(AdjustRecord::TrackEvent("v1"));
}

// Without the SDK nothing is sent: the play-time line comes only with a send, and the missing
// SDK is said once, not at every game minute of a long run.
TEST_F(AttributionTest, WithoutTheSdkTheLogSaysSoOnceAndClaimsNoSend) {
    platform.reset();
    AdjustRecord::ForgetMissingSdkNote();
    LoadTable("AdjustidsSheetData", kTable);
    Launch();
    archive()->MPlaytimeTimes(1);
    LogCapture log;
    for (int minute = 1; minute <= 30; ++minute) counters->onCalAllPlayTime(minute * 60.f);
    EXPECT_EQ(archive()->MPlaytimeTimes(), 1);
    EXPECT_FALSE(log.Contains("发送完成游戏时长统计"));
    int notes = 0;
    for (const auto& line : log.Lines()) notes += line.text == "归因SDK不存在,归因事件不会发送" ? 1 : 0;
    EXPECT_EQ(notes, 1);

    // With the SDK back the milestone goes, and the line says it went.
    UseHost(testsupport::kAttributionScript);
    counters->onCalAllPlayTime(31 * 60.f);
    EXPECT_EQ(Tracked(), Tokens{"t5"});
    EXPECT_TRUE(log.Contains(LogLevel::Info, "发送完成游戏时长统计：t5"));
    AdjustRecord::ForgetMissingSdkNote();
}

}  // namespace

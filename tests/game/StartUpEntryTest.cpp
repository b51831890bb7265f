// The game entry's start hook in process: engine settings, the physics layer pairs and the
// open-time save check, on a data folder of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "bridges/AdjustRecord.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Time.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MEntry.h"
#include "game/play/MyDefine.h"
#include "tests/framework/PoolTestSource.h"
#include "tests/game/ArchiveFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

// MEntry runs here without the rest of the game: StartEntry puts it on a fresh object and runs its
// start, and the tests then read the engine settings, the check's result or the archive. The two
// fixtures derived from this one first write a config.ini, then call the entry's ad and reward
// callbacks directly. The current entry, the world and the physics settings outlive a single
// start, so a test that starts repeatedly destroys the entry, resets the world and drops its
// pointer before the next round.
class StartUpEntryTest : public gametest::DataDirTest {
  protected:
    void TearDown() override {
        // The entry may be null, or no longer the current instance, when a test has already
        // destroyed it; only a live current one is destroyed here.
        if (entry_ && framework::VEntry::instance() == entry_) entry_->VDestroy();
        // Layer pairs are static settings, so those a start has written would otherwise carry over
        // into the next test.
        engine::Physics2D::ResetSettings();
        engine::Physics::ResetSettings();
        DataDirTest::TearDown();
    }
    void StartEntry() {
        auto go = engine::GameObject::Create("entry");
        entry_ = go->AddComponent<MEntry>();
        // No frame loop runs here, so the start is triggered by hand and its results can be read
        // once this returns.
        engine::World::Get().RunStarts();
    }
    // Not owned. Loops null it after a world reset so that TearDown does not touch a component of
    // the old world.
    MEntry* entry_ = nullptr;
};

TEST_F(StartUpEntryTest, FrameRateFollowsVerticalSync) {
    struct Case {
        int vSync;
        int expectedRate;
    };
    for (const Case c : {Case{0, 60}, Case{1, 30}}) {
        SCOPED_TRACE(c.vSync);
        engine::Time::Reset();
        // Set to 30 beforehand so that the 60 expected without vertical sync can only come from
        // the start; with sync on, 30 must still be there.
        engine::Time::setTargetFrameRate(30);
        engine::Time::setVSyncCount(c.vSync);
        // Switched on first, otherwise the check below could pass without the start doing
        // anything.
        engine::Input::setMultiTouchEnabled(true);
        StartEntry();
        EXPECT_EQ(engine::Time::targetFrameRate(), c.expectedRate);
        EXPECT_FALSE(engine::Input::multiTouchEnabled());
        entry_->VDestroy();
        engine::World::Reset();
        entry_ = nullptr;
    }
}

TEST_F(StartUpEntryTest, OnlyThePlayLayerPairsCollide) {
    StartEntry();
    using L = MyDefine;
    struct Pair {
        int a, b;
        bool collide;
    };
    const Pair pairs[] = {
        {L::LayerBall, L::LayerBlock, true},
        {L::LayerBall, L::LayerWall, true},
        {L::LayerBall, L::LayerFailCheck, true},
        {L::LayerBall, L::LayerBallProp, true},
        {L::LayerBall, L::LayerDownWall, false},
        {L::LayerBallRebound, L::LayerDownWall, true},
        {L::LayerBallRebound, L::LayerFailCheck, false},
        {L::LayerBallPre, L::LayerFailCheck, true},
        {L::LayerBallProp, L::LayerFailCheck, true},
        {L::LayerBlock, L::LayerFailCheck, true},
        {L::LayerBall, L::LayerBall, false},
        {L::LayerDefault, L::LayerDefault, false},
        {L::LayerUI, L::LayerBall, false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + "-" + std::to_string(p.b));
        EXPECT_EQ(!engine::Physics2D::GetIgnoreLayerCollision(p.a, p.b), p.collide);
        // The same pair in reverse order, since callers may name the layers either way round.
        EXPECT_EQ(!engine::Physics2D::GetIgnoreLayerCollision(p.b, p.a), p.collide);
    }
    int on = 0;
    // Starting b at a counts each unordered pair once and includes a layer against itself.
    for (int a = 0; a < engine::Physics2D::kLayerCount; ++a)
        for (int b = a; b < engine::Physics2D::kLayerCount; ++b) {
            on += engine::Physics2D::GetIgnoreLayerCollision(a, b) ? 0 : 1;
            EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(a, b)) << a << "-" << b;
        }
    // The table names eight colliding pairs, so three more are on that it does not list. Switching
    // a further pair on or off changes this total even if every row still passes.
    EXPECT_EQ(on, 11);
}

TEST_F(StartUpEntryTest, RestartFlagChoosesTheCheckAndIsCleared) {
    struct Case {
        bool restart;
        int lowest, highest;  // the range of the check's codes on an empty data folder
    };
    // The open check finds nothing to report; the check after a cloud copy misses the copy.
    for (const Case c : {Case{false, 0, 0}, Case{true, 11, 13}}) {
        SCOPED_TRACE(c.restart);
        // Set before the start, which reads the flag and clears it, so a later start in the same
        // process makes the ordinary check again.
        MEntry::IsRestart = c.restart;
        StartEntry();
        EXPECT_FALSE(MEntry::IsRestart);
        EXPECT_GE(entry_->ZV3CheckResult(), c.lowest);
        EXPECT_LE(entry_->ZV3CheckResult(), c.highest);
        entry_->VDestroy();
        engine::World::Reset();
        entry_ = nullptr;
    }
}

// Interstitial closes counted for the attribution milestones, on the real table rows.
class InterstitialCountTest : public StartUpEntryTest {
  protected:
    void SetUp() override {
        StartUpEntryTest::SetUp();
        scope_ = std::make_unique<FakeSourceScope>();
        // A packaged configuration that keeps the content server out of the start.
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(dir_.string());
        // Written before StartEntry so that the start already finds the setting.
        std::ofstream(dir_ / "config.ini") << "UPDATE_MODE = off\n";
        StartEntry();
        auto pool = framework::VPoolModule::Find<framework::VSheetDataPool>();
        ASSERT_TRUE(pool);
        const std::string path = "bundle_resources/assets/tables/adjustidssheetdata.csv";
        // The request goes in first; the answer below uses the same path to reach it.
        pool->GetAsset(path, nullptr);
        auto frame = [] {
            engine::Time::BeginFrame(1.f / 60.f);
            engine::World::Get().RunUpdate();
        };
        // Answered as the load module would, with a table of the real row keys.
        pool->OnAssetLoadBack(path, std::make_shared<engine::TextAsset>(
                                        "key,type,data,ids,id_ios\n161,1,5,t5,i5\n162,1,10,t10,i10\n"
                                        "163,1,20,t20,i20\n164,1,30,t30,i30\n"));
        for (int i = 0; i < 3; ++i) frame();
        archive_ = framework::V::ArchiveModule<MArchiveModule>();
        ASSERT_TRUE(archive_);
        // Drops what the start itself sent, so Tracked sees only the calls a test causes.
        platform_.host().ClearJournal();
        now_ = engine::WallClock::Now();
    }
    void TearDown() override {
        // The entry goes first, while the fake source and the package path it was started with are
        // still in place.
        StartUpEntryTest::TearDown();
        scope_.reset();
        engine::Application::setPackagePath(savedPackage_);
    }
    // A click, then the close `seconds` later.
    void WatchFor(int seconds) {
        entry_->OnClickInitializeAdCallBack("interstitial", "onAdClicked");
        Close(seconds);
    }
    void Close(int seconds) {
        // Time adds up over calls and the wall clock is moved to it, so nothing really waits.
        now_ += std::chrono::seconds(seconds);
        engine::WallClock::SetStart(now_);
        entry_->OnCloseInitializeAdCallBack("interstitial", "onAdClosed");
    }

    // These are the values of the ids column, such as t5, not those of id_ios.
    std::vector<std::string> Tracked() {
        return platform_.FirstArgs("attribution", "trackEvent");
    }

    testsupport::ScriptedHostScope platform_{testsupport::kAttributionScript};
    std::unique_ptr<FakeSourceScope> scope_;
    std::string savedPackage_;
    std::shared_ptr<MArchiveModule> archive_;
    engine::WallClock::TimePoint now_;
};

TEST_F(InterstitialCountTest, LongEnoughClosesCountAndSendTheMilestones) {
    WatchFor(10);
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 0);  // too short to count
    // The close comes 10 + 75 = 85 s after the click; the short close before it did not use the
    // click up.
    Close(75);                                         // measured from the same click: now long enough
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 1);
    // One close is already counted, so thirty more reach 31. Fifteen seconds is enough for each.
    for (int n = 2; n <= 31; ++n) WatchFor(15);
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 31);
    // Each id is sent once, when the count reaches its row's data value: 5, 10, 20 and 30.
    EXPECT_EQ(Tracked(), (std::vector<std::string>{"t5", "t10", "t20", "t30"}));
    WatchFor(60);
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 31);  // no more counting after the 31st
}

TEST_F(InterstitialCountTest, ACountedCloseUsesUpItsClick) {
    // Stops one short of the first milestone, so a single wrongly counted close would show.
    for (int n = 1; n <= 4; ++n) WatchFor(20);
    ASSERT_EQ(archive_->WatchInitializeAdTimes(), 4);
    // Closes without a click of their own must not reach the fifth milestone.
    Close(20);
    // Now 60 s after the last click, which would be long enough if that click were still
    // remembered.
    Close(20);
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 4);
    EXPECT_TRUE(Tracked().empty());
    WatchFor(20);
    EXPECT_EQ(archive_->WatchInitializeAdTimes(), 5);
    EXPECT_EQ(Tracked(), (std::vector<std::string>{"t5"}));
}

// Coin rewards of the offer wall arrive from the platform side and must not be trusted blindly.
class OfferWallRewardTest : public StartUpEntryTest {
  protected:
    void SetUp() override {
        StartUpEntryTest::SetUp();
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(dir_.string());
        // The limit has to be in place before the start; the cases below are built around 500.
        std::ofstream(dir_ / "config.ini") << "UPDATE_MODE = off\nMAX_SDK_REWARD_COINS = 500\n";
        StartEntry();
        for (int i = 0; i < 3; ++i) {
            engine::Time::BeginFrame(1.f / 60.f);
            engine::World::Get().RunUpdate();
        }
        archive_ = framework::V::ArchiveModule<MArchiveModule>();
        ASSERT_TRUE(archive_);
    }
    void TearDown() override {
        StartUpEntryTest::TearDown();
        engine::Application::setPackagePath(savedPackage_);
    }
    std::string savedPackage_;
    std::shared_ptr<MArchiveModule> archive_;
};

TEST_F(OfferWallRewardTest, OnlyAPositiveAmountWithinTheLimitIsAdded) {
    struct Case {
        const char* currency;
        int amount;
        int added;
    };
    // The limit itself is still paid, while 501 adds nothing rather than being cut down to 500.
    // Zero, negative amounts and both int extremes leave the balance alone, and so does another
    // currency with an otherwise valid amount.
    const Case cases[] = {
        {"diamonds", 50, 50},
        {"diamonds", 500, 500},
        {"diamonds", 501, 0},
        {"diamonds", 0, 0},
        {"diamonds", -30, 0},
        {"diamonds", std::numeric_limits<int>::max(), 0},
        {"diamonds", std::numeric_limits<int>::min(), 0},
        {"gold", 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + std::to_string(c.amount));
        // Read anew for each row because accepted rewards stay in the balance: after the first two
        // rows it is 550 higher.
        const int before = archive_->GameCoin();
        entry_->OnGetSDKTaskReward(c.currency, c.amount);
        EXPECT_EQ(archive_->GameCoin(), before + c.added);
    }
}

}  // namespace

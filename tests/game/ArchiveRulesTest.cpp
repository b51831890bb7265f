// Mirrors, the larger-value rule, cache sentinels, the delayed task-progress write and the
// progress operations of the game archive.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Log.h"
#include "framework/core/VLaunchManager.h"
#include "game/data/Counters.h"

namespace gametest {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using namespace std::chrono_literals;

// --- Mirrors ---------------------------------------------------------------------------------

struct MirrorCase {
    // One row of the mirror table: two functions fill the stores, then a new archive reads the
    // value.
    const char* name;
    std::function<void(const engine::SaveFile&)> file;  // what the save file holds
    std::function<void()> prefs;                        // what the preference store holds
    std::function<int(MArchiveModule&)> read;
    int expected;
};

// Two rules share one table. For coins and stages the larger store wins: 300 in the file and 500
// in the preferences read as 500, while 800 against 500 reads as 800. For super aim and the
// subscription the marker in either store is enough, and another number, such as 12 or 5, reads as
// not owned.
TEST_F(ArchiveTest, MirroredValuesReadTheLargerOrTheOwnedValue) {
    const auto coins = [](MArchiveModule& a) { return a.GameCoin(); };
    const auto stages = [](MArchiveModule& a) { return a.UnlockedStageCount(); };
    // Turned into 1 or 0 so that all readers fit the same int function type.
    const auto aim = [](MArchiveModule& a) { return a.IsSuperAimPlayer() ? 1 : 0; };
    const auto sub = [](MArchiveModule& a) { return a.MSubscriptionState(); };
    const std::vector<MirrorCase> cases = {
        {"coins, preference larger", [](auto& f) { f.Save("CoinsNumber", 300); },
         [] { PlayerPrefs::SetInt("PFBPZV3CoinNumber", 500); }, coins, 500},
        {"coins, file larger", [](auto& f) { f.Save("CoinsNumber", 800); },
         [] { PlayerPrefs::SetInt("PFBPZV3CoinNumber", 500); }, coins, 800},
        {"coins, nothing anywhere", [](auto&) {}, [] {}, coins, 0},
        {"stages, nothing anywhere", [](auto&) {}, [] {}, stages, 1},
        {"stages, preference larger", [](auto& f) { f.Save("UnlockStageCount", 4); },
         [] { PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 9); }, stages, 9},
        {"stages, file larger", [](auto& f) { f.Save("UnlockStageCount", 14); },
         [] { PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 9); }, stages, 14},
        {"super aim, marker in the preference only", [](auto& f) { f.Save("MSuperAim", 0); },
         [] { PlayerPrefs::SetInt("MSuperAim", MArchiveModule::goldaimKye); }, aim, 1},
        {"super aim, marker in the file only",
         [](auto& f) { f.Save("MSuperAim", MArchiveModule::goldaimKye); }, [] {}, aim, 1},
        {"super aim, another value", [](auto& f) { f.Save("MSuperAim", 12); }, [] {}, aim, 0},
        {"subscription, 5 in the file", [](auto& f) { f.Save("MSubscriptionState", 5); }, [] {}, sub, 0},
        {"subscription, marker in the preference only", [](auto&) {},
         [] { PlayerPrefs::SetInt("MSubscriptionState", MArchiveModule::SubscriptionKye); }, sub,
         MArchiveModule::SubscriptionKye},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores are emptied for each row; a larger value left over from the row before would
        // win and hide the result.
        Save().Delete();
        PlayerPrefs::DeleteAll();
        c.file(Save());
        c.prefs();
        // Comes after both stores are filled, so the new archive cannot hold a value cached from
        // the previous row.
        Reopen();
        EXPECT_EQ(c.read(*archive_), c.expected);
    }
}

// Since reading takes the larger value, a change written to one store alone could be undone by the
// other. These checks look into both stores after each kind of change.
TEST_F(ArchiveTest, WritingAMirroredValueSetsBothStores) {
    PlayerPrefs::SetInt("PFBPZV3CoinNumber", 500);
    Save().Save("CoinsNumber", 300);
    // Starts from the larger 500, not the 300 in the file, so 500 + 20 gives 520, and both stores
    // must end up with it.
    EXPECT_EQ(archive_->AddCoin(20), 520);
    EXPECT_EQ(Save().Load("CoinsNumber", 0), 520);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 520);

    // A fresh archive has one stage unlocked, so finishing stage 1 opens stage 2.
    EXPECT_TRUE(archive_->Try2UnlockNextStage(1));
    EXPECT_EQ(Save().Load("UnlockStageCount", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 2);

    archive_->BeginSubscriptionState();
    EXPECT_EQ(Save().Load("MSubscriptionState", 0), MArchiveModule::SubscriptionKye);
    EXPECT_EQ(PlayerPrefs::GetInt("MSubscriptionState"), MArchiveModule::SubscriptionKye);
    // Ending has to remove the marker from both stores, because one left in either would bring the
    // subscription back. The reopen makes the new archive look at the stores and not at its
    // memory.
    archive_->EndSubscriptionState();
    Reopen();
    EXPECT_FALSE(archive_->IsInSubscriptionState());
}

TEST_F(ArchiveTest, TheMirrorsReachTheirFileAtOnce) {
    archive_->GameCoin(77);
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges()) << "a lost save must find the mirror on disk";
    // Opening the store again loads it from disk, so the 77 below comes from the file and not from
    // values held in memory.
    PlayerPrefs::Open(dir_ / "prefs.json");
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 77);
}

// --- Cache sentinels -------------------------------------------------------------------------

struct SentinelCase {
    // One cache rule tried with one value: the archive reads saved, the file is then changed to
    // later, and a second read shows whether the cache was used.
    const char* name;
    MTag tag;
    int saved;      // first value in the file
    int later;      // written to the file after the first read
    bool reloaded;  // whether that change is seen
    std::function<int(MArchiveModule&)> read;
};

// Several getters treat certain cached numbers as meaning not loaded yet. If such a number is the
// real saved value, the getter goes back to the file each time; any other value is served from the
// cache and hides later changes in the file.
TEST_F(ArchiveTest, AValueThatFailsItsCacheRuleIsLoadedAgainAtEveryRead) {
    // Each name gives the rule and then the saved value. The boundaries matter: under "-999 below"
    // the value -998 is already cached, while under "not -999" even -9999 is, which is the default
    // of MPlayGameTime. In the last row the cached 0 hides a subscription marker written to the
    // file afterwards.
    const std::vector<SentinelCase> cases = {
        {"-999 below: -999", MTag::MADVideoCount, -999, 7, true, [](auto& a) { return a.MADVideoCount(); }},
        {"-999 below: -998", MTag::MADVideoCount, -998, 7, false, [](auto& a) { return a.MADVideoCount(); }},
        {"not -999: -999", MTag::MPlayGameTime, -999, 7, true, [](auto& a) { return a.MPlayGameTime(); }},
        {"not -999: -9999", MTag::MPlayGameTime, -9999, 7, false, [](auto& a) { return a.MPlayGameTime(); }},
        {"not negative: -5", MTag::PlayChallengeTrack, -5, 7, true,
         [](auto& a) { return a.PlayChallengeTrack(); }},
        {"not negative: 0", MTag::PlayChallengeTrack, 0, 7, false,
         [](auto& a) { return a.PlayChallengeTrack(); }},
        {"not -1: -1", MTag::MBallMgrController, -1, 1, true, [](auto& a) { return a.BallMgrCtrl(); }},
        {"not -1: 0", MTag::MBallMgrController, 0, 1, false, [](auto& a) { return a.BallMgrCtrl(); }},
        {"not the smallest int", MTag::RemoveAD, INT_MIN, 7, true, [](auto& a) { return a.RemoveAD(); }},
        {"not the smallest int: 3", MTag::RemoveAD, 3, 7, false, [](auto& a) { return a.RemoveAD(); }},
        {"-987 below: 0", MTag::MSubscriptionState, 0, MArchiveModule::SubscriptionKye, false,
         [](auto& a) { return a.MSubscriptionState(); }},
    };
    for (const SentinelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Delete, reopen and write in this order, so the first read finds an empty cache and
        // exactly the value of this row.
        Save().Delete();
        Reopen();
        Save().Save(Key(c.tag), c.saved);
        // This read also fills the cache, which the next two lines depend on.
        EXPECT_EQ(c.read(*archive_), c.saved);
        Save().Save(Key(c.tag), c.later);
        // With 7 written later, a saved -999 must now read as 7, while a saved -998 must still
        // read as -998.
        EXPECT_EQ(c.read(*archive_), c.reloaded ? c.later : c.saved);
    }
}

// These flags go from true to false once. A cached false is final, so the true put into the file
// behind the archive is not noticed.
TEST_F(ArchiveTest, OnceFalseFlagsStayFalse) {
    archive_->MFirstEntryLevel_01(false);
    Save().Save(Key(MTag::MFirstEntryLevel_01), true);
    EXPECT_FALSE(archive_->MFirstEntryLevel_01());
    // This read returns the default true, and true is not kept as an answer, so the false written
    // next is seen at once.
    EXPECT_TRUE(archive_->MFirstShootBall());
    Save().Save(Key(MTag::MFirstShootBall), false);
    EXPECT_FALSE(archive_->MFirstShootBall()) << "while true the flag is loaded each time";
}

TEST_F(ArchiveTest, AnUnreadableSaveGivesDefaultsWithoutCachingThem) {
    Save().Save("CoinsNumber", 40);
    // Keeps the valid bytes so the same save can be put back later in the test.
    const std::string good = ReadBytes(Save().path());
    Save().SaveRaw("{\"CoinsNumber\": broken");
    LogCapture log;
    // The 0 stands in for an unknown balance and must not be cached. If it were, the last check
    // would read 0 instead of 40.
    EXPECT_EQ(archive_->GameCoin(), 0);
    // On a readable save without this key the getter stores six zeros. Here that write must not
    // happen, since it would replace the damaged text and end any chance of repairing it.
    EXPECT_EQ(archive_->PropInventory(), std::vector<unsigned>(6, 0));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "存档读取失败,key = CoinsNumber"));
    EXPECT_EQ(ReadBytes(Save().path()), "{\"CoinsNumber\": broken") << "nothing written over it";
    Save().SaveRaw(good);  // the open-time check repaired it
    EXPECT_EQ(archive_->GameCoin(), 40);
}

// A save that stays unreadable (here a folder in its place) fails every read and write of every
// frame: each cause is logged once, then only with its count.
TEST_F(ArchiveTest, AnUnreadableSaveIsLoggedOncePerCauseNotEveryFrame) {
    // A folder in the place of the file can be neither read nor overwritten, and its content keeps
    // it from being removed like an empty one, so the failure lasts for the whole test.
    fs::create_directories(Save().path() / "inside");
    LogCapture log;
    // Four getters over 450 frames make 1800 calls, enough to pass the 1000th failed read but not
    // to reach a 10000th.
    for (int frame = 0; frame < 450; ++frame) {
        archive_->RemoveAD();
        archive_->GameCoin();
        archive_->UnlockedStageCount();
        archive_->PropInventory();
        // Writes at frames 0, 50 and so on up to 400, nine in all, which stays below the tenth
        // failure where a second line would be due. The value differs each time, so a setter that
        // skips unchanged values still tries to write.
        if (frame % 50 == 0) archive_->RemoveAD(frame + 1);  // a write now and then
    }
    int reads = 0, writes = 0;
    for (const auto& line : log.Lines()) {
        // Searching backwards from position 0 can match at the start of the line only, so this is
        // a prefix test.
        reads += line.text.rfind("存档读取失败,key = ", 0) == 0 ? 1 : 0;
        writes += line.text.rfind("存档写入失败,key = ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(reads, 4) << "the first read, then at 10, 100 and 1000 failed reads";
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, " (1000 times)"));
    // Also catches messages of other kinds that would repeat with the frames.
    EXPECT_LT(log.Lines().size(), 10u);
}

TEST_F(ArchiveTest, LevelRecordsSeenWhileTheFileIsUnreadableNeverReplaceTheSavedOnes) {
    // Raises the unlocked count so that levels 1 to 3, used below, are within reach.
    archive_->UnlockedStageCount(3);
    archive_->SetStageStarsByIndexToJson(1, 3);
    archive_->SetStageScoreByIndexToJson(2, 4500);
    const std::string good = ReadBytes(Save().path());
    // Drops the level records held in memory; otherwise the reads below would never meet the
    // broken file.
    Reopen();
    Save().SaveRaw("{\"StageAllMessageJson\": broken");
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(1), 0);
    // The risky step: this setter works from records it could not load. Saving them would leave a
    // record set without the 3 stars and the 4500 points stored earlier.
    archive_->SetStageStarsByIndexToJson(2, 1);
    Save().SaveRaw(good);  // readable again
    // The 0 returned during the failure was not kept, so the real 3 stars appear as soon as the
    // file can be read.
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(1), 3);
    // Now a save is allowed again. After the reopen, the new level 3 entry has to sit beside the
    // old ones, which shows that it was added to the loaded records.
    archive_->SetStageStarsByIndexToJson(3, 2);
    Reopen();
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(1), 3);
    EXPECT_EQ(archive_->GetStageScoreByIndexFormJson(2), 4500);
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(3), 2);
}

// --- Task progress -----------------------------------------------------------------------------

class ArchiveTaskTest : public ArchiveTest {
  protected:
    // Reads the map from the file and not from the archive, so it shows what has been written, not
    // what is pending. A chain that is not there gives an empty vector.
    std::vector<int> SavedEntry(const std::string& chain) {
        const MTaskMap map = Save().Load(Key(MTag::MTaskProgress), MTaskMap{});
        auto it = map.find(chain);
        return it == map.end() ? std::vector<int>{} : it->second;
    }
    // Stores all five chains as zeros. Without this, the first use of the map would write defaults
    // at once and the delayed write could not be observed.
    void WithSavedMap() {
        MTaskMap map;
        for (int i = 1; i <= 5; ++i) map[std::to_string(i)] = {0, 0, 0};
        Save().Save(Key(MTag::MTaskProgress), map);
    }
};

TEST_F(ArchiveTaskTest, TheFirstReadOfAFileWithoutTheMapWritesTheDefaultMapAtOnce) {
    // Nothing is saved yet, so the given {4, 0, 1} is used for chain 2 and the other chains start
    // as zeros.
    std::vector<int>& entry = archive_->GetTaskProgress("2", {4, 0, 1});
    EXPECT_EQ(entry, (std::vector<int>{4, 0, 1}));
    EXPECT_EQ(SavedEntry("2"), (std::vector<int>{4, 0, 1}));
    EXPECT_EQ(SavedEntry("5"), (std::vector<int>{0, 0, 0}));
    // -1 means that no countdown is running: the map went out immediately and nothing waits.
    EXPECT_EQ(archive_->waiting2Save(), -1);
}

TEST_F(ArchiveTaskTest, ChangesAreWrittenInThe180thLatePassAfterTheLastOne) {
    WithSavedMap();
    LogCapture log;
    // Each change sets the countdown to 180 again. Changes come at passes 0, 50 and 99, so the
    // write is due at pass 279. A countdown that was not restarted would have written by pass 180,
    // and the check after pass 278 would fail.
    archive_->SaveTaskProgress("1", {1, 0, 0});
    LatePasses(50);
    archive_->SaveTaskProgress("1", {2, 0, 0});
    LatePasses(49);
    archive_->SaveTaskProgress("1", {3, 0, 0});
    LatePasses(179);
    EXPECT_EQ(SavedEntry("1"), (std::vector<int>{0, 0, 0})) << "179 passes after the last change";
    LatePasses(1);
    EXPECT_EQ(SavedEntry("1"), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(archive_->waiting2Save(), -1);
    EXPECT_TRUE(log.Contains("保存任务进度"));
    const std::string written = ReadBytes(Save().path());
    // 400 passes are more than two full countdowns, so a counter that started over by itself would
    // have rewritten the file.
    LatePasses(400);
    EXPECT_EQ(ReadBytes(Save().path()), written) << "written once";
}

TEST_F(ArchiveTaskTest, AnArrayChangedInPlaceIsWrittenWithTheNextMapWrite) {
    WithSavedMap();
    // The getter returns a reference into the archive's own map, so the assignment below changes
    // the stored progress directly, before any save call.
    std::vector<int>& entry = archive_->GetTaskProgress("3", {0, 0, 0});
    entry[0] = 9;
    // Passes the archive its own array. The call has to cope with source and target being the same
    // vector and keep the 9.
    archive_->SaveTaskProgress("3", entry);
    EXPECT_EQ(archive_->GetTaskProgress("3", {0, 0, 0})[0], 9);
    archive_->SaveTaskDataNow();
    EXPECT_EQ(SavedEntry("3"), (std::vector<int>{9, 0, 0}));
}

TEST_F(ArchiveTaskTest, AMissingChainEntryIsAddedAndWrittenAtOnce) {
    MTaskMap partial{{"1", {1, 1, 1}}};
    Save().Save(Key(MTag::MTaskProgress), partial);
    // Loads the partial map and leaves a change pending, so the next call meets both a missing
    // chain and a running countdown.
    archive_->SaveTaskProgress("1", {2, 2, 2});
    EXPECT_EQ(archive_->GetTaskProgress("4", {0, 5, 0}), (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(SavedEntry("4"), (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(SavedEntry("1"), (std::vector<int>{2, 2, 2})) << "the whole map went with it";
    // The immediate write already included the pending {2, 2, 2}, so the countdown is cancelled
    // instead of writing the same map again later.
    EXPECT_EQ(archive_->waiting2Save(), -1);
}

TEST_F(ArchiveTaskTest, DestroyingTheModuleDuringACountdownWritesTheMap) {
    WithSavedMap();
    archive_->SaveTaskProgress("5", {1, 2, 3});
    // Stops ten passes into the countdown, with 170 left, so the entry can only have come from
    // DoDestroy.
    LatePasses(10);
    archive_->DoDestroy();
    EXPECT_EQ(SavedEntry("5"), (std::vector<int>{1, 2, 3}));
}

TEST_F(ArchiveTaskTest, SaveNowWithoutAMapOnlyLogs) {
    LogCapture log;
    // No map has been loaded or changed, so there is nothing to write. Creating a file here would
    // leave a save with no real content.
    archive_->SaveTaskDataNow();
    EXPECT_TRUE(log.Contains("_mTempDictionNary 是空的！"));
    EXPECT_FALSE(Save().Exists());
}

// The framework replaces the save file with a downloaded copy and restarts; the teardown that
// follows must not put this module's pending progress into the copy.
class ArchiveCloudApplyTest : public ArchiveTaskTest {
  protected:
    // Brings each test to the same point: a saved map of zeros and a change to chain 1 whose
    // countdown has not begun to run down.
    void SetUp() override {
        ArchiveTaskTest::SetUp();
        engine::Application::setPackagePath(dir_.string());
        manager_ = engine::GameObject::Create("launch");
        manager_->AddComponent<framework::VLaunchManager>();
        WithSavedMap();
        archive_->SaveTaskProgress("1", {7, 7, 7});  // pending
        // Checked with ASSERT, because without a pending write the tests below would pass for the
        // wrong reason.
        ASSERT_EQ(archive_->waiting2Save(), 180);
    }
    fs::path Copy() const { return archive_->TempDownloadPath("googleuser", "42"); }
    std::shared_ptr<engine::GameObject> manager_;
};

TEST_F(ArchiveCloudApplyTest, PendingProgressNeverLandsInTheAppliedCopy) {
    // The copy holds other progress for chain 1 than the pending {7, 7, 7}, plus a coin count that
    // serves to recognise it once it is in place.
    engine::SaveFile(Copy()).Save(Key(MTag::MTaskProgress), MTaskMap{{"1", {1, 0, 0}}});
    engine::SaveFile(Copy()).Save("CoinsNumber", 999);
    const std::string copy = ReadBytes(Copy());
    archive_->ApplyCloudArchive("googleuser", "42");
    ASSERT_EQ(Save().Load("CoinsNumber", 0), 999) << "the copy is in place";
    // Runs past the 180 passes of the countdown that was pending; had it survived the exchange, it
    // would write into the new save here.
    LatePasses(300);
    // Tries the two remaining ways into the file, a new change and the write on destruction. Both
    // must be ignored once the archive has been replaced.
    archive_->SaveTaskProgress("2", {1, 1, 1});  // a late change during the teardown frames
    archive_->DoDestroy();
    EXPECT_EQ(ReadBytes(Save().path()), copy) << "the downloaded save is exactly as it came";
    // The pending change reached the old save before the exchange, since the backup holds {7, 7,
    // 7} and not the zeros first stored there.
    EXPECT_EQ(Backup().Load(Key(MTag::MTaskProgress), MTaskMap{})["1"], (std::vector<int>{7, 7, 7}))
        << "the replaced save kept its progress in the backup";
}

TEST_F(ArchiveCloudApplyTest, WithoutACopyTheFreshSaveGetsNoOldProgress) {
    // No file was put at the copy's path, so the old save gives way to an empty one. Old task
    // progress must not reappear in it either.
    archive_->ApplyCloudArchive("googleuser", "42");
    archive_->DoDestroy();
    EXPECT_FALSE(Save().KeyExists(Key(MTag::MTaskProgress)));
}

TEST_F(ArchiveCloudApplyTest, ARefusedCopyLeavesTheProgressToItsUsualWrite) {
    engine::SaveFile(Copy()).SaveRaw("not a save");
    archive_->ApplyCloudArchive("googleuser", "42");
    // With the flag still false the module goes on saving as usual. If it were set on a refused
    // copy, the progress of the rest of the session would be lost.
    EXPECT_FALSE(archive_->archiveReplaced());
    archive_->SaveTaskProgress("2", {3, 3, 3});
    archive_->DoDestroy();
    EXPECT_EQ(SavedEntry("1"), (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(SavedEntry("2"), (std::vector<int>{3, 3, 3}));
}

// --- Progress operations ---------------------------------------------------------------------

TEST_F(ArchiveTest, CoinOperations) {
    archive_->GameCoin(100);
    // Zero and negative amounts are ignored and the unchanged balance is returned, so AddCoin
    // cannot be used to take coins away.
    EXPECT_EQ(archive_->AddCoin(0), 100);
    EXPECT_EQ(archive_->AddCoin(-50), 100);
    // A price above the balance is refused as a whole; nothing is taken in part. A price equal to
    // the balance is accepted below and leaves 0.
    EXPECT_FALSE(archive_->CostCoins(101));
    EXPECT_EQ(archive_->GameCoin(), 100);
    EXPECT_TRUE(archive_->CheckCoins(100));
    EXPECT_TRUE(archive_->CostCoins(100));
    EXPECT_EQ(archive_->GameCoin(), 0);
    // Five below the largest int, so adding 10 would overflow without a limit.
    archive_->GameCoin(INT_MAX - 5);
    EXPECT_EQ(archive_->AddCoin(10), INT_MAX) << "no wrap to a negative balance";

    // The amounts add up, 30 + 20 = 50, but passing 0 resets the sum, so a caller must not report
    // a purchase of zero coins.
    archive_->Save_UseCoin_inGame(30);
    archive_->Save_UseCoin_inGame(20);
    EXPECT_EQ(archive_->GET_UseCoin_inGame(), 50);
    archive_->Save_UseCoin_inGame(0);
    EXPECT_EQ(archive_->GET_UseCoin_inGame(), 0);
    // A negative amount is not recorded as earned coins.
    archive_->Save_AddCoin_inGame(-5);
    EXPECT_EQ(archive_->GET_AddCoin_inGame(), 0);
}

// Every change of a count stops at 0 and at the one ceiling, whatever it starts from.
TEST(Counters, AddStaysWithinZeroAndTheCeiling) {
    struct Case {
        int value;
        long long delta;
        int expected;
    };
    // The first row would give 2147499200, more than an int holds, and the two extreme deltas
    // would overflow even a long long if simply added. For the damaged counts the limit applies to
    // the sum: -40 + 50 gives 10, not 50, and -40 + 10 gives 0.
    const Case cases[] = {
        {2147480000, 19200, counters::CEILING},
        {counters::CEILING, 1, counters::CEILING},
        {counters::CEILING, LLONG_MAX, counters::CEILING},
        {counters::CEILING - 1, 1, counters::CEILING},
        {5, -3, 2},
        {5, -6, 0},
        {0, LLONG_MIN, 0},
        {-40, 10, 0},  // a damaged save's negative count
        {-40, 50, 10},
        {100, 0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counters::Add(c.value, c.delta), c.expected) << c.value << " + " << c.delta;
    EXPECT_EQ(counters::Clamp(-1), 0);
    // The cast keeps 4294967295 as a positive number. Narrowed to int it would turn into -1, and
    // the result would be 0 instead of the ceiling.
    EXPECT_EQ(counters::Clamp(static_cast<long long>(UINT_MAX)), counters::CEILING);
}

TEST_F(ArchiveTest, CoinsAndPropsStopAtTheCeilingAndCreditOnlyWhatFits) {
    archive_->GameCoin(2147480000);
    // CreditCoins returns the part that fitted, here the 3647 coins up to the ceiling out of
    // 19200, so a caller can show what was really received.
    EXPECT_EQ(archive_->CreditCoins(19200), counters::CEILING - 2147480000);
    EXPECT_EQ(archive_->GameCoin(), counters::CEILING);
    EXPECT_EQ(archive_->CreditCoins(600), 0) << "a full balance takes nothing more";
    // AddCoin returns the new balance and not the amount added; the two calls are easy to mix up.
    EXPECT_EQ(archive_->AddCoin(600), counters::CEILING);
    EXPECT_EQ(archive_->CreditCoins(-5), 0);
    // Shows that the full balance also survives being saved and loaded.
    Reopen();
    EXPECT_EQ(archive_->GameCoin(), counters::CEILING);
    archive_->GameCoin(-20);
    EXPECT_EQ(archive_->GameCoin(), 0) << "no negative balance is kept";

    // Prop counts are unsigned and could hold up to UINT_MAX, yet they stop at the same ceiling as
    // the coins.
    archive_->AddPropBtnCount(UINT_MAX, 10003);
    EXPECT_EQ(archive_->GetPropBtnCount(10003), static_cast<unsigned>(counters::CEILING));
    archive_->AddPropBtnCount(5, 10003);
    EXPECT_EQ(archive_->GetPropBtnCount(10003), static_cast<unsigned>(counters::CEILING));
    // A count past the ceiling from an older save comes down to it on its next change.
    archive_->PropInventory({UINT_MAX, 0, 0, 0, 0, 0});
    archive_->AddPropBtnCount(1, 10001);
    EXPECT_EQ(archive_->GetPropBtnCount(10001), static_cast<unsigned>(counters::CEILING));
}

TEST_F(ArchiveTest, LevelUnlocking) {
    archive_->UnlockedStageCount(5);
    // Stage 4 was passed long ago, so finishing it again opens nothing. Stage 5 is the newest one
    // open and moves the count to 6.
    EXPECT_FALSE(archive_->Try2UnlockNextStage(4));
    EXPECT_TRUE(archive_->Try2UnlockNextStage(5));
    EXPECT_EQ(archive_->UnlockedStageCount(), 6);
    // The result tells where a stage stands against the unlocked count of 6: -1 for one still
    // locked, 0 for the newest, 1 for an earlier one.
    EXPECT_EQ(archive_->Easy2Compare2UnlockStageCount(7), -1);
    EXPECT_EQ(archive_->Easy2Compare2UnlockStageCount(6), 0);
    EXPECT_EQ(archive_->Easy2Compare2UnlockStageCount(2), 1);
}

TEST_F(ArchiveTest, BallSkinsAndProps) {
    EXPECT_TRUE(archive_->Try2UnlockBall(10004));
    // Taken after the first unlock, so that the second attempt can be shown to leave the file
    // untouched byte for byte.
    const std::string written = ReadBytes(Save().path());
    EXPECT_FALSE(archive_->Try2UnlockBall(10004));
    EXPECT_EQ(ReadBytes(Save().path()), written) << "an unlocked skin writes nothing";
    EXPECT_TRUE(archive_->IsUnlockedBall(10001));
    EXPECT_EQ(archive_->UnlockedBalls(), (std::vector<int>{10001, 10004}));

    archive_->AddPropBtnCount(3, 10002);
    // Taking 5 from 3 stops at 0; the unsigned count must not wrap round to a huge number.
    archive_->ReducePropBtnCount(5, 10002);
    EXPECT_EQ(archive_->GetPropBtnCount(10002), 0u);
    archive_->AddPropBtnCount(4, 10006);
    archive_->ReducePropBtnCount(1, 10006);
    // Valid prop keys run from 10001 to 10006. The keys on both sides, 10007 and 10000, are
    // ignored and must not touch a neighbouring slot.
    archive_->AddPropBtnCount(4, 10007);
    archive_->ReducePropBtnCount(1, 10000);
    EXPECT_EQ(archive_->GetPropBtnCount(10007), 0u);
    Reopen();
    // The slot is the key minus 10001, so prop 10006 is the last entry: 4 added, 1 used, 3 left.
    EXPECT_EQ(archive_->PropInventory(), (std::vector<unsigned>{0, 0, 0, 0, 0, 3}));
}

TEST_F(ArchiveTest, LevelRecordsAndTheStarTotal) {
    archive_->UnlockedStageCount(3);
    archive_->SetStageStarsByIndexToJson(1, 3);
    archive_->SetStageStarsByIndexToJson(2, 2);
    archive_->SetStageStarsByIndexToJson(9, 3);  // beyond the unlocked count
    archive_->SetStageScoreByIndexToJson(2, 4500);
    archive_->AddStageCountByIndexFromJson(2);
    archive_->AddStageCountByIndexFromJson(2);
    Reopen();
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(1), 3);
    EXPECT_EQ(archive_->GetStageScoreByIndexFormJson(2), 4500);
    EXPECT_EQ(archive_->GetStageCountByIndexFromJson(2), 2);
    // An index far past the stored records gives 0 and not an error.
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(3000), 0);
    // 3 stars for level 1 and 2 for level 2. The 3 given to level 9 are not part of the total,
    // since only three levels are unlocked.
    EXPECT_EQ(archive_->GetAllStarsCount(), 5);
    const std::string written = ReadBytes(Save().path());
    // Raises the running total without touching a level record. The recount at the end goes back
    // to the records, which drops the extra star and gives 5 again.
    archive_->AddTempAllStarsCount(1);
    EXPECT_EQ(archive_->GetAllStarsCount(), 6);
    EXPECT_EQ(ReadBytes(Save().path()), written) << "the total is kept in memory only";
    EXPECT_EQ(archive_->ReCounterStarsCount(), 5);
}

TEST_F(ArchiveTest, AnUnparsableLevelRecordReadsAsNew) {
    // The save file itself is valid; it is the JSON text inside this one string that breaks off.
    // The failure therefore shows in parsing the record, not in loading the key.
    Save().Save(Key(MTag::StageAllMessageJson), std::string("{\"LevelStars\":[0,3"));
    LogCapture log;
    EXPECT_EQ(archive_->GetStageStarsByIndexFormJson(1), 0);
    EXPECT_GT(log.Count(LogLevel::Error), 0);
}

// --- Unfinished level ------------------------------------------------------------------------

TEST_F(ArchiveTest, TheUnfinishedLevelRoundTripsThroughItsRecords) {
    // Two rows are saved but three are asked for below, so the restored grids end in a row of
    // zeros.
    IntGrid types{{1, 0, 4}, {10001, 2, 0}};
    IntGrid numbers{{12, 0, 7}, {1, 30, 0}};
    archive_->SaveStageBlockMessageFromJsonUtility(
        StageBlocksMessage(types, numbers, 3, 8, 1500, 0, 12, 10012, std::vector<int>{1, 0, 2, 0, 0, 1}));
    // -1.25 has an exact binary form, so the balls record can be compared for equality after the
    // round trip.
    archive_->SaveStageBallsMessageFromJsonUtility(42, 5, -1.25);
    Reopen();
    IntGrid t, n;
    int down, rows, score, revive, sort, key;
    std::vector<int> props;
    // Stops the test on failure, because the int outputs were declared without a value and are
    // read right after.
    ASSERT_TRUE(
        archive_->GetStageMessageFromJsonUtility(3, 3, t, n, down, rows, score, revive, sort, key, props));
    EXPECT_EQ(t, (IntGrid{{1, 0, 4}, {10001, 2, 0}, {0, 0, 0}}));
    EXPECT_EQ(n, (IntGrid{{12, 0, 7}, {1, 30, 0}, {0, 0, 0}}));
    EXPECT_EQ(std::vector<int>({down, rows, score, revive, sort, key}),
              std::vector<int>({3, 8, 1500, 0, 12, 10012}));
    EXPECT_EQ(props, (std::vector<int>{1, 0, 2, 0, 0, 1}));
    const auto balls = archive_->GetStageBallsMessageFromJsonUtility();
    ASSERT_TRUE(balls);
    EXPECT_EQ(*balls, StageBallsMessage(42, 5, -1.25));

    // Clearing saves a blank record instead of removing the key. Code that asks whether a level
    // can be resumed must therefore look at the content; the sort index of 0 is what rules this
    // record out.
    archive_->ClearStageMessageFromJsonUtility();
    const auto cleared = archive_->GetStageMessageFromJsonUtility();
    ASSERT_TRUE(cleared) << "a cleared record still exists";
    EXPECT_EQ(*cleared, StageBlocksMessage("", "", 0, 0, 0, 1, 0, 0, ""));
    EXPECT_EQ(*archive_->GetStageBallsMessageFromJsonUtility(), StageBallsMessage(0, 0, 0.0));
}

TEST_F(ArchiveTest, WithoutARecordTheFieldIsEmpty) {
    IntGrid t, n;
    // All outputs start at 5, so the checks prove that the call sets them even when it returns
    // false. The revive value becomes 1, not 0, the same as in a cleared record.
    int down = 5, rows = 5, score = 5, revive = 5, sort = 5, key = 5;
    std::vector<int> props;
    EXPECT_FALSE(
        archive_->GetStageMessageFromJsonUtility(2, 2, t, n, down, rows, score, revive, sort, key, props));
    EXPECT_EQ(t, (IntGrid{{0, 0}, {0, 0}}));
    EXPECT_EQ(std::vector<int>({down, rows, score, revive, sort, key}), std::vector<int>({0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(props, std::vector<int>(6, 0));
    EXPECT_FALSE(archive_->GetStageBallsMessageFromJsonUtility());
}

// A saved level's sort index, the number of unlocked levels, the length of the level list, and
// whether the level may be resumed.
struct RestoreCase {
    int sortIndex, unlocked, levels;
    bool restorable;
};

TEST_F(ArchiveTest, ASavedLevelIsResumableUpToTheLastLevelOfTheList) {
    // The index has to be at least 1 and no higher than both limits. Index 6 fails with 5
    // unlocked, and index 11 fails although 12 are unlocked, because the list ends at 10.
    const std::vector<RestoreCase> cases = {
        {0, 5, 10, false},   {1, 5, 10, true},   {5, 5, 10, true},
        {6, 5, 10, false},   {10, 12, 10, true},  // the last level of the list: resumed, not lost
        {11, 12, 10, false}, {-3, 5, 10, false},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sortIndex) + " of " + std::to_string(c.levels));
        const StageBlocksMessage message("", "", 0, 0, 0, 1, c.sortIndex, 10000 + c.sortIndex, "");
        // The rule is tested directly and then through the archive, which applies it to its own
        // saved record and unlocked count; both must give the same answer.
        EXPECT_EQ(IsRestorableStage(message, c.unlocked, c.levels), c.restorable);
        archive_->UnlockedStageCount(c.unlocked);
        archive_->SaveStageBlockMessageFromJsonUtility(message);
        EXPECT_EQ(archive_->GetRestorableStageMessage(c.levels).has_value(), c.restorable);
    }
}

TEST(ArchiveTextForms, GridsAndArrays) {
    // Commas separate the cells and bars separate the rows.
    EXPECT_EQ(MArchiveModule::ChangeDoubelArrayToString({{1, 2, 3}, {4, 5, 6}}), "1,2,3|4,5,6");
    EXPECT_EQ(MArchiveModule::ChangeDoubelArrayToString({}), "");
    // The requested size decides: the third column is dropped and the missing third row is filled
    // with zeros.
    EXPECT_EQ(MArchiveModule::ChangeStringToDoubleArray("1,2,3|4,5,6", 3, 2),
              (IntGrid{{1, 2}, {4, 5}, {0, 0}}));
    EXPECT_EQ(MArchiveModule::ChangeStringToDoubleArray("", 1, 2), (IntGrid{{0, 0}}));
    {
        LogCapture log;
        // Reading stops at the first cell that is no number. The cells before it are kept, but the
        // row 5,6 after it is lost and stays zero.
        EXPECT_EQ(MArchiveModule::ChangeStringToDoubleArray("1,2|3,x|5,6", 3, 2),
                  (IntGrid{{1, 2}, {3, 0}, {0, 0}}));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "x"));
    }
    EXPECT_EQ(MArchiveModule::ChangeIntArrayToString({1, 0, 3}), "1|0|3");
    EXPECT_EQ(MArchiveModule::ChangeIntArrayToString({}), "");
    // The number of entries must match the requested length. Three entries for six slots give all
    // zeros, not a partly filled array.
    EXPECT_EQ(MArchiveModule::GetIntArrayByString(6, "1|2|3"), std::vector<int>(6, 0));
    // Unlike the grid reader, this one turns just the bad entry into 0 and carries on, so the 3 is
    // kept.
    EXPECT_EQ(MArchiveModule::GetIntArrayByString(3, "1|y|3"), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(MArchiveModule::GetIntArrayByString(2, ""), std::vector<int>(2, 0));
}

TEST(ArchiveTextForms, VersionParts) {
    EXPECT_EQ(MArchiveModule::GetArrayByVersonString("1.12.3"), (std::vector<int>{1, 12, 3}));
    // An empty part counts as 0 and does not end the reading, so the 7 keeps its place.
    EXPECT_EQ(MArchiveModule::GetArrayByVersonString("2..7"), (std::vector<int>{2, 0, 7}));
    LogCapture log;
    // A part that is no number ends the reading, so the 3 behind it is lost as well.
    EXPECT_EQ(MArchiveModule::GetArrayByVersonString("1.b.3"), (std::vector<int>{1, 0, 0}));
    // Of four parts the first three are used, and the surplus is reported; together with the line
    // above that makes the two errors counted next.
    EXPECT_EQ(MArchiveModule::GetArrayByVersonString("1.2.3.4"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

// --- Daily login -----------------------------------------------------------------------------

TEST_F(ArchiveTest, TheDailyLoginCountsLocalDays) {
    EXPECT_TRUE(archive_->CheckDailyLogin()) << "a fresh save is a new day";
    // Stores today's date and moves the track from 0 to 1, which is why the check directly after
    // it is false.
    archive_->RefleshDailyLogin();
    EXPECT_EQ(archive_->DailyLoginTrack(), 1);
    EXPECT_FALSE(archive_->CheckDailyLogin());
    // Almost fourteen hours later but still the same date. The reopen makes the archive use the
    // stored text and not a date in memory.
    engine::WallClock::SetStart(At("2024-05-01 23:59:59"));
    Reopen();
    EXPECT_FALSE(archive_->CheckDailyLogin()) << "same local day, read back from its text";
    archive_->DailyLoginTrack(7);
    // Two seconds after the previous time the date has changed. Calendar days count here, not
    // spans of 24 hours.
    engine::WallClock::SetStart(At("2024-05-02 00:00:01"));
    EXPECT_TRUE(archive_->CheckDailyLogin());
    archive_->RefleshDailyLogin();
    EXPECT_EQ(archive_->DailyLoginTrack(), 1) << "the day after day seven starts the cycle";
}

TEST_F(ArchiveTest, LoginDatesReadBackExactlyAndABadTextIsReplaced) {
    // Uses all nine digits of the fraction, so a text form that rounded to milliseconds or seconds
    // would fail the comparison.
    const MDate odd = engine::WallClock::Now() + std::chrono::nanoseconds(123456789);
    archive_->DailyLoginDate(odd);
    Reopen();
    EXPECT_EQ(archive_->DailyLoginDate(), odd);
    EXPECT_EQ(MArchiveModule::DateFromText(MArchiveModule::DateToText(odd)), odd);
    // The writer's form has a T, nine fraction digits and a final Z. A text without them is
    // refused, and so is one in the right form that names a day the calendar lacks, such as 30
    // February.
    EXPECT_FALSE(MArchiveModule::DateFromText("2024-05-01 10:00:00"));
    EXPECT_FALSE(MArchiveModule::DateFromText("2024-02-30T10:00:00.000000000Z"));

    // A text in another date form. The getter answers with the current time, not with the default
    // of one day earlier that an absent key gives.
    Save().Save(Key(MTag::DailyLoginDate), std::string("5/1/2024 10:00:00 AM"));
    Reopen();
    LogCapture log;
    EXPECT_EQ(archive_->DailyLoginDate(), engine::WallClock::Now());
    EXPECT_GT(log.Count(LogLevel::Error), 0);
    // Reading also repaired the entry, so the next start can parse it without another error.
    EXPECT_EQ(MArchiveModule::DateFromText(Save().Load(Key(MTag::DailyLoginDate), std::string())),
              engine::WallClock::Now())
        << "saved again in the writer's form";
}

// --- Read-back after launch --------------------------------------------------------------------

TEST_F(ArchiveTest, TheReadBackCallsEveryGetterAndMakesTheFirstUseWrites) {
    // Queues the getters; the calls themselves are spread over the updates that follow.
    archive_->ReadAll();
    // The limit of 400 frames ends the loop if the queue gets stuck, and the assertion below then
    // reports it. Time has to move on with each frame by hand, since no game loop runs here.
    for (int frame = 0; frame < 400 && archive_->pendingReadCount() > 0; ++frame) {
        engine::Time::BeginFrame(0.02f);
        archive_->DoUpdate();
    }
    ASSERT_EQ(archive_->pendingReadCount(), 0u);
    EXPECT_EQ(Save().Load(Key(MTag::GamePropInventory), std::vector<unsigned>{}),
              std::vector<unsigned>(6, 0));
    EXPECT_EQ(Save().Load(Key(MTag::MBallMgrController), 0), 1);
    EXPECT_TRUE(Save().KeyExists(Key(MTag::StageAllMessageJson)));
    // Most getters must leave the save alone; a stored default would look like a value the player
    // had really reached.
    EXPECT_FALSE(Save().KeyExists(Key(MTag::MSuperAim))) << "reads write nothing else";
    EXPECT_FALSE(Save().KeyExists(Key(MTag::CoinsNumber)));
}

}  // namespace
}  // namespace gametest

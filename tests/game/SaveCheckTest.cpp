// The save checks on fixture saves: what each finds, what it repairs and the code it reports.
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "engine/runtime/Log.h"
#include "game/data/MZV3DataCheck.h"

namespace gametest {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::SaveFile;

// The text stops inside a value with two objects still open, so it cannot parse and the coin digit
// in it must never be used.
constexpr const char* kCorrupt = "{\"CoinsNumber\":{\"t\":\"int\",\"v\":8";

// What one store holds before a check: levels and coins, unreadable, or nothing.
struct Store {
    // None is the default, so a plain Store{} writes nothing and relies on Arrange having emptied
    // that store first.
    enum Kind { None, Values, Corrupt } kind = None;
    int levels = 0;
    int coins = 0;
    static Store Of(int levels, int coins) { return {Values, levels, coins}; }
    static Store Broken() { return {Corrupt}; }
};

// levels and coins are set or left empty together: Verify looks only at levels to decide whether a
// file is expected, then dereferences both.
struct Expect {
    int code;
    std::optional<int> levels;  // in the save file afterwards; nullopt: no file
    std::optional<int> coins;
    bool freshBackup;  // the backup afterwards equals the save file
};

// One row of a check table: three stores going in, one outcome coming out. A null logLine skips
// the log check.
struct CheckCase {
    const char* name;
    Store file, mirrors, backup;
    Expect expect;
    const char* logLine;
};

// Each case goes through Arrange, one strategy call and Verify. Three stores are in play: the save
// file, its backup file, and the mirrors, which are two integers in the preferences holding the
// level count and the coins.
class SaveCheckTest : public DataDirTest {
  protected:
    void Put(const SaveFile& f, const Store& s) {
        if (s.kind == Store::Values) {
            f.Save("UnlockStageCount", s.levels);
            f.Save("CoinsNumber", s.coins);
        } else if (s.kind == Store::Corrupt) {
            f.SaveRaw(kCorrupt);
        }
    }
    // All three stores are wiped first, because a table runs many cases inside one test and the
    // check itself writes to them. Only the stores of the case are read here, so callers may leave
    // its name and expectation blank.
    void Arrange(const CheckCase& c) {
        Save().Delete();
        Backup().Delete();
        PlayerPrefs::DeleteAll();
        Put(Backup(), c.backup);
        Put(Save(), c.file);
        // Mirrors are either both written or both absent. They have no unreadable form, so Corrupt
        // would count as None here.
        if (c.mirrors.kind == Store::Values) {
            PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", c.mirrors.levels);
            PlayerPrefs::SetInt("PFBPZV3CoinNumber", c.mirrors.coins);
        }
    }
    void Verify(const CheckCase& c, int code, const LogCapture& log) {
        EXPECT_EQ(code, c.expect.code);
        if (!c.expect.levels) {
            EXPECT_FALSE(Save().Exists());
        } else {
            // The default of -1 makes a missing key show up as a mismatch, since no case expects a
            // negative value.
            EXPECT_EQ(Save().Load("UnlockStageCount", -1), *c.expect.levels);
            EXPECT_EQ(Save().Load("CoinsNumber", -1), *c.expect.coins);
        }
        // False means the backup is not compared at all, not that it must differ. True compares
        // the bytes, so the backup has to be a full copy and not merely hold the same two numbers.
        if (c.expect.freshBackup) {
            EXPECT_EQ(ReadBytes(Backup().path()), ReadBytes(Save().path()));
        }
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.logLine;
        }
    }
    static std::shared_ptr<ICoreDataAccess> Keys() { return std::make_shared<ZKQCoreDataAccess>(); }
};

// The level count decides whether a repair is needed. In the repaired rows each result is the
// larger value among the stores that were used: file 5/80, mirrors 7/120 and backup 6/200 give
// 7/200. A backup with fewer levels than the file is passed over, so 4/500 in its place gives
// 7/120. When the file is level with its mirrors or ahead of them, nothing is merged, and 9/10
// stays 9/10 although the coin mirror says 90.
TEST_F(SaveCheckTest, TheOpenCheckRepairsWhatItFindsAndSaysWhat) {
    const Store none;
    // A readable file lagging its mirrors gives 3, but a level count of exactly 1 is taken as a
    // reset file and gives 1 with a backup or 2 without. A count of 0 goes the ordinary way to 3.
    // An unreadable file gives 4 when something could rebuild it and 5 when nothing could. A
    // missing file gives 6 when restored and 0 for a new player.
    const std::vector<CheckCase> cases = {
        {"new player", none, none, none, {0, std::nullopt, std::nullopt, false}, "新玩家咯。"},
        {"missing file, mirrors and a backup",
         none,
         Store::Of(12, 150),
         Store::Of(10, 300),
         {6, 12, 300, true},
         "备份存档恢复成功"},
        {"missing file, mirrors only",
         none,
         Store::Of(12, 150),
         none,
         {6, 12, 150, true},
         "那就删了存档，用Zarnek的数据好过。"},
        {"file behind its mirrors, better backup",
         Store::Of(5, 80),
         Store::Of(7, 120),
         Store::Of(6, 200),
         {3, 7, 200, true},
         "备份存档恢复成功"},
        {"file behind its mirrors, older backup",
         Store::Of(5, 80),
         Store::Of(7, 120),
         Store::Of(4, 500),
         {3, 7, 120, true},
         "备份存档没啥用，就直接修正数据"},
        {"file behind its mirrors, no backup",
         Store::Of(5, 80),
         Store::Of(7, 60),
         none,
         {3, 7, 80, true},
         "如果没有备份，就直接修复修正数据"},
        {"corrupt count below one, repaired from the mirrors",
         Store::Of(0, 80),
         Store::Of(7, 60),
         none,
         {3, 7, 80, true},
         "如果没有备份，就直接修复修正数据"},
        {"reset file, no backup",
         Store::Of(1, 10),
         Store::Of(9, 40),
         none,
         {2, 9, 40, true},
         "存档恢复失败，提示玩家,并恢复关键数据"},
        {"reset file, backup",
         Store::Of(1, 10),
         Store::Of(9, 40),
         Store::Of(8, 70),
         {1, 9, 70, true},
         "存档恢复成功，提示玩家部分存档丢失了。"},
        {"file ahead of its mirrors",
         Store::Of(9, 10),
         Store::Of(4, 90),
         none,
         {0, 9, 10, true},
         "不需要修正数据"},
        {"file equal to its mirrors",
         Store::Of(4, 10),
         Store::Of(4, 90),
         none,
         {0, 4, 10, true},
         "存档没问题的"},
        {"unreadable, nothing to rebuild from",
         Store::Broken(),
         none,
         none,
         {5, std::nullopt, std::nullopt, false},
         "文档读取不了,估计没法修复,删了好过。"},
        {"unreadable, backup only",
         Store::Broken(),
         none,
         Store::Of(3, 33),
         {4, 3, 33, false},
         "运气不错啊，可以恢复存档。"},
        {"unreadable, mirrors and a backup",
         Store::Broken(),
         Store::Of(6, 20),
         Store::Of(3, 33),
         {4, 6, 33, true},
         "DataError: "},
        {"unreadable, mirrors only",
         Store::Broken(),
         Store::Of(6, 20),
         none,
         {4, 6, 20, true},
         "那就删了存档，用Zarnek的数据好过。"},
        {"unreadable backup is no backup", none, Store::Of(2, 5), Store::Broken(), {6, 2, 5, true}, nullptr},
        {"save and mirrors gone, backup intact",
         none,
         none,
         Store::Of(8, 300),
         {6, 8, 300, true},
         "备份存档恢复成功"},
        {"new player beside an unreadable backup",
         none,
         none,
         Store::Broken(),
         {0, std::nullopt, std::nullopt, false},
         "新玩家咯。"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        // Created after Arrange, so only messages logged by the check can satisfy the case's log
        // line.
        LogCapture log;
        const int code = MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data();
        Verify(c, code, log);
    }
}

// The save file and the preferences both lost: the backup is the player's progress, and the
// next start must not replace it with a new player's save.
TEST_F(SaveCheckTest, ABackupOutlivingSaveAndMirrorsIsRestoredAndSurvivesTheNextStart) {
    Arrange({"", Store{}, Store{}, Store::Of(8, 300), {}, nullptr});
    EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::ERROR_OP_NOFILE_BP);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 8) << "the mirrors follow the restored save";
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 300);
    // This second call plays the next start. Save and mirrors now both say 8 levels, so there is
    // nothing to repair and the backup must still hold the restored values.
    EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::NO_ERROR);
    EXPECT_EQ(Backup().Load("UnlockStageCount", -1), 8);
    EXPECT_EQ(Backup().Load("CoinsNumber", -1), 300);
}

// The preferences lost with their own backup beside a good save: the mirrors are written again
// from the save at the next start, so a later loss of the save still has them to rebuild from.
TEST_F(SaveCheckTest, LostMirrorsAreWrittenAgainFromAGoodSave) {
    struct Case {
        const char* name;
        bool keepStageMirror;
        // With both mirrors lost, the save's 9 is written. With only the coin mirror lost, the
        // surviving 4 stays, because just the missing mirror is filled in.
        int expectedStageMirror;
    };
    for (const Case& c : {Case{"both mirrors lost", false, 9}, Case{"the coin mirror lost", true, 4}}) {
        SCOPED_TRACE(c.name);
        Arrange({"", Store::Of(9, 150), Store{}, Store{}, {}, nullptr});
        // Lower than the save's 9, so the file counts as ahead and no repair is triggered.
        if (c.keepStageMirror) PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 4);
        EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::NO_ERROR);
        EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount", -1), c.expectedStageMirror);
        EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber", -1), 150);
        EXPECT_EQ(Save().Load("UnlockStageCount", -1), 9) << "the save itself is not touched";

        // The save and its backup lost later: rebuilt from the mirrors, not a new player.
        Save().Delete();
        Backup().Delete();
        // The 150 coins can now come only from the mirror that the first check wrote. Without that
        // write this start would look like a new player's.
        EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::ERROR_OP_NOFILE_BP);
        EXPECT_EQ(Save().Load("CoinsNumber", -1), 150);
    }
}

// A save that parses but holds a damaged record (the level records cut short) never becomes the
// backup; the record is mended from the backup when the backup's copy reads.
TEST_F(SaveCheckTest, ADamagedRecordNeverReplacesTheBackup) {
    // Picks the strategy, since both checks must protect the backup in the same way.
    enum class Check { Open, InPlay };
    struct Case {
        const char* name;
        Check check;
        bool backupHasRecord;
        const char* logLine;
    };
    const Case cases[] = {
        {"open check, backup holds the record", Check::Open, true,
         "存档记录损坏,已用备份修复,key = StageAllMessageJson"},
        {"open check, backup without the record", Check::Open, false, "存档记录损坏,保留原来的备份"},
        {"in-play check, backup holds the record", Check::InPlay, true,
         "存档记录损坏,已用备份修复,key = StageAllMessageJson"},
        {"in-play check, backup without the record", Check::InPlay, false, "存档记录损坏,保留原来的备份"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save().Delete();
        Backup().Delete();
        PlayerPrefs::DeleteAll();
        {
            // The inner scope ends this archive before the save is altered by hand below.
            MArchiveModule earlier;
            earlier.UnlockedStageCount(5);
            earlier.GameCoin(80);
            // The order around Backup() decides who holds the record. Written before it, the
            // record is in both files; written after it, only in the save.
            if (c.backupHasRecord) earlier.SetStageStarsByIndexToJson(3, 2);
            ASSERT_TRUE(Save().Backup());
            if (!c.backupHasRecord) earlier.SetStageStarsByIndexToJson(3, 2);
        }
        const std::string good = Save().Load("StageAllMessageJson", std::string());
        ASSERT_FALSE(good.empty());
        // Only the text inside the record is halved. It is stored through Save, so the surrounding
        // file still parses and the damage shows only when the record itself is read.
        ASSERT_TRUE(Save().Save("StageAllMessageJson", good.substr(0, good.size() / 2)));
        const std::string backupBefore = ReadBytes(Backup().path());

        LogCapture log;
        const int code = c.check == Check::Open ? MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data()
                                                : MZV3GaimgCheckStrategy(Keys()).CheckAndBackupZV3Data();
        // A damaged record is not reported through the code, whether it was mended or not. Only
        // the log line tells the two outcomes apart.
        EXPECT_EQ(code, MErrorDefine::NO_ERROR);
        EXPECT_TRUE(log.Contains(c.logLine)) << c.logLine;
        EXPECT_TRUE(MArchiveModule::DamagedRecords(Backup()).empty()) << "the backup's records still read";
        if (c.backupHasRecord) {
            EXPECT_EQ(Save().Load("StageAllMessageJson", std::string()), good) << "mended from the backup";
            EXPECT_EQ(ReadBytes(Backup().path()), ReadBytes(Save().path())) << "a whole save is backed up";
            EXPECT_EQ(MArchiveModule().GetStageStarsByIndexFormJson(3), 2);
        } else {
            EXPECT_EQ(ReadBytes(Backup().path()), backupBefore) << "the old backup is kept";
        }
    }
}

// A save that cannot be read for another reason than its content: nothing is lowered.
TEST_F(SaveCheckTest, AnUnreadableSaveInPlaceOfTheFileLowersNoMirror) {
    // These values must survive the failed check, and they are also what the archive falls back to
    // at the end.
    PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 7);
    PlayerPrefs::SetInt("PFBPZV3CoinNumber", 500);
    // A folder with something in it, so that no repair can take its place either.
    fs::create_directories(Save().path() / "x");
    LogCapture log;
    const int code = MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data();
    // The exact code is left open. What matters is that the failure is reported and not taken for
    // a new player, whose code is 0.
    EXPECT_NE(code, MErrorDefine::NO_ERROR);
    EXPECT_TRUE(log.Contains("DataError: "));
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 500);
    // An archive opened over the unreadable save reports that it was not read and serves 500 coins
    // and 7 levels from the mirrors.
    MArchiveModule archive;
    EXPECT_FALSE(archive.SaveFileRead());
    EXPECT_EQ(archive.GameCoin(), 500);
    EXPECT_EQ(archive.UnlockedStageCount(), 7);
}

// Mirrors that exist are left alone even when they disagree with a good save: 4 is not raised to 9
// and 90 is not lowered to 10. Only lost mirrors are written again.
TEST_F(SaveCheckTest, AFileAheadOfItsMirrorsLeavesTheMirrors) {
    Arrange({"", Store::Of(9, 10), Store::Of(4, 90), Store{}, {}, nullptr});
    EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::NO_ERROR);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 90);
}

// A file at 5 against mirrors at 7 would normally end with code 3. Here the repair stops at the
// unreadable backup before that code is set, so the caller gets 0 and only the error log shows
// that something went wrong.
TEST_F(SaveCheckTest, AnUnreadableBackupDuringTheRepairStopsItWithTheCodeSoFar) {
    Arrange({"", Store::Of(5, 80), Store::Of(7, 120), Store::Broken(), {}, nullptr});
    LogCapture log;
    EXPECT_EQ(MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::NO_ERROR);
    EXPECT_GT(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(ReadBytes(Backup().path()), kCorrupt) << "no new backup";
}

// After a restart the copy just put in place is the authority, unlike at the open check. A copy
// with 3/10 wins over mirrors of 8/900 and pulls them down. If the copy is missing or unreadable,
// the code is 12 either way and the previous backup returns as the save when there is one. The log
// line separates the two causes.
TEST_F(SaveCheckTest, TheRestartCheckTakesTheAppliedCopysValues) {
    const Store none;
    const std::vector<CheckCase> cases = {
        {"good copy, lower than the mirrors",
         Store::Of(3, 10),
         Store::Of(8, 900),
         Store::Of(8, 900),
         {0, 3, 10, true},
         "正常存档"},
        {"missing copy, previous backup",
         none,
         Store::Of(8, 900),
         Store::Of(8, 900),
         {12, 8, 900, false},
         "从网络上下载存档不存在"},
        {"missing copy, no backup",
         none,
         Store::Of(8, 900),
         none,
         {12, std::nullopt, std::nullopt, false},
         "从网络上下载存档不存在"},
        {"unreadable copy, previous backup",
         Store::Broken(),
         none,
         Store::Of(8, 900),
         {12, 8, 900, false},
         "从网络上下载存档出错"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        LogCapture log;
        const int code = MZV3RestartCheckStrategy(Keys()).CheckAndBackupZV3Data();
        Verify(c, code, log);
        // The literals 3 and 10 belong to the one successful row, so another successful row would
        // need its own mirror values here.
        if (code == MErrorDefine::NO_ERROR) {
            EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 3)
                << "the mirrors follow, lower or not";
            EXPECT_EQ(PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 10);
        }
    }
}

// The steps build on one another, starting without a save file, and one log capture spans them
// all. Each step therefore looks for a message of its own.
TEST_F(SaveCheckTest, TheInPlayCheckSeparatesMissingUnreadableAndUnwritable) {
    LogCapture log;
    EXPECT_EQ(MZV3GaimgCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::ERROR_BP_NOFILE);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "文件不存在，提示玩家"));

    Save().SaveRaw(kCorrupt);
    EXPECT_EQ(MZV3GaimgCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::ERROR_BP_ZV3_READ);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "无法读取文件，提示玩家"));

    // The broken file is removed first so that the next write starts from an empty save. It stores
    // coins only, and the in-play check accepts a save without a level count.
    Save().Delete();
    Save().Save("CoinsNumber", 70);
    EXPECT_EQ(MZV3GaimgCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::NO_ERROR);
    EXPECT_EQ(Backup().Load("CoinsNumber", 0), 70);

    // Changing 70 to 71 makes the save differ from the backup, so the last assertion can tell an
    // intact old backup from a new one.
    Save().Save("CoinsNumber", 71);
    // Armed after the save is written, so the fault hits the write made by the check, which is the
    // backup.
    SaveFile::InjectWriteFault(4);
    EXPECT_EQ(MZV3GaimgCheckStrategy(Keys()).CheckAndBackupZV3Data(), MErrorDefine::ERROR_BP_IO);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "无法备份游戏。"));
    EXPECT_EQ(Backup().Load("CoinsNumber", 0), 70) << "the old backup is intact";
}

// The fixture writes these same names as literals. If a key changed on one side only, the checks
// would read stores the fixture never filled. The preference says CoinNumber while the save file
// says CoinsNumber.
TEST(SaveCheckKeys, TheGameArchivesKeys) {
    const ZKQCoreDataAccess keys;
    EXPECT_EQ(keys.GetPFCoinString(), "PFBPZV3CoinNumber");
    EXPECT_EQ(keys.GetPFUnlockStageCountString(), "PFBPZV3UnlockStageCount");
    EXPECT_EQ(keys.GetZV3CoinString(), "CoinsNumber");
    EXPECT_EQ(keys.GetZV3UnlockStageCountString(), "UnlockStageCount");
}

// Mutated save files at the open check and then at every getter of the archive: nothing
// crashes, the code is one the check can give, and whatever remains is readable or gone.
TEST_F(SaveCheckTest, MutatedSaveFilesNeverBreakTheCheckOrTheArchive) {
    {
        // Filling many kinds of records gives the mutations below more than two plain numbers to
        // damage. The scope ends the archive before its file is read back.
        MArchiveModule seed;
        seed.GameCoin(250);
        seed.UnlockedStageCount(7);
        seed.PropInventory({1, 2, 3, 4, 5, 6});
        seed.SetStageStarsByIndexToJson(3, 2);
        seed.SaveStageBlockMessageFromJsonUtility(
            StageBlocksMessage("1,2|3,4", "5,6|7,8", 1, 2, 3, 1, 4, 10004, "0|1"));
        seed.DailyLoginDate(engine::WallClock::Now());
        seed.GetTaskProgress("1", {1, 2, 3});
        seed.MGoldAimTryEnd(engine::WallClock::Now());
    }
    const std::string original = ReadBytes(Save().path());
    ASSERT_FALSE(original.empty());
    // The codes that occur in the open check's table above. A new outcome of that check has to be
    // added here too.
    const std::set<int> codes = {0, 1, 2, 3, 4, 5, 6};
    // The fixed seed repeats the same random numbers on every execution, and the failure messages
    // name the run.
    std::mt19937 rng(20240501);
    const int runs = 500;
    engine::Log::SetConsole(false);
    for (int run = 0; run < runs; ++run) {
        // Every run starts from the undamaged bytes, so damage never adds up across runs.
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a non-empty string. The refill at the end of the loop body
            // guarantees that after an erase or a cut to length 0.
            const size_t at = rng() % bytes.size();
            switch (rng() % 4) {
                case 0:
                    bytes[at] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    // Removes up to 8 bytes. Near the end, erase stops at the end of the string.
                    bytes.erase(at, 1 + rng() % 8);
                    break;
                case 2:
                    // The 12 characters are JSON punctuation and pieces of numbers, so an
                    // insertion tends to upset the structure or change a value, such as its sign
                    // or exponent.
                    bytes.insert(at, 1, "{}[],:\"0-9eE"[rng() % 12]);
                    break;
                default:
                    // Keeps only the bytes before the chosen position, like a save whose writing
                    // was cut short.
                    bytes.resize(at);
                    break;
            }
            if (bytes.empty()) bytes.push_back('{');  // not = "{": GCC 12 warns falsely (-Wrestrict)
        }
        Save().SaveRaw(bytes);
        // The previous run's check may have written a backup and mirrors, so both are reset. Odd
        // runs get mirrors equal to the seeded 7 levels and 250 coins; even runs have nothing to
        // rebuild from.
        Backup().Delete();
        if (run % 2) {
            PlayerPrefs::SetInt("PFBPZV3CoinNumber", 250);
            PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", 7);
        } else {
            PlayerPrefs::DeleteAll();
        }
        LogCapture quiet;
        const int code = MZV3OpenCheckStrategy(Keys()).CheckAndBackupZV3Data();
        ASSERT_TRUE(codes.count(code)) << "code " << code << " for run " << run;
        // After a non-zero code the save must be gone or readable. With code 0 its state is not
        // examined further.
        ASSERT_TRUE(!Save().Exists() || Save().Check().ok() || code == 0) << "run " << run;
        auto archive = std::make_shared<MArchiveModule>();
        archive->ReadAll();
        // Queued reads are worked off frame by frame, so the loop depends on DoUpdate bringing the
        // count down to zero.
        while (archive->pendingReadCount() > 0) {
            engine::Time::BeginFrame(0.02f);
            archive->DoUpdate();
        }
        IntGrid t, n;
        int a, b, c, d, s, k;
        std::vector<int> p;
        // The outputs are not inspected. Reading damaged stage records just has to return without
        // crashing, as do the next two calls.
        archive->GetStageMessageFromJsonUtility(11, 9, t, n, a, b, c, d, s, k, p);
        archive->GetTaskProgress("1", {0, 0, 0});
        archive->GetAllStarsCount();
        // Even when a mutation alters a stored number, the archive must not hand out negative
        // coins or a level count below 1.
        ASSERT_GE(archive->GameCoin(), 0);
        ASSERT_GE(archive->UnlockedStageCount(), 1);
    }
    engine::Log::SetConsole(true);
}

}  // namespace
}  // namespace gametest

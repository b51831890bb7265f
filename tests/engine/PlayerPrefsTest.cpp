/*
 * Checks that PlayerPrefs keeps typed values in a file and survives damage to it. The store is one
 * static object: Open loads a file into memory, the setters change memory only, and Save writes it
 * out. The fixture gives a test its own folder, and Reopen stands in for a restart by loading
 * again from disk. Later tests harm the file, its backup or the write itself, then look at the
 * return value, the log and the surviving values. Open returns false when something was damaged or
 * lost, even if the store is usable afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace {

class PlayerPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs in parallel apart; remove_all clears what
        // an earlier run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("prefs_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        file_ = dir_ / "prefs.json";
        // With neither a file nor a backup, Open succeeds with an empty store. A missing file
        // counts as a loss only when a backup exists.
        ASSERT_TRUE(PlayerPrefs::Open(file_));
    }
    void TearDown() override {
        PlayerPrefs::Open(fs::path());  // detach and empty, so the next test starts clean
        fs::remove_all(dir_);
    }
    static void WriteFile(const fs::path& p, const std::string& text) {
        // The folder may not exist yet, because opening a store does not write anything to disk.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path Backup() const {
        fs::path p = file_;
        // Appends to the whole name, giving "prefs.json.bac"; replace_extension would drop the
        // ".json".
        p += ".bac";
        return p;
    }
    // Reloads from disk, dropping whatever is only in memory, as a restart would.
    void Reopen() { ASSERT_TRUE(PlayerPrefs::Open(file_)); }

    fs::path dir_;
    fs::path file_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveSaveAndReopen) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    PlayerPrefs::SetInt("coins", -2147483647 - 1);
    PlayerPrefs::SetInt("max", 2147483647);
    PlayerPrefs::SetFloat("Music_volume", 0.25f);
    // A value this small would come back as 0 if floats were written with a fixed number of
    // decimals.
    PlayerPrefs::SetFloat("tiny", 1e-30f);
    PlayerPrefs::SetString("1.0.0", "标记这个版本是否运行过");
    PlayerPrefs::SetString("quotes", "a \"b\"\n\\c");
    PlayerPrefs::SetString("empty", "");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());

    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), -2147483647 - 1);
    EXPECT_EQ(PlayerPrefs::GetInt("max"), 2147483647);
    EXPECT_EQ(PlayerPrefs::GetFloat("Music_volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(PlayerPrefs::GetString("1.0.0"), "标记这个版本是否运行过");
    EXPECT_EQ(PlayerPrefs::GetString("quotes"), "a \"b\"\n\\c");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "x"), "");
}

// A key has one value of one type. Setting it with another type must remove the old value,
// otherwise the file would hold the key twice and a reload could bring the old one back.
TEST_F(PlayerPrefsTest, SettingAKeyReplacesItsValueWhateverItsType) {
    PlayerPrefs::SetInt("k", 5);
    PlayerPrefs::SetString("k", "five");
    EXPECT_EQ(PlayerPrefs::GetString("k"), "five");
    EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);  // another type answers the default
    PlayerPrefs::SetFloat("k", 5.5f);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 5.5f);
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 5.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");
}

TEST_F(PlayerPrefsTest, MissingKeysAnswerDefaults) {
    EXPECT_FALSE(PlayerPrefs::HasKey("nope"));
    EXPECT_EQ(PlayerPrefs::GetInt("nope"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("nope", 6), 6);
    EXPECT_EQ(PlayerPrefs::GetFloat("nope", 1.0f), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("nope", "d"), "d");
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllPersist) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetString("c", "3");
    ASSERT_TRUE(PlayerPrefs::Save());

    PlayerPrefs::DeleteKey("a");
    // Deleting a key that is not there must do no harm.
    PlayerPrefs::DeleteKey("never-there");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PlayerPrefsTest, UnsavedChangesAreNotOnDiskUntilSave) {
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    EXPECT_FALSE(fs::exists(file_));
    // Opening the same file again discards the unsaved value instead of writing it.
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

TEST_F(PlayerPrefsTest, SaveWithoutAFileFails) {
    // An empty path detaches the store from its file; values can still be set, but Save has
    // nowhere to write them.
    PlayerPrefs::Open(fs::path());
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(PlayerPrefs::Save());
}

TEST_F(PlayerPrefsTest, CorruptOrMistypedFilesAreLoggedAndReadAsEmpty) {
    const char* corrupt[] = {
        "{\"ints\":{\"a\":1",             // cut short
        "not json at all",                // garbage
        "[1,2,3]",                        // not an object
        "{\"ints\":{\"a\":\"one\"}}",     // wrong value type
        "{\"ints\":{\"a\":4294967296}}",  // does not fit an int
        "",                               // empty file
    };
    for (const char* text : corrupt) {
        // The end of each round saves and reopens a good file, which makes it the backup. Left in
        // place, it would restore "a" in the next round and hide the empty result expected here.
        fs::remove(Backup());  // without a backup there is nothing to fall back on
        WriteFile(file_, text);
        // Created before Open so that it catches the warning, and anew in each round so that an
        // earlier warning cannot satisfy the check.
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(file_)) << text;
        EXPECT_FALSE(PlayerPrefs::HasKey("a")) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "corrupt file")) << text;
        // The store stays usable.
        PlayerPrefs::SetInt("a", 9);
        ASSERT_TRUE(PlayerPrefs::Save());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("a"), 9) << text;
    }
}

// One bad entry costs that entry only; the others are read and the store still opens.
TEST_F(PlayerPrefsTest, ABadEntryIsSkippedAndTheOthersKept) {
    WriteFile(file_, R"({"ints":{"coins":120,"bad":"one","big":4294967296,"levels":7},)"
                     R"("floats":{"volume":0.5,"x":"loud"},"strings":{"name":"ann","n":3}})");
    LogCapture log;
    // False here means that something was lost, not that nothing was read: the good entries are
    // available below. There is no backup yet to fill the gaps.
    EXPECT_FALSE(PlayerPrefs::Open(file_));
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 120);
    EXPECT_EQ(PlayerPrefs::GetInt("levels"), 7);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "ann");
    // One entry for each fault: a text among the ints, 2^32 which does not fit an int, a text
    // among the floats and a number among the strings. Each must be named in its own warning.
    for (const char* key : {"bad", "big", "x", "n"}) {
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, std::string("entry ") + key + " (")) << key;
    }
}

// The store keeps a backup of the last file that read back whole; what a damaged, oversized
// or missing file lost comes back from it.
TEST_F(PlayerPrefsTest, WhatTheFileLostComesFromItsBackup) {
    PlayerPrefs::SetInt("coins", 120);
    PlayerPrefs::SetInt("levels", 7);
    PlayerPrefs::SetString("name", "ann");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();  // a whole file: it becomes the backup
    ASSERT_TRUE(fs::exists(Backup()));
    // The text of the good file, kept so that the first case can write back half of it.
    const std::string whole = ReadFile(file_);

    struct Case {
        const char* name;
        std::function<void()> damage;
        int coins;  // after reopening
    };
    // The merge goes entry by entry. In the second case coins is readable in the file, so its 150
    // beats the backup's 120, while the damaged levels comes back as 7. The third case is 16777217
    // bytes, one more than 16 MB.
    const Case cases[] = {
        {"cut short", [&] { WriteFile(file_, whole.substr(0, whole.size() / 2)); }, 120},
        {"one entry damaged, the file's other values win",
         [&] { WriteFile(file_, R"({"ints":{"coins":150,"levels":"seven"},"strings":{"name":"ann"}})"); },
         150},
        {"larger than 16 MB", [&] { WriteFile(file_, std::string((16 << 20) + 1, ' ')); }, 120},
        {"missing", [&] { fs::remove(file_); }, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        LogCapture log;
        // A restored store still reports false, so the caller can tell that the file was not
        // whole.
        EXPECT_FALSE(PlayerPrefs::Open(file_));
        EXPECT_EQ(PlayerPrefs::GetInt("coins"), c.coins);
        EXPECT_EQ(PlayerPrefs::GetInt("levels"), 7);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "ann");
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "restored from")) << "said so";
        ASSERT_TRUE(PlayerPrefs::Save()) << "the repaired store is written";
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("levels"), 7);
        // Back to the whole file for the next case.
        PlayerPrefs::SetInt("coins", 120);
        // Saving and reopening also renews the backup. After the second case it would otherwise
        // hold coins = 150, and the next case would restore that instead of 120.
        ASSERT_TRUE(PlayerPrefs::Save());
        Reopen();
    }
}

TEST_F(PlayerPrefsTest, AnOversizedTextIsRefusedAndTheKeyKeepsItsValue) {
    PlayerPrefs::SetString("name", "ann");
    LogCapture log;
    // One byte over the bound is refused as a whole, not cut to fit, and the earlier value stays.
    PlayerPrefs::SetString("name", std::string(PlayerPrefs::kMaxStringBytes + 1, 'x'));
    EXPECT_EQ(PlayerPrefs::GetString("name"), "ann");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not storing \"name\""));
    PlayerPrefs::SetString("name", std::string(PlayerPrefs::kMaxStringBytes, 'x'));
    EXPECT_EQ(PlayerPrefs::GetString("name").size(), PlayerPrefs::kMaxStringBytes) << "the bound itself fits";
}

TEST_F(PlayerPrefsTest, CrashMidWriteLeavesThePreviousFileIntact) {
    PlayerPrefs::SetInt("coins", 100);
    PlayerPrefs::SetString("name", "first");
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string before = ReadFile(file_);

    PlayerPrefs::SetInt("coins", 250);
    PlayerPrefs::SetString("name", "second");
    // Makes the next save break off after 10 bytes, which is the size of the leftover file checked
    // below.
    PlayerPrefs::InjectWriteFault(10);
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot write"));
    }
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    // The new text goes to a ".tmp" file beside the real one, so a write that breaks off cannot
    // touch the saved values.
    EXPECT_EQ(ReadFile(file_), before);
    fs::path tmp = file_;
    tmp += ".tmp";
    ASSERT_TRUE(fs::exists(tmp));
    EXPECT_EQ(fs::file_size(tmp), 10u);

    // After the "crash" the torn temp file is left over; only the real file is read back.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 100);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "first");

    // The next save replaces the leftover and succeeds.
    PlayerPrefs::SetInt("coins", 300);
    // Nothing here turns the fault off; it must not affect this save. The temp file is gone
    // afterwards, replaced by the finished real file.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(fs::exists(tmp));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("coins"), 300);
}

TEST_F(PlayerPrefsTest, UnwritableFolderReportsFailureAndKeepsChanges) {
    // A plain file stands where the path needs a folder, so creating it fails even for a user whom
    // permissions would not stop.
    WriteFile(dir_ / "blocker", "x");
    // To Open this looks like a store that has not been saved yet, so the trouble shows only on
    // Save.
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "blocker" / "prefs.json"));
    PlayerPrefs::SetInt("a", 1);
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot write"));
    EXPECT_TRUE(PlayerPrefs::HasUnsavedChanges());
    // A failed save keeps the values in memory, so a later one can try again.
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

TEST_F(PlayerPrefsTest, NonFiniteFloatsRoundTrip) {
    // JSON has no number for NaN, so the store needs a form of its own that it can read back.
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    ASSERT_TRUE(PlayerPrefs::HasKey("nan"));
    // The default is an ordinary number, so a lost entry cannot pass for NaN. isnan is needed
    // because NaN is not equal even to itself.
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan", 1.0f)));
}

}  // namespace

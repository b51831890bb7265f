/*
 * Runs SaveFile against real files in a temporary folder, covering typed values, backups, raw
 * bytes, renames and several kinds of damage. A typical test saves through one SaveFile, then
 * compares the bytes on disk or loads a copy under a new path, because contents read earlier may
 * be cached for a path. Damage comes from bytes written directly, from InjectWriteFault armed just
 * before a save, or from a killed child process. The recurring rule is that a failed operation
 * leaves both the file and the values read from it as they were.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/runtime/Log.h"
#include "engine/storage/SaveFile.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::SaveDateTime;
using engine::SaveFile;
using engine::SaveIntArray;
using engine::SaveIntArrayMap;
using engine::SaveIntList;
using engine::SaveStatus;
using engine::SaveUIntArray;
using Code = SaveStatus::Code;

namespace {

// Gives each test an empty folder of its own, plus helpers that read and write bytes without going
// through SaveFile.
class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("savefile_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed skips TearDown, and process ids are reused, so an old folder of the
        // same name may still be there.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void WriteFile(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are visible to
        // the next reader when the helper returns. Embedded NUL bytes are kept, since the string
        // carries its length.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A missing file gives an empty string, just like an empty file, so callers that care must
    // check for existence separately.
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // What a fresh run would read: the bytes on disk under a path never used in this process.
    SaveFile Reopened(const SaveFile& f) {
        // The counter gives each copy a new name; copy_file throws when the target already exists.
        // It also throws when the source is missing, so the file must have been saved first.
        fs::path copy = dir_ / ("reopened_" + std::to_string(++reopenCount_) + ".json");
        fs::copy_file(f.path(), copy);
        return SaveFile(copy);
    }

    // Saves each value under its own key, then reads all of them back from the bytes on disk.
    template <class T>
    void ExpectRoundTrips(const SaveFile& file, const std::string& name, const std::vector<T>& values,
                          const T& other) {
        // All saves come before the first load, so a save that damages an earlier key is caught.
        // With name "int", the third value goes under "int2".
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_TRUE(file.Save(name + std::to_string(i), values[i])) << name << i;
        }
        SaveFile again = Reopened(file);
        for (std::size_t i = 0; i < values.size(); ++i) {
            SaveStatus st;
            // A missing key also reports ok and returns the default, so a lost value shows only
            // where it differs from other. For bool that is the false entry.
            T got = again.Load(name + std::to_string(i), other, &st);
            EXPECT_TRUE(st.ok()) << name << i << ": " << st.message;
            if constexpr (std::is_same_v<T, float>) {
                // NaN is unequal even to itself, so the comparison below would fail on a correct
                // result. The constexpr test keeps isnan away from types that have no such
                // overload.
                if (std::isnan(values[i])) {
                    EXPECT_TRUE(std::isnan(got)) << name << i;
                    continue;
                }
            }
            // Floats are compared exactly too, so the stored form must keep enough digits to give
            // back the same value.
            EXPECT_EQ(got, values[i]) << name << i;
        }
    }

    // Building a SaveFile creates nothing on disk; the file appears with the first successful
    // save.
    SaveFile File(const std::string& name = "save.json") { return SaveFile(dir_ / name); }

    fs::path dir_;
    int reopenCount_ = 0;
};

TEST_F(SaveFileTest, EveryTypeRoundTripsThroughTheFile) {
    SaveFile file = File();
    // The current time is compared exactly after the round trip, so a stored form rounded to whole
    // seconds would fail.
    const SaveDateTime now = std::chrono::system_clock::now();

    ExpectRoundTrips<bool>(file, "bool", {true, false}, true);
    ExpectRoundTrips<int>(file, "int", {INT_MIN, INT_MAX, -999, 0}, 7);
    // NaN and the infinities have no JSON number form, so they need another representation in the
    // file.
    ExpectRoundTrips<float>(
        file, "float", {-999.0f, 0.25f, 1e-30f, std::numeric_limits<float>::max(), NAN, INFINITY, -INFINITY},
        3.0f);
    // Quotes, the backslash, the newline and the tab need escaping in JSON. The empty string
    // differs from the default "x", so an empty value cannot be taken for a missing one.
    ExpectRoundTrips<std::string>(file, "string", {"", "标记这个版本是否运行过", "a \"b\"\n\\c\t", "Empty……"},
                                  "x");
    ExpectRoundTrips<SaveDateTime>(file, "date", {SaveDateTime::min(), SaveDateTime::max(), now},
                                   SaveDateTime{});
    ExpectRoundTrips<SaveIntArray>(file, "ints", {{}, {1, -2, INT_MAX, INT_MIN}}, {9});
    ExpectRoundTrips<SaveUIntArray>(file, "uints", {{}, {0u, 5u, UINT_MAX}}, {9u});
    ExpectRoundTrips<SaveIntList>(file, "list", {{}, {10001, 10002}}, {9});
    // The map covers an empty array, an empty key and a key outside ASCII, as well as a map with
    // no entries.
    ExpectRoundTrips<SaveIntArrayMap>(file, "map", {{}, {{"1", {0, 0, 0}}, {"任务", {}}, {"", {-1}}}},
                                      {{"x", {1}}});

    // UTF-8 keys too.
    ASSERT_TRUE(file.Save("金币数量", 300));
    EXPECT_EQ(Reopened(file).Load("金币数量", 0), 300);
}

TEST_F(SaveFileTest, SavingReplacesAValueOfAnyTypeAndKeepsTheOthers) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("CoinsNumber", 100));
    ASSERT_TRUE(file.Save("UnlockStageCount", 4));
    // The key changes its type from int to string, so the stored type has to be replaced along
    // with the value.
    ASSERT_TRUE(file.Save("CoinsNumber", std::string("lots")));
    SaveFile again = Reopened(file);
    EXPECT_EQ(again.Load("CoinsNumber", ""), "lots");
    EXPECT_EQ(again.Load("UnlockStageCount", 1), 4);
    // The key appears once although it was saved twice. Insertion order and alphabetical order are
    // the same here, so this does not settle which one Keys uses.
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"CoinsNumber", "UnlockStageCount"}));
}

TEST_F(SaveFileTest, MissingFileOrKeyAnswersTheDefaultAndWritesNothing) {
    SaveFile file = File();
    SaveStatus st;
    EXPECT_EQ(file.Load("CoinsNumber", 42, &st), 42);
    // An absent file or key is a normal answer for Load and KeyExists. The status therefore does
    // not tell a default from a stored value; KeyExists does. Check, by contrast, reports NotFound
    // for the absent file.
    EXPECT_TRUE(st.ok());
    EXPECT_FALSE(file.KeyExists("CoinsNumber", &st));
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(file.Check().code, Code::NotFound);
    EXPECT_FALSE(file.Exists());

    ASSERT_TRUE(file.Save("a", 1));
    EXPECT_EQ(file.Load("b", SaveIntArray{10001}, &st), SaveIntArray{10001});
    EXPECT_TRUE(st.ok());
    EXPECT_FALSE(file.KeyExists("b"));
    EXPECT_TRUE(file.KeyExists("a"));
}

TEST_F(SaveFileTest, WrongTypeAnswersTheDefaultWithAWarning) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("n", 5));
    ASSERT_TRUE(file.Save("arr", SaveIntArray{1, 2}));
    ASSERT_TRUE(file.Save("list", SaveIntList{1, 2}));
    // The capture must exist before the loads whose warnings it counts.
    LogCapture log;
    SaveStatus st;
    EXPECT_FLOAT_EQ(file.Load("n", 1.5f, &st), 1.5f);
    EXPECT_EQ(st.code, Code::WrongType);
    // A conversion from 5 would give true, so the false default shows that none takes place.
    EXPECT_EQ(file.Load("n", false, &st), false);
    EXPECT_EQ(st.code, Code::WrongType);
    EXPECT_EQ(file.Load("n", "d", &st), "d");
    // An array and a list of the same ints are different types.
    EXPECT_EQ(file.Load("arr", SaveIntList{9}, &st), SaveIntList{9});
    EXPECT_EQ(st.code, Code::WrongType);
    EXPECT_EQ(file.Load("list", SaveIntArray{9}, &st), SaveIntArray{9});
    EXPECT_EQ(file.Load("arr", SaveUIntArray{9u}, &st), SaveUIntArray{9u});
    // One warning for each mismatched load above: three of "n", two of "arr" and one of "list".
    EXPECT_EQ(log.Count(LogLevel::Warning), 6);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"n\""));
    // The stored value is untouched.
    EXPECT_EQ(file.Load("n", 0), 5);
}

TEST_F(SaveFileTest, UnparsableFileIsReportedAndNeverOverwritten) {
    // Each entry is the whole content of a file. The binary case passes its length because its
    // first byte is NUL, which would end a C string at once. 4294967296 is 2^32 and would wrap to
    // 0 in a 32-bit integer, so the range must be checked before narrowing.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", "{\"a\":{\"type\":\"int\",\"value\":1"},
        {"binary", std::string("\x00\xff\x13garbage", 10)},
        {"array root", "[1,2]"},
        {"bare value", "{\"CoinsNumber\":5}"},
        {"missing type", "{\"CoinsNumber\":{\"value\":5}}"},
        {"extra member", "{\"CoinsNumber\":{\"type\":\"int\",\"value\":5,\"x\":1}}"},
        {"unknown type", "{\"CoinsNumber\":{\"type\":\"decimal\",\"value\":5}}"},
        {"value of another type", "{\"CoinsNumber\":{\"type\":\"int\",\"value\":\"5\"}}"},
        {"int out of range", "{\"CoinsNumber\":{\"type\":\"int\",\"value\":4294967296}}"},
        {"negative uint", "{\"p\":{\"type\":\"uint_array\",\"value\":[1,-1]}}"},
        {"map of non-arrays", "{\"m\":{\"type\":\"string_int_array_map\",\"value\":{\"1\":3}}}"},
        {"bad float text", "{\"f\":{\"type\":\"float\",\"value\":\"fast\"}}"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [name, bytes] = cases[i];
        SCOPED_TRACE(name);
        // A separate file per case keeps the cached state and the once-only error of one case out
        // of the next.
        SaveFile file = File("bad_" + std::to_string(i) + ".json");
        ASSERT_TRUE(file.Save("CoinsNumber", 7));  // cached first, then broken behind the package's back
        WriteFile(file.path(), bytes);

        LogCapture log;
        SaveStatus st;
        // The key was saved a moment ago, so answering from the cache would give true. The changed
        // file has to be noticed.
        EXPECT_FALSE(file.KeyExists("CoinsNumber", &st));
        EXPECT_EQ(st.code, Code::Unreadable);
        EXPECT_EQ(file.Load("CoinsNumber", 0, &st), 0);
        EXPECT_EQ(st.code, Code::Unreadable);
        EXPECT_EQ(file.Check().code, Code::Unreadable);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "the parse error is logged once per broken file";

        // Both calls would have to rewrite the file, so they must refuse; the byte comparison that
        // follows confirms that the damaged content stays.
        EXPECT_EQ(file.Save("CoinsNumber", 9).code, Code::Unreadable);
        EXPECT_EQ(file.DeleteKey("CoinsNumber").code, Code::Unreadable);
        EXPECT_EQ(ReadFile(file.path()), bytes);
    }
}

// A FIFO or a folder in the save file's place is unreadable like any damage: logged once, and
// never opened, since a FIFO holds its reader in open() until a writer comes.
TEST_F(SaveFileTest, NonRegularFilesAreUnreadableAndNeverWaitedOn) {
    struct Case {
        const char* name;
        bool fifo;
        bool restoresOverIt;  // a folder cannot be replaced by a file
    };
    for (const Case& c : {Case{"fifo", true, true}, Case{"folder", false, false}}) {
        SCOPED_TRACE(c.name);
        SaveFile file = File(std::string(c.name) + ".json");
        ASSERT_TRUE(file.Save("CoinsNumber", 7));
        // This backup is taken while the file is still good. The restore at the end of the loop
        // reads its 7.
        ASSERT_TRUE(file.Backup());
        // mkfifo fails if the path already exists, so the regular file has to go first.
        fs::remove(file.path());
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(file.path().c_str(), 0644), 0);
        } else {
            // The inner folder makes the outer one non-empty, so a plain remove cannot clear it
            // out of the way.
            fs::create_directories(file.path() / "inside");
        }
        // The test plays the writer that would release a reader blocked in open(), and notes
        // whether one was waiting.
        std::atomic<bool> done{false}, readerWaited{false};
        std::thread writer([&] {
            while (!done) {
                // A non-blocking open for writing fails on a FIFO that no reader has open, and
                // always fails on a folder. A valid descriptor therefore means that a reader was
                // there. A blocked reader stays blocked until a writer comes, so polling cannot
                // miss it.
                const int fd = ::open(file.path().c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerWaited = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        LogCapture log;
        SaveStatus st;
        EXPECT_FALSE(file.KeyExists("CoinsNumber", &st));
        EXPECT_EQ(st.code, Code::Unreadable) << st.message;
        // Many reads in a row show that the error is not logged again and that no read hangs.
        for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(file.Load("CoinsNumber", 0, &st), 0);
        EXPECT_EQ(st.code, Code::Unreadable);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "logged once, not at every read";
        EXPECT_EQ(file.Save("CoinsNumber", 9).code, Code::Unreadable);
        EXPECT_EQ(file.LoadRaw(&st), "");
        EXPECT_EQ(st.code, Code::Unreadable);
        EXPECT_EQ(file.Backup().code, Code::Unreadable) << "the good backup stays";
        // The flag must be set before join, or the thread never ends. Between its start and the
        // join only EXPECT checks are used: a failing ASSERT would return and destroy a joinable
        // thread, which terminates the process. The thread must also stop before the restore, as a
        // regular file opens for writing at once and would look like a waiting reader.
        done = true;
        writer.join();
        EXPECT_FALSE(readerWaited);

        EXPECT_EQ(file.RestoreBackup().ok(), c.restoresOverIt);
        if (c.restoresOverIt) {
            EXPECT_EQ(file.Load("CoinsNumber", 0), 7);
        }
    }
}

TEST_F(SaveFileTest, BackupAndRestore) {
    SaveFile file = File();
    EXPECT_EQ(file.backupPath(), dir_ / "save.json.bac");
    EXPECT_EQ(file.Backup().code, Code::NotFound);
    EXPECT_EQ(file.RestoreBackup().code, Code::NotFound);

    ASSERT_TRUE(file.Save("UnlockStageCount", 10));
    ASSERT_TRUE(file.Save("CoinsNumber", 300));
    ASSERT_TRUE(file.Backup());
    EXPECT_EQ(ReadFile(file.backupPath()), ReadFile(file.path()));
    // The backup is a complete save file and can be opened as one.
    EXPECT_EQ(SaveFile(file.backupPath()).Load("UnlockStageCount", 1), 10);

    ASSERT_TRUE(file.Save("UnlockStageCount", 1));
    ASSERT_TRUE(file.Save("Extra", true));
    ASSERT_TRUE(file.RestoreBackup());
    EXPECT_EQ(file.Load("UnlockStageCount", 0), 10);
    // A restore replaces the whole content instead of merging, so a key added after the backup
    // disappears. The same object sees this without being reopened.
    EXPECT_FALSE(file.KeyExists("Extra"));
    EXPECT_EQ(Reopened(file).Load("CoinsNumber", 0), 300);

    // Restoring onto a missing file recreates it.
    ASSERT_TRUE(file.Delete());
    ASSERT_TRUE(file.RestoreBackup());
    EXPECT_EQ(file.Load("CoinsNumber", 0), 300);
}

TEST_F(SaveFileTest, BrokenFilesNeverTakePartInBackupOrRestore) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("CoinsNumber", 300));
    ASSERT_TRUE(file.Backup());
    const std::string goodBackup = ReadFile(file.backupPath());

    LogCapture log;
    WriteFile(file.path(), "{broken");
    // Copying the damaged file would destroy the last good state, so Backup checks its source
    // first.
    EXPECT_EQ(file.Backup().code, Code::Unreadable);
    EXPECT_EQ(ReadFile(file.backupPath()), goodBackup);
    // Damage in the file being replaced does not block a restore; only the backup has to be
    // readable.
    ASSERT_TRUE(file.RestoreBackup());
    EXPECT_EQ(file.Load("CoinsNumber", 0), 300);

    const std::string good = ReadFile(file.path());
    WriteFile(file.backupPath(), "{broken");
    // The reverse case: a damaged backup must not replace a good file.
    EXPECT_EQ(file.RestoreBackup().code, Code::Unreadable);
    EXPECT_EQ(ReadFile(file.path()), good);
}

TEST_F(SaveFileTest, RawBytesOutAndIn) {
    SaveFile file = File();
    SaveStatus st;
    EXPECT_EQ(file.LoadRaw(&st), "");
    EXPECT_EQ(st.code, Code::NotFound);

    ASSERT_TRUE(file.Save("UnlockStageCount", 12));
    ASSERT_TRUE(file.Save("StageAllMessageJson", "{\"1\":3}"));
    const std::string bytes = file.LoadRaw(&st);
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(bytes, ReadFile(file.path()));

    // Another file takes the bytes over whole, as a downloaded copy would.
    SaveFile other = File("download.tmp");
    ASSERT_TRUE(other.Save("UnlockStageCount", 1));
    ASSERT_TRUE(other.Save("OnlyHere", 1));
    // SaveRaw replaces the content as a whole, so the keys saved just before do not survive.
    ASSERT_TRUE(other.SaveRaw(bytes));
    EXPECT_EQ(other.Load("UnlockStageCount", 0), 12);
    EXPECT_EQ(other.Load("StageAllMessageJson", ""), "{\"1\":3}");
    EXPECT_FALSE(other.KeyExists("OnlyHere"));

    // Raw bytes are stored unchecked; reading them as a save file reports them.
    const std::string junk("\x89PNG\r\n\x1a\n\0\0", 10);
    LogCapture log;
    ASSERT_TRUE(other.SaveRaw(junk));
    // The junk ends in two NUL bytes, so it comes back equal only if storing and loading go by
    // length.
    EXPECT_EQ(other.LoadRaw(), junk);
    EXPECT_EQ(other.Check().code, Code::Unreadable);
}

TEST_F(SaveFileTest, RenameAndDelete) {
    SaveFile download = File("ABC.tmp");
    SaveFile save = File();
    ASSERT_TRUE(download.Save("CoinsNumber", 900));
    ASSERT_TRUE(save.Save("CoinsNumber", 5));
    ASSERT_TRUE(save.Save("Stale", 5));

    ASSERT_TRUE(SaveFile::RenameFile(download.path(), save.path()));
    EXPECT_FALSE(download.Exists());
    // This path was last saved with 5 through the same object, so the rename must invalidate what
    // was remembered for the target.
    EXPECT_EQ(save.Load("CoinsNumber", 0), 900);
    EXPECT_FALSE(save.KeyExists("Stale"));
    // The source path must be forgotten too, or the old 900 would still be answered.
    EXPECT_EQ(download.Load("CoinsNumber", -1), -1);

    LogCapture log;
    EXPECT_EQ(SaveFile::RenameFile(download.path(), save.path()).code, Code::NotFound);
    EXPECT_EQ(save.Load("CoinsNumber", 0), 900);

    ASSERT_TRUE(save.Save("Other", 1));
    ASSERT_TRUE(save.DeleteKey("CoinsNumber"));
    // Deleting a key that is not there counts as success.
    ASSERT_TRUE(save.DeleteKey("never there"));
    SaveFile again = Reopened(save);
    EXPECT_FALSE(again.KeyExists("CoinsNumber"));
    EXPECT_TRUE(again.KeyExists("Other"));

    ASSERT_TRUE(SaveFile::DeleteFile(save.path()));
    EXPECT_FALSE(SaveFile::FileExists(save.path()));
    EXPECT_EQ(save.Load("Other", 0), 0);
    EXPECT_TRUE(SaveFile::DeleteFile(save.path())) << "deleting a missing file is no failure";
    // The next save starts a new file.
    ASSERT_TRUE(save.Save("Archive_bind_id", "id"));
    // "Other" was in the file before it was deleted and must not return from memory with the next
    // save.
    EXPECT_EQ(Reopened(save).Keys(), std::vector<std::string>{"Archive_bind_id"});
}

TEST_F(SaveFileTest, InterruptedWriteLeavesTheFileAsItWas) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("CoinsNumber", 100));
    const std::string before = ReadFile(file.path());

    LogCapture log;
    // A fault is used up by one write: the save of 300 further down succeeds without anything
    // being reset.
    SaveFile::InjectWriteFault(12);
    EXPECT_EQ(file.Save("CoinsNumber", 200).code, Code::IoError);
    EXPECT_EQ(ReadFile(file.path()), before);
    EXPECT_TRUE(fs::exists(dir_ / "save.json.tmp")) << "the torn temporary file of the 'crash'";
    EXPECT_EQ(file.Load("CoinsNumber", 0), 100) << "memory does not run ahead of the file";
    EXPECT_EQ(Reopened(file).Load("CoinsNumber", 0), 100);

    // A leftover temporary file is never read, and the next write goes through.
    WriteFile(dir_ / "save.json.tmp", "{\"CoinsNumber\":{\"type\":\"int\",\"value\":666}}");
    // The leftover is valid and holds 666, so a reader that picked it up would give itself away by
    // the value.
    EXPECT_EQ(SaveFile(file.path()).Load("CoinsNumber", 0), 100);
    ASSERT_TRUE(file.Save("CoinsNumber", 300));
    EXPECT_EQ(Reopened(file).Load("CoinsNumber", 0), 300);
    EXPECT_FALSE(fs::exists(dir_ / "save.json.tmp"));

    // A failed first write creates no file.
    SaveFile fresh = File("fresh.json");
    SaveFile::InjectWriteFault(0);
    EXPECT_FALSE(fresh.Save("a", 1));
    EXPECT_FALSE(fresh.Exists());
    // The failed save must leave no trace in memory either.
    EXPECT_FALSE(fresh.KeyExists("a"));
}

TEST_F(SaveFileTest, ABatchIsWrittenWholeOrNotAtAll) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("CoinsNumber", 100));
    ASSERT_TRUE(file.Save("StageAllMessageJson", "stars 2"));
    const std::string before = ReadFile(file.path());

    LogCapture log;
    SaveFile::InjectWriteFault(20);
    engine::SaveBatch torn;
    torn.Set("StageAllMessageJson", std::string("stars 3")).Set("CoinsNumber", 105).Set("New", true);
    EXPECT_EQ(file.Save(torn).code, Code::IoError);
    EXPECT_EQ(ReadFile(file.path()), before);
    // The first object checks what this process remembers, the second what is on disk.
    for (const SaveFile& f : {file, Reopened(file)}) {
        EXPECT_EQ(f.Load("CoinsNumber", 0), 100);
        EXPECT_EQ(f.Load("StageAllMessageJson", ""), "stars 2");
        EXPECT_FALSE(f.KeyExists("New"));
    }

    engine::SaveBatch refused;
    // "Big" is one byte over the limit while "CoinsNumber" is acceptable alone, so the values must
    // all be checked before anything is written.
    refused.Set("CoinsNumber", 105).Set("Big", std::string(SaveFile::kMaxStringBytes + 1, 'x'));
    EXPECT_EQ(file.Save(refused).code, Code::BadValue);
    EXPECT_EQ(ReadFile(file.path()), before) << "one refused value keeps the others out as well";

    engine::SaveBatch whole;
    whole.Set("StageAllMessageJson", std::string("stars 3")).Set("CoinsNumber", 104).Set("CoinsNumber", 105);
    ASSERT_TRUE(file.Save(whole));
    EXPECT_EQ(Reopened(file).Load("CoinsNumber", 0), 105) << "a key given twice keeps its last value";
    EXPECT_EQ(Reopened(file).Load("StageAllMessageJson", ""), "stars 3");
    EXPECT_TRUE(file.Save(engine::SaveBatch{})) << "an empty batch writes nothing and fails nothing";
}

TEST_F(SaveFileTest, InvalidUtf8IsRefusedWithoutTouchingTheFile) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("ok", 1));
    const std::string before = ReadFile(file.path());
    LogCapture log;
    // The byte 0xFF never occurs in UTF-8; here it is in the key. The next line tests a value:
    // 0xC3 opens a two-byte sequence, but "(" is not a continuation byte.
    EXPECT_EQ(file.Save(std::string("bad\xff"), 2).code, Code::BadValue);
    EXPECT_EQ(file.Save("text", std::string("\xc3(")).code, Code::BadValue);
    EXPECT_EQ(ReadFile(file.path()), before);
    EXPECT_EQ(file.Keys(), std::vector<std::string>{"ok"});
}

// A file above 16 MB is damage: refused as unreadable before it is read, never overwritten;
// a text above the bound is refused when it is saved.
TEST_F(SaveFileTest, OversizedFilesAndTextsAreRefused) {
    SaveFile file = File();
    ASSERT_TRUE(file.Save("coins", 5));
    ASSERT_TRUE(file.Backup());
    // One byte above the limit, so this also pins down where the limit lies.
    WriteFile(file.path(), std::string(SaveFile::kMaxFileBytes + 1, ' '));
    LogCapture log;
    EXPECT_EQ(file.Check().code, Code::Unreadable);
    EXPECT_NE(file.Check().message.find("larger than 16 MB"), std::string::npos) << file.Check().message;
    EXPECT_FALSE(file.Save("coins", 6));
    EXPECT_EQ(fs::file_size(file.path()), SaveFile::kMaxFileBytes + 1) << "never overwritten";
    EXPECT_EQ(file.LoadRaw().size(), 0u);
    ASSERT_TRUE(file.RestoreBackup());
    EXPECT_EQ(file.Load("coins", 0), 5);

    // A text of exactly the maximum length is accepted; the bound is inclusive.
    ASSERT_TRUE(file.Save("name", std::string(SaveFile::kMaxStringBytes, 'a')));
    const std::string before = ReadFile(file.path());
    const SaveStatus st = file.Save("name", std::string(SaveFile::kMaxStringBytes + 1, 'b'));
    EXPECT_EQ(st.code, Code::BadValue);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "bytes of text"));
    EXPECT_EQ(ReadFile(file.path()), before);
}

// A writer killed at a random moment of a long run of saves leaves a file that opens, each key
// holding its old or its new value; a reader meanwhile never sees a torn file.
TEST_F(SaveFileTest, KilledWriterLeavesAConsistentFile) {
    SaveFile file = File();
    constexpr int kKeys = 20;
    // Each key exists before the fork, so a -1 in the final check can only mean a lost key.
    for (int k = 0; k < kKeys; ++k) ASSERT_TRUE(file.Save("key" + std::to_string(k), 0));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test framework, where its TearDown would delete the
    // folder the parent is using. It either runs until it is killed or leaves through _exit, which
    // skips cleanup.
    if (child == 0) {
        for (int round = 1;; ++round)
            for (int k = 0; k < kKeys; ++k)
                if (!file.Save("key" + std::to_string(k), round)) ::_exit(3);
    }
    // Read along until the writer is a few rounds in, then kill it (whatever the reads showed).
    int lastSeen = 0;
    SaveStatus readStatus;
    // The deadline keeps the parent from waiting forever if the child stops saving.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lastSeen < 5 && readStatus.ok() && std::chrono::steady_clock::now() < deadline) {
        // The parent must notice writes made by another process; answering from its cached 0 would
        // never reach 5.
        lastSeen = file.Load("key0", -1, &readStatus);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
    ::kill(child, SIGKILL);
    int wstatus = 0;
    // The child is reaped before the other checks, because a failing ASSERT returns at once and
    // would leave it behind.
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(readStatus.ok()) << "a reader saw a torn file: " << readStatus.message;
    // An exit through _exit(3) after a failed save is not a signal, so it is caught here.
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "writer stopped on its own: " << wstatus;
    ASSERT_GE(lastSeen, 5);

    SaveFile after = Reopened(file);
    ASSERT_TRUE(after.Check()) << after.Check().message;
    // Keys are written in order, so a consistent file holds round r in a prefix and r - 1 after it.
    const int first = after.Load("key0", -1);
    int prev = first;
    // If the kill comes in round 7 after key4, keys 0 to 4 hold 7 and the rest hold 6. The single
    // step down at key5 passes as prev - 1. A rise fails the first check, and a second step down
    // to 5 fails the comparison with first - 1.
    for (int k = 0; k < kKeys; ++k) {
        const int v = after.Load("key" + std::to_string(k), -1);
        EXPECT_TRUE(v == prev || v == prev - 1) << "key" << k << " = " << v << " after " << prev;
        EXPECT_GE(v, first - 1);
        prev = v;
    }
}

}  // namespace

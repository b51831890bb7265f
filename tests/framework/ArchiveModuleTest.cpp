/*
 * Runs a game's save archive through simulated frames, with its save file in a temporary directory
 * and a test server standing for the cloud. Each frame advances game time, polls the web requests
 * and then updates the archive, so reads, spread saves and callbacks move on while a test pumps
 * frames. The read-back has to be started and finished before saves are honoured. Uploads send the
 * save file under the bound account's name. Downloads land in a temporary file, which applying a
 * copy then puts in place of the save before a restart is requested through the launch manager.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/V.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VArchiveModule.h"
#include "support/TestServer.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::SaveFile;
using engine::Time;

namespace {

// An account and the cloud name of its copy (upper-case MD5 of "googleuser1234567890").
const std::string kPlatform = "googleuser";
const std::string kId = "1234567890";
const std::string kCloudName = "38E402127030B7AA7A0FA88A1EC4B974.zv3";
// Used both to aim a fault at this one request and to count its hits. The first segment must match
// the product name given to the archive in SetUp.
const std::string kGetPath = "/bounce/googleuser/" + kCloudName;
// A second account: MD5 of "googleuser9876543210".
const std::string kOtherId = "9876543210";
const std::string kOtherGetPath = "/bounce/googleuser/95D5FC14D91597C66693620D195D2ADA.zv3";

// Binary mode keeps the bytes as stored, so two files can be compared exactly. A missing file
// gives an empty string rather than an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A game archive with values of its own: it reads them back first and saves them first.
struct GameArchive : VArchiveModule {
    ENGINE_TYPE(GameArchive, VArchiveModule)
  public:
    // Each entry ends in the frame number, so a test can check the order of the calls and their
    // timing with one comparison.
    std::vector<std::string> journal;
    bool failRead = false;

  protected:
    // Its own entries go in before the base's are appended; the read-back walks the list in this
    // order.
    void CollectProperties(std::vector<ArchiveProperty>& out) override {
        out.push_back(
            {"coins", [this] { journal.push_back("read coins@" + std::to_string(Time::frameCount())); }});
        out.push_back({"stars", [this] {
                           // Throws before the journal entry is made, so a failed read leaves no
                           // trace there and shows up in the log instead.
                           if (failRead) throw std::runtime_error("boom");
                           journal.push_back("read stars@" + std::to_string(Time::frameCount()));
                       }});
        VArchiveModule::CollectProperties(out);
    }
    // Same order as for the properties: the game's method first, then the base's. The lambda
    // captures this, so the list must not outlive the archive.
    void CollectSaveMethods(std::vector<SaveMethod>& out) override {
        out.push_back({"ZV_coins", [this] {
                           journal.push_back("save coins@" + std::to_string(Time::frameCount()));
                           // Tests look for 120 to prove that a save ran. Any other value under
                           // this key was put there by the test itself.
                           default_setting().Save("coins", 120);
                       }});
        VArchiveModule::CollectSaveMethods(out);
    }
};

class ArchiveModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests rely on frame numbers and on the first ten seconds of game time, so the clock must
        // not carry over from an earlier test.
        Time::Reset();
        SetShowLog(true);
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("archive_module_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The data path belongs to the whole process, so the old value is fetched before it is
        // replaced and TearDown puts it back.
        savedData_ = engine::Application::persistentDataPath();
        engine::Application::setPersistentDataPath(dir_.string());
        engine::PlayerPrefs::Open(dir_ / "prefs.json");
        savedTimeout_ = engine::WebRequests::Settings().defaultTimeoutSeconds;
        archive_ = std::make_shared<GameArchive>();
        archive_->product_name = "bounce";
    }
    void TearDown() override {
        // Test callbacks capture locals by reference and those are gone by now, so no request may
        // stay in flight for a later test to poll.
        engine::WebRequests::AbortAll();
        engine::WebRequests::Settings().defaultTimeoutSeconds = savedTimeout_;
        engine::World::Reset();
        VLaunchManager::ResetWaiting();
        VLaunchManager::SetArchiveSaveAll(nullptr);
        // Points the preferences away from the file before its directory is removed below.
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPersistentDataPath(savedData_);
        fs::remove_all(dir_);
    }

    void Frame() {
        // A step of 0.02 s means that ten seconds of game time take about 500 frames.
        Time::BeginFrame(0.02f);
        engine::WebRequests::Poll();
        archive_->DoUpdate();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until `done` holds or the real-time limit passes.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first frame, so one that already holds returns true
        // without running any.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            // Gives the server real time to answer. Game time gains 20 ms for at least 2 ms of
            // real time, so it runs up to ten times faster than the clock that limits the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Read-back started and finished, so saves are honoured.
    void Launched() {
        archive_->ReadAll();
        // A fatal assertion leaves only this helper; the calling test would still go on with its
        // next line.
        ASSERT_TRUE(RunUntil([&] { return archive_->pendingReadCount() == 0; }));
        // Drops the read entries, so what tests find in the journal afterwards comes from saves.
        archive_->journal.clear();
    }
    void UseServer(testsupport::TestServer& server) {
        ASSERT_TRUE(server.ok());
        // The address is stored in the current archive, so a test that replaces the archive must
        // call this again.
        archive_->cloud_url = server.Url("");
    }
    // Asks the current archive each time, so it also holds after a test has put another archive in
    // place.
    SaveFile Save() const { return archive_->default_setting(); }

    fs::path dir_;
    std::string savedData_;
    double savedTimeout_ = 0;
    std::shared_ptr<GameArchive> archive_;
};

// ---- read-back and saving ----

TEST_F(ArchiveModuleTest, ReadBackRunsOnePropertyEverySecondFrameAndBlocksSavingUntilDone) {
    // Frames alone do not start the read-back. With ReadAll not yet called, even a full save must
    // do nothing.
    Frames(4);
    archive_->SaveAll(true);
    EXPECT_TRUE(archive_->journal.empty()) << "nothing before the launch loader has finished";

    archive_->ReadAll();
    // Taken before any frame runs, so the whole list is still waiting.
    const size_t total = archive_->pendingReadCount();
    EXPECT_EQ(total, 5u) << "the game's two values and the base's three";
    std::vector<int64_t> readFrames;
    // Five reads at two frames each need about ten frames; the limit of 40 ends the loop if the
    // walk gets stuck.
    while (archive_->pendingReadCount() > 0 && Time::frameCount() < 40) {
        const size_t before = archive_->pendingReadCount();
        Frame();
        // A drop in the count marks the frame in which a read took place. The base's reads leave
        // no journal entry, so the journal alone would miss them.
        if (archive_->pendingReadCount() != before) readFrames.push_back(Time::frameCount());
        // Once the last read is done a save is honoured, and it would add a "save coins" entry
        // that breaks the journal check below.
        if (archive_->pendingReadCount() > 0) {
            archive_->SaveAll(true);  // a focus loss during the read-back
            archive_->SaveAll(false);
        }
    }
    ASSERT_EQ(readFrames.size(), total);
    for (size_t i = 0; i < readFrames.size(); ++i) {
        // Reads in frames 6, 8, 10, 12 and 14 would pass. Frames 6 and 7 would fail here, and 6
        // and 10 would fail the distance check.
        EXPECT_EQ(readFrames[i] % 2, 0) << "even frames only";
        if (i > 0) {
            EXPECT_EQ(readFrames[i] - readFrames[i - 1], 2) << "one per second frame";
        }
    }
    EXPECT_EQ(archive_->journal, (std::vector<std::string>{"read coins@" + std::to_string(readFrames[0]),
                                                           "read stars@" + std::to_string(readFrames[1])}))
        << "the derived archive's values first, and no save while reading";
    EXPECT_FALSE(Save().Exists());

    LogCapture log;
    // The same call that was ignored during the read-back now writes at once, within the current
    // frame.
    archive_->SaveAll(true);
    EXPECT_EQ(archive_->journal.back(), "save coins@" + std::to_string(Time::frameCount()));
    EXPECT_EQ(Save().Load("coins", 0), 120);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "存档写盘成功……"));
}

TEST_F(ArchiveModuleTest, AFailingReadIsLoggedAndTheWalkGoesOn) {
    archive_->failRead = true;
    LogCapture log;
    archive_->ReadAll();
    ASSERT_TRUE(RunUntil([&] { return archive_->pendingReadCount() == 0; }));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "读取存档失败,name = stars,error boom"));
    // The failed property still left the waiting list, so it does not block saving for the rest of
    // the session.
    archive_->SaveAll(true);
    EXPECT_EQ(Save().Load("coins", 0), 120);
}

TEST_F(ArchiveModuleTest, SpreadSaveWaitsTenSecondsThenSavesOneMethodPerEvenFrame) {
    Launched();
    archive_->SaveAll(false);
    // The read-back takes only a fraction of a second of game time, so the request comes well
    // inside the waiting period.
    EXPECT_FALSE(archive_->spreadSaving()) << "the first ten seconds of game time";
    while (Time::time() <= 10.0) Frame();
    archive_->SaveAll(false);
    EXPECT_TRUE(archive_->spreadSaving());
    LogCapture log;
    std::vector<int64_t> frames;
    // The loop starts after roughly 500 frames, so the limit of 2000 leaves ample room and only
    // stops a spread save that never ends.
    while (archive_->spreadSaving() && Time::frameCount() < 2000) {
        const size_t before = archive_->journal.size();
        Frame();
        if (archive_->journal.size() != before) frames.push_back(Time::frameCount());
    }
    // Only the game's method writes to the journal. Frames spent on methods of the base would not
    // be counted here.
    ASSERT_EQ(frames.size(), 1u) << "the game's one method ran once";
    EXPECT_EQ(frames[0] % 2, 0);
    EXPECT_EQ(Save().Load("coins", 0), 120);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "存档写盘成功……"));

    archive_->SaveAll(false);
    ASSERT_TRUE(archive_->spreadSaving());
    // No frame runs between the two calls, so the spread save is still open when the full one
    // replaces it.
    archive_->SaveAll(true);
    EXPECT_FALSE(archive_->spreadSaving()) << "a full save ends a spread one";
}

// ---- binding ----

TEST_F(ArchiveModuleTest, BindingIsReadOnceFromTheSaveFileAndWrittenByTheFullSave) {
    // These two getters are what fixes the binding in memory; the value written straight to the
    // file afterwards comes too late.
    EXPECT_EQ(archive_->bind_platform_name(), "");
    EXPECT_EQ(archive_->bind_platform_id(), "");
    Save().Save("Archive_bind_platform", "late");
    EXPECT_EQ(archive_->bind_platform_name(), "") << "not read again";

    struct Case {
        const char* label;
        std::string platform, id;
        bool result;
        const char* error;  // nullptr: none
    };
    // The rows share one archive and must stay in this order: the third creates the binding that
    // the fourth repeats and the fifth collides with. The refused rows before it must leave the
    // archive unbound.
    const Case cases[] = {
        {"empty platform", "", kId, false, "参数无效……"},
        {"empty id", kPlatform, "", false, "参数无效……"},
        {"a first binding", kPlatform, kId, true, nullptr},
        {"the same pair again", kPlatform, kId, true, nullptr},
        {"another account while bound", kPlatform, kOtherId, false, "需要切换存放,请调用别的接口……"},
    };
    archive_->cloud_url = "http://127.0.0.1:9";  // nothing is sent in this test
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        EXPECT_EQ(archive_->BindAccountInfo(c.platform, c.id), c.result);
        if (c.error) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        }
        EXPECT_FALSE(log.Contains(kId)) << "the account id is never logged in the clear";
    }
    EXPECT_EQ(archive_->bind_platform_name(), kPlatform);
    EXPECT_EQ(archive_->bind_platform_id(), kId);
    // Without a finished read-back the full save below would be ignored.
    Launched();
    archive_->SaveAll(true);
    // The full save replaces the "late" that was written directly to the file at the start.
    EXPECT_EQ(Save().Load("Archive_bind_platform", ""), kPlatform);
    EXPECT_EQ(Save().Load("Archive_bind_id", ""), kId);
}

// ---- upload ----

TEST_F(ArchiveModuleTest, UploadSendsTheSaveFileUnderTheAccountsCloudName) {
    testsupport::TestServer server;
    UseServer(server);
    Launched();
    // Written straight to the file, so the upload has content that did not come from the archive's
    // own save methods.
    Save().Save("level", 7);
    LogCapture log;
    ASSERT_TRUE(archive_->BindAccountInfo(kPlatform, kId));  // queues an upload of its own
    std::vector<bool> results;
    archive_->UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<bool>{true});

    const fs::path stored = server.root() / "bounce" / kPlatform / kCloudName;
    ASSERT_TRUE(fs::exists(stored));
    EXPECT_EQ(ReadFile(stored), ReadFile(Save().path())) << "the bytes of the save file, unchanged";
    EXPECT_EQ(Save().Load("Archive_bind_id", ""), kId) << "the binding was saved before the upload";
    // One upload comes from the binding and one from the explicit call; they are not merged into a
    // single request.
    EXPECT_EQ(server.Hits("/upload_data_file.php"), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "开始上传存档,"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "存档上传成功,result OK"));
    EXPECT_FALSE(log.Contains(kId));
    // Looks for the first eight characters only, so a name that was cut short in the log would be
    // caught too.
    EXPECT_FALSE(log.Contains(kCloudName.substr(0, 8))) << "the cloud name is masked";
}

TEST_F(ArchiveModuleTest, AnUploadWaitsForTheReadBackSoTheCopyHoldsTheBinding) {
    testsupport::TestServer server;
    UseServer(server);
    archive_->ReadAll();
    // Guards the test itself: with nothing left to read, the wait it checks would not happen.
    ASSERT_GT(archive_->pendingReadCount(), 0u);
    ASSERT_TRUE(archive_->BindAccountInfo(kPlatform, kId));  // its upload waits
    std::vector<bool> results;
    archive_->UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
    // One frame performs at most one read, so the list cannot be empty yet and neither upload may
    // have left.
    Frame();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(server.Hits("/upload_data_file.php"), 0);
    ASSERT_TRUE(RunUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(archive_->pendingReadCount(), 0u);
    // Opens the server's file as a save file, to show that the binding is inside the uploaded copy
    // and not just in memory.
    const SaveFile stored(server.root() / "bounce" / kPlatform / kCloudName);
    EXPECT_EQ(stored.Load("Archive_bind_id", ""), kId);
}

TEST_F(ArchiveModuleTest, UploadsWithoutBindingFailOnePerFrame) {
    Launched();
    std::vector<std::pair<int64_t, bool>> results;
    for (int i = 0; i < 3; ++i)
        archive_->UploadArchive2Cloud([&](bool ok) { results.push_back({Time::frameCount(), ok}); });
    // A request without a callback is allowed and must fail quietly like the others.
    archive_->UploadArchive2Cloud(nullptr);
    // Four requests at one per frame fit into five frames.
    Frames(5);
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_FALSE(results[i].second);
        if (i > 0) {
            // Results in frames 1, 2 and 3 pass; two in the same frame would give a distance of 0.
            EXPECT_EQ(results[i].first - results[i - 1].first, 1);
        }
    }
}

TEST_F(ArchiveModuleTest, UploadFailuresReachTheCallback) {
    struct Case {
        const char* label;
        std::string control;
        double timeout;
    };
    // Each fault is limited to the upload path. The stall of 20 lies far beyond the time-out of 1,
    // so the time-out has to end that request.
    const Case cases[] = {
        {"server error", "fail=500&path=/upload_data_file.php", 30},
        {"stalled server, after the time-out", "stall=20&path=/upload_data_file.php", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TestServer server;
        UseServer(server);
        ASSERT_TRUE(server.Control(c.control));
        // Set before any request is made in this case; TearDown restores the old value for later
        // tests.
        engine::WebRequests::Settings().defaultTimeoutSeconds = c.timeout;
        // A new archive per case starts without a binding, because the binding is held in memory
        // once read. It also has no cloud address, hence the second UseServer call below.
        archive_ = std::make_shared<GameArchive>();
        archive_->product_name = "bounce";
        UseServer(server);
        Launched();
        archive_->SaveAll(true);
        LogCapture log;
        ASSERT_TRUE(archive_->BindAccountInfo(kPlatform, kId));
        std::vector<bool> results;
        archive_->UploadArchive2Cloud([&](bool ok) { results.push_back(ok); });
        // The upload queued by the binding fails as well, so the limit has to cover more than one
        // time-out: 11 seconds in the stalled case.
        ASSERT_TRUE(RunUntil([&] { return results.size() == 1; }, c.timeout + 10));
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_TRUE(log.Contains(LogLevel::Error, "存档上传错误 error "));
        // The binding is saved before an upload. Left in the file, it would be read by the next
        // case's archive.
        Save().Delete();
    }
}

// ---- download ----

struct Answer {
    // The arguments of one callback call, kept in order of arrival so a test can tell which
    // account was answered when.
    std::string platform, id;
    bool ok;
    std::string file;
};

TEST_F(ArchiveModuleTest, DownloadWritesTheCopyAndA404MeansNoCopy) {
    testsupport::TestServer server;
    UseServer(server);
    const fs::path copy = server.root() / "bounce" / kPlatform / kCloudName;
    // The copy is placed directly in the server's directory, so this test depends on no upload.
    fs::create_directories(copy.parent_path());
    SaveFile(copy).Save("coins", 999);
    const fs::path temp = archive_->TempDownloadPath(kPlatform, kId);
    const fs::path otherTemp = archive_->TempDownloadPath(kPlatform, kOtherId);
    // Stands for the result of an earlier download, which must not be taken for a copy the server
    // still has.
    SaveFile(otherTemp).SaveRaw("an older download");

    std::vector<Answer> answers;
    auto record = [&](const std::string& p, const std::string& i, bool ok, const std::string& f) {
        answers.push_back({p, i, ok, f});
    };
    LogCapture log;
    archive_->DownloadSpecifyArchive(kPlatform, kId, record);
    // The requests go out as first, second, first account, but the answers come as first, first,
    // second, since the third joins the download already asked for.
    archive_->DownloadSpecifyArchive(kPlatform, kOtherId, record);
    archive_->DownloadSpecifyArchive(kPlatform, kId, record);
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 3; }));

    EXPECT_EQ(answers[0].id, kId);
    EXPECT_EQ(answers[1].id, kId) << "one download answers both requests of the account";
    EXPECT_EQ(answers[2].id, kOtherId);
    // A missing copy is a success too. The caller tells the two apart by whether the temporary
    // file exists.
    for (const Answer& a : answers) EXPECT_TRUE(a.ok);
    EXPECT_EQ(answers[0].file, temp.string());
    EXPECT_EQ(ReadFile(temp), ReadFile(copy));
    EXPECT_EQ(SaveFile(temp).Load("coins", 0), 999);
    EXPECT_FALSE(fs::exists(otherTemp)) << "no copy on the server: the older download goes";
    EXPECT_EQ(server.Hits(kGetPath), 1);
    EXPECT_EQ(server.Hits(kOtherGetPath), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "开始下载存档URL:"));
    EXPECT_FALSE(log.Contains(kCloudName.substr(0, 8)));
}

TEST_F(ArchiveModuleTest, DownloadFailuresKeepAnOlderCopyAndReportFailure) {
    struct Case {
        const char* label;
        std::string control;
        double timeout;
    };
    const Case cases[] = {
        {"server error", "fail=500&path=" + kGetPath, 30},
        {"connection cut halfway", "truncate=half&path=" + kGetPath, 30},
        {"stalled server, after the time-out", "stall=20&path=" + kGetPath, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TestServer server;
        UseServer(server);
        const fs::path copy = server.root() / "bounce" / kPlatform / kCloudName;
        fs::create_directories(copy.parent_path());
        // The 4000 entries come to 38,890 bytes, so a transfer cut at half has already delivered a
        // good deal of data.
        std::string big;
        for (int i = 0; i < 4000; ++i) big += "value" + std::to_string(i) + ",";
        SaveFile(copy).Save("blob", big);
        ASSERT_TRUE(server.Control(c.control));
        engine::WebRequests::Settings().defaultTimeoutSeconds = c.timeout;
        const fs::path temp = archive_->TempDownloadPath(kPlatform, kId);
        // An earlier, readable download lies at the target path, and its exact bytes are
        // remembered for the comparison after the failure.
        SaveFile(temp).Save("coins", 5);
        const std::string older = ReadFile(temp);

        std::vector<Answer> answers;
        archive_->DownloadSpecifyArchive(
            kPlatform, kId, [&](const std::string& p, const std::string& i, bool ok, const std::string& f) {
                answers.push_back({p, i, ok, f});
            });
        ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }, c.timeout + 10));
        EXPECT_FALSE(answers[0].ok);
        // A partial body must not reach this path, not even for the cut connection where half the
        // bytes arrived.
        EXPECT_EQ(ReadFile(temp), older) << "nothing lost";
    }
}

TEST_F(ArchiveModuleTest, DownloadOfAnEmptyAccountIsRefused) {
    LogCapture log;
    bool called = false;
    archive_->DownloadSpecifyArchive("", kId, [&](auto&&...) { called = true; });
    // Leaves time for a late callback. A refused request never answers, so callers must not wait
    // for one.
    Frames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "参数无效"));
    EXPECT_FALSE(called);
}

// ---- applying a copy ----

// A running entry object whose archive is the test's, under a launch manager.
struct ArchiveEntry : VEntry {
    ENGINE_TYPE(ArchiveEntry, VEntry)
  public:
    // AddAllModules takes no arguments, so the archive is handed over through this static. It must
    // be set before Initialize runs.
    static inline std::shared_ptr<VArchiveModule> archive;
    void Initialize() override { VEntry::Initialize(); }

  protected:
    void AddAllModules() override { AddModule(archive); }
};

class ArchiveApplyTest : public ArchiveModuleTest {
  protected:
    void SetUp() override {
        ArchiveModuleTest::SetUp();
        // The apply tests restart through a launch manager and an entry object, so both are built
        // here on top of the plain fixture.
        engine::Application::setPackagePath(dir_.string());
        managerObject_ = engine::GameObject::Create("launch");
        manager_ = managerObject_->AddComponent<VLaunchManager>();
        entryObject_ = engine::GameObject::Create("entry");
        ArchiveEntry::archive = archive_;
        entry_ = entryObject_->AddComponent<ArchiveEntry>();
        entry_->Initialize();
        Launched();
        // Written after the read-back and directly to the file, so local_ holds a known state that
        // no save method has touched.
        Save().Save("stars", 10);
        local_ = ReadFile(Save().path());
    }
    void TearDown() override {
        // A static pointer would keep the archive alive beyond the test that made it.
        ArchiveEntry::archive = nullptr;
        ArchiveModuleTest::TearDown();
    }
    // A request shows in two places: the launch manager has one entry waiting, and the entry
    // object has been switched off.
    bool RestartAsked() const { return VLaunchManager::waitingCount() == 1 && !entryObject_->activeSelf(); }

    std::shared_ptr<engine::GameObject> managerObject_, entryObject_;
    VLaunchManager* manager_ = nullptr;
    ArchiveEntry* entry_ = nullptr;
    std::string local_;
};

TEST_F(ArchiveApplyTest, ADownloadedCopyReplacesTheSaveWithABackupAndRestartsWithoutSaving) {
    const fs::path temp = archive_->TempDownloadPath(kPlatform, kId);
    // Places the copy where a download would have left it; no server is involved.
    SaveFile(temp).Save("coins", 999);
    const std::string copy = ReadFile(temp);
    archive_->ApplyCloudArchive(kPlatform, kId);
    EXPECT_EQ(ReadFile(Save().path()), copy);
    EXPECT_EQ(ReadFile(Save().backupPath()), local_) << "the local save is kept as the backup";
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(RestartAsked());
    // A save on the way to the restart would have written the game's own 120 here.
    EXPECT_EQ(Save().Load("coins", 0), 999) << "not overwritten by a save before the restart";
}

TEST_F(ArchiveApplyTest, ACopyThatIsNoSaveFileChangesNothing) {
    const fs::path temp = archive_->TempDownloadPath(kPlatform, kId);
    // Text cut off in the middle of a key, as a broken transfer might leave it. It must be
    // rejected before the save or its backup is touched.
    SaveFile(temp).SaveRaw("{\"truncat");
    LogCapture log;
    archive_->ApplyCloudArchive(kPlatform, kId);
    EXPECT_EQ(ReadFile(Save().path()), local_);
    EXPECT_FALSE(fs::exists(Save().backupPath()));
    EXPECT_FALSE(RestartAsked());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "下载的存档无法读取"));
}

TEST_F(ArchiveApplyTest, WithoutACopyTheAccountStartsAfreshAndTheOldSaveIsBackedUp) {
    // No temporary file exists here, which is how a download reports that the server has no copy.
    archive_->ApplyCloudArchive(kPlatform, kId);
    EXPECT_TRUE(RestartAsked());
    EXPECT_EQ(ReadFile(Save().backupPath()), local_);
    EXPECT_FALSE(Save().KeyExists("stars")) << "the old values are gone";
    // Unlike the case with a copy, a save does run here, since the binding has to get into the new
    // file.
    EXPECT_EQ(Save().Load("Archive_bind_platform", ""), kPlatform) << "the restart saved the binding";
    EXPECT_EQ(Save().Load("Archive_bind_id", ""), kId);
}

TEST_F(ArchiveApplyTest, TheCurrentAccountOrNoLaunchManagerChangesNothing) {
    const fs::path temp = archive_->TempDownloadPath(kPlatform, kId);
    SaveFile(temp).Save("coins", 999);
    {
        LogCapture log;
        // With the manager gone no restart is possible, and the save must not be exchanged under a
        // running game. The downloaded file stays for a later attempt.
        engine::World::DestroyImmediate(managerObject_.get());
        archive_->ApplyCloudArchive(kPlatform, kId);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "无法重启游戏，不能更换存档……"));
        EXPECT_EQ(ReadFile(Save().path()), local_);
        EXPECT_TRUE(fs::exists(temp));
    }
    // A new manager makes a restart possible again, so the binding is the one remaining reason to
    // refuse.
    managerObject_ = engine::GameObject::Create("launch");
    managerObject_->AddComponent<VLaunchManager>();
    Save().Save("Archive_bind_platform", kPlatform);
    Save().Save("Archive_bind_id", kId);
    // The old archive has its binding fixed in memory already; only a new one reads the pair just
    // written to the file.
    archive_ = std::make_shared<GameArchive>();
    archive_->ApplyCloudArchive(kPlatform, kId);
    EXPECT_FALSE(RestartAsked()) << "the bound account's copy is not applied over itself";
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(ArchiveApplyTest, TheEntryObjectSavesOnlyOnceTheReadBackHasStarted) {
    // The fixture's archive has started its read-back; a fresh entry's has not.
    Save().Delete();
    // The file was deleted just before, so the binding exists only in memory and can come back
    // only through a save on quitting.
    archive_->BindAccountInfo(kPlatform, kId);
    entry_->OnApplicationQuit();
    EXPECT_EQ(Save().Load("Archive_bind_id", ""), kId);

    Save().Delete();
    auto fresh = std::make_shared<GameArchive>();
    // Gives the archive something worth saving, so that an absent file means the save was refused.
    fresh->BindAccountInfo(kPlatform, kOtherId);
    auto hook = fresh->SavingHook();
    hook.saveAll(true);
    // An upload saves first as well, so both ways of writing the file are tried.
    hook.uploadArchive2Cloud();
    EXPECT_FALSE(Save().Exists()) << "leaving during the launch saves nothing";
}

}  // namespace

// The social login with the game running in process, the scripted platform host standing for the
// social network and the local test server for the save server: binding a save, the archive
// choice with both of its buttons, account switches that fail at each step and one that works,
// and logging in to the bound account again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "bridges/MContrastPanel.h"
#include "bridges/MFBModule.h"
#include "engine/render/Display.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Log.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MM.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/store/MSettingPanels.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/support/AppRun.h"
#include "tests/support/PackageWithSettings.h"
#include "tests/support/ScriptedHostScope.h"
#include "tests/support/TestServer.h"

namespace fs = std::filesystem;

namespace {

using framework::V;
using framework::VTools;
using testsupport::ReadText;

// This id goes into the scripted login, the copy's file name and the save's binding, and one test
// searches the whole log for it, so the text must not turn up there for any other reason.
constexpr const char* kAnn = "u-2047-ann";
constexpr const char* kBob = "u-9313-bob";

// The id and name are pasted into the JSON without escaping, so neither may hold a quote or a
// backslash.
std::string LoginScript(const std::string& id, const std::string& name) {
    return R"({"login": {"user_id": ")" + id + R"(", "name": ")" + name + R"("}})";
}

// A test launches the game, installs a scripted host, starts a login and then runs frames, since
// the game only moves on when a frame is run. Results are read from the live archive, the save
// file's bytes and the files under the server's root.
class SocialLoginTest : public gametest::LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        ASSERT_TRUE(server_.ok());
        // The built package with a configuration naming the test server as the save server.
        const fs::path built = engine::Application::packagePath();
        // The process id keeps test processes that run at the same time out of each other's
        // package; the removal clears what an earlier process with the same id may have left.
        package_ = fs::temp_directory_path() / ("bounce-login-package-" + std::to_string(::getpid()));
        fs::remove_all(package_);
        testsupport::PackageWithSettings(built, package_, {{"ARCHIVE_URL", server_.Url("/")}});
        // The path has to be set before a test calls Launch, so that the game starts with the test
        // server's address.
        engine::Application::setPackagePath(package_.string());
        // The sink captures this fixture, so it must be removed before the fixture goes away. It
        // gathers every line it is given, for a search once the login has ended.
        logHandle_ =
            engine::Log::AddSink([this](engine::LogLevel, const std::string& line) { log_ += line + "\n"; });
    }
    void TearDown() override {
        // The sink goes first, so lines logged while the game is torn down no longer reach log_.
        // The scripted host stays until the base teardown is over. IsRestart is static and would
        // carry a restart left half done into the next test.
        engine::Log::RemoveSink(logHandle_);
        LaunchedGameTest::TearDown();
        host_.reset();
        MEntry::IsRestart = false;
        fs::remove_all(package_);
    }

    void Host(const std::string& script) {
        // The old scope has ended before the new one begins, so two scripted hosts never overlap.
        host_.reset();
        host_.emplace(script);
    }
    std::shared_ptr<framework::VUIModule> ui() const { return V::UIModule(); }
    template <class P>
    bool IsOpen() const {
        // A panel still opening counts as open and one that is closing does not. A test that
        // presses a button therefore asks for isOpened() as well.
        auto panel = ui() ? ui()->GetPanel<P>() : nullptr;
        return panel && (panel->isOpened() || panel->isOpening()) && !panel->isClosing();
    }
    // Frames until `done`: at least `frames` of them, and, while the test server answers, at
    // least 30 s of wall time, so a busy machine does not fail the test.
    bool RunUntil(const std::function<bool()>& done, int frames = 900) {
        const auto start = std::chrono::steady_clock::now();
        // The condition is tried before the first frame, so one that already holds costs no frame.
        // Giving up needs both limits passed: 900 frames done in 5 s go on until 30 s are over,
        // and 30 s with only 200 frames done go on to frame 900.
        for (int i = 0;; ++i) {
            if (done()) return true;
            if (i >= frames && std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                return false;
            Frame();
        }
    }
    // Runs frames until the game has written what its start writes (the new day's marks, the
    // task progress it writes late).
    void Settle() {
        // Tests compare the save byte for byte before and after a login, so a late write from the
        // start would look like a change made by the login.
        Frames(30);
        archive()->SaveTaskDataNow();
        archive()->SaveAll(true);
        std::string last = SaveBytes();
        // Ends after 120 frames in a row without a change; a change sets the count back to 0. If
        // the last write comes in frame 100, the loop ends after frame 220. A save that never
        // rests ends it at 1500 frames without failing the test.
        for (int stable = 0, i = 0; stable < 120 && i < 1500; ++i) {
            Frame();
            const std::string now = SaveBytes();
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
    }
    void Login() {
        // The count shows whether the game called back at all: it stays 0 after a failed login and
        // after an account switch.
        MM::MFBModule()->OnLogin([this] { ++loginDone_; });
    }
    // The open tip's text; empty when no tip is open.
    std::string Tip() const {
        auto tip = ui()->GetPanel<MErrorTipPanel>();
        // The IsOpen check comes first and also covers a missing panel, so tip is not followed
        // when null. A tip that has begun to close already reads as empty.
        return IsOpen<MErrorTipPanel>() && tip->errorTipsArgs() ? tip->errorTipsArgs()->content : "";
    }
    bool TipShows(int key) {
        // The expected text is looked up on each try, so it follows the language in use at that
        // moment.
        return RunUntil([&] { return Tip() == VTools::GetLanguageText(key); });
    }
    void WaitTipGone() {
        // The result is dropped, so a tip that stays does not fail here. Without this wait a later
        // TipShows for the same text could be met by the old tip.
        RunUntil([&] { return Tip().empty(); }, 400);
    }

    fs::path SaveFile() const { return dir_ / "save.json"; }
    std::string SaveBytes() const { return ReadText(SaveFile()); }
    fs::path CloudCopy(const std::string& id) const {
        // This is the file in the server's own folder, so tests read and change the copy without
        // sending a request.
        return server_.root() / "bounce" / MFBModule::MFBTAG /
               framework::VArchiveModule::CloudFileName(MFBModule::MFBTAG, id);
    }
    std::pair<std::string, std::string> Binding() const {
        auto a = archive();
        // Two empty strings mean that the save is bound to no account.
        return {a->bind_platform_name(), a->bind_platform_id()};
    }
    // A whole save of this device, bound to `id`, with other coins and levels, put on the server
    // as that account's copy.
    void PutCloudCopy(const std::string& id, int coins, int levels) {
        // Saving first makes the file hold the current state before it is copied. The edits below
        // go to the copy alone, so the device keeps its own coins, levels and binding.
        archive()->SaveAll(true);
        fs::create_directories(CloudCopy(id).parent_path());
        fs::copy_file(SaveFile(), CloudCopy(id), fs::copy_options::overwrite_existing);
        const engine::SaveFile copy(CloudCopy(id));
        copy.Save("CoinsNumber", coins);
        copy.Save("UnlockStageCount", levels);
        copy.Save(framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_platform),
                  std::string(MFBModule::MFBTAG));
        copy.Save(framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_id), id);
    }
    // Binds this device's save to Ann's account, which has no copy yet.
    void BindToAnn() {
        Host(LoginScript(kAnn, "Ann"));
        Login();
        ASSERT_TRUE(TipShows(MFBModule::BOUND_TEXT));
        EXPECT_TRUE(ui()->GetPanel<MErrorTipPanel>()->errorTipsArgs()->tipSprite) << "the bound tip's icon";
        // The tip can show before the upload has arrived, so the file is waited for too. Only its
        // existence is checked here; ExpectUploaded compares its contents.
        ASSERT_TRUE(RunUntil([&] { return fs::exists(CloudCopy(kAnn)); }));
        WaitTipGone();
        // Binding may have called back, so the count starts again for the login the test is about.
        loginDone_ = 0;
    }
    // Runs frames until a restart has made a new entry object that has entered play.
    bool RunUntilRestarted(const framework::VEntry* before) {
        // The old entry may be gone by now, so its pointer is only compared and never followed.
        // Between the two entries entry() can be null, which counts as not yet restarted.
        return RunUntil([&] { return entry() && entry() != before && entry()->IsLoadCompleted(); }, 1500);
    }
    // The server holds this device's save under the account.
    void ExpectUploaded(const std::string& id) {
        EXPECT_TRUE(RunUntil([&] {
            // The copy is opened anew on each try because the upload can replace it between
            // frames. A missing file or key gives "" and -1, which match no account and no coin
            // count; the level falls back to 1, which does match a game with one level unlocked.
            const engine::SaveFile copy(CloudCopy(id));
            return copy.Load<std::string>(
                       framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_id), "") == id &&
                   copy.Load<int>("CoinsNumber", -1) == archive()->GameCoin() &&
                   copy.Load<int>("UnlockStageCount", 1) == archive()->UnlockedStageCount();
        })) << "coins "
            << archive()->GameCoin() << " levels " << archive()->UnlockedStageCount() << "\n"
            << ReadText(CloudCopy(id));
    }
    bool Restarting() const { return framework::VLaunchManager::waitingCount() > 0 || MEntry::IsRestart; }

    testsupport::TestServer server_;
    fs::path package_;
    // Empty until Host is called, which is how a test runs without any scripted network.
    std::optional<testsupport::ScriptedHostScope> host_;
    int loginDone_ = 0;
    std::string log_;
    int logHandle_ = 0;
};

TEST_F(SocialLoginTest, WithoutTheNetworksSdkOnlyTheWaitingPanelShows) {
    Launch();
    Settle();
    const std::string before = SaveBytes();
    // No host script was installed, so nothing answers this login; the frames that follow give a
    // wrong reaction time to show.
    Login();
    Frames(240);
    EXPECT_TRUE(IsOpen<MWaitingPanel>());
    EXPECT_FALSE(IsOpen<MConfirmPanel>());
    EXPECT_FALSE(IsOpen<MContrastPanel>());
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(loginDone_, 0);
    EXPECT_EQ(server_.Hits("/upload_data_file.php"), 0);
    EXPECT_EQ(SaveBytes(), before);
}

TEST_F(SocialLoginTest, AnAccountWithoutACloudCopyIsBoundAndItsCopyUploaded) {
    Launch();
    BindToAnn();
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kAnn}));
    EXPECT_EQ(archive()->GetFBName(), "Ann");
    EXPECT_FALSE(IsOpen<MWaitingPanel>());
    ExpectUploaded(kAnn);
    // Checked last, so the lines of the login, the binding and the upload are all in the log that
    // is searched.
    EXPECT_EQ(log_.find(kAnn), std::string::npos) << "an account id reached the log";
}

TEST_F(SocialLoginTest, AFailedOrCancelledLoginShowsTheFailureTipAndBindsNothing) {
    for (const char* script :
         {R"({"login": {"outcome": "cancelled"}})", R"({"login": {"outcome": "failed"}})",
          R"({"login": {"init_fails": true, "user_id": "x1", "name": "X"}})"}) {
        SCOPED_TRACE(script);
        // Each script gets a new data folder and its own launch, so nothing saved in one pass can
        // reach the next.
        ClearDataFolder();
        Host(script);
        Launch();
        Settle();
        const std::string before = SaveBytes();
        Login();
        ASSERT_TRUE(TipShows(MFBModule::FAIL_TEXT));
        EXPECT_TRUE(ui()->GetPanel<MErrorTipPanel>()->errorTipsArgs()->tipSprite) << "the failure tip's icon";
        EXPECT_FALSE(IsOpen<MWaitingPanel>());
        EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{"", ""}));
        EXPECT_EQ(loginDone_, 0);
        EXPECT_EQ(SaveBytes(), before);
        Stop();
    }
}

class ArchiveChoiceTest : public SocialLoginTest {
  protected:
    // A fresh device with 200 coins logs in to Ann's account, whose copy has 4321 coins and 7
    // levels: the choice opens.
    void OpenChoice() {
        Host(LoginScript(kAnn, "Ann"));
        Launch();
        Settle();
        // The copy is made from the device's save, so the game must have written one, and it must
        // be on the server before the login looks for it.
        PutCloudCopy(kAnn, 4321, 7);
        Login();
        ASSERT_TRUE(RunUntil(
            [&] { return IsOpen<MContrastPanel>() && ui()->GetPanel<MContrastPanel>()->isOpened(); }));
        panel_ = ui()->GetPanel<MContrastPanel>();
    }
    std::shared_ptr<MContrastPanel> panel_;
};

TEST_F(ArchiveChoiceTest, TheChoiceShowsBothSavesWithNoCupOnEitherSide) {
    OpenChoice();
    ASSERT_TRUE(panel_->data1() && panel_->data2());
    // The first data set is the server's copy and the second is the device's save. The field named
    // diamond carries the coins: 4321 was stored as CoinsNumber.
    const MContrastData& cloud = *panel_->data1();
    const MContrastData& local = *panel_->data2();
    EXPECT_EQ(cloud.cup, -999);
    EXPECT_EQ(local.cup, -999);
    EXPECT_EQ(cloud.diamond, 4321);
    EXPECT_EQ(cloud.level, 7);
    EXPECT_EQ(local.diamond, archive()->GameCoin());
    EXPECT_EQ(local.level, archive()->UnlockedStageCount());
    EXPECT_FALSE(IsOpen<MWaitingPanel>());
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{"", ""}))
        << "nothing is bound before the choice";
}

TEST_F(ArchiveChoiceTest, TheCloudSaveReplacesTheLocalOneAfterABackupAndTheNameOutlivesTheRestart) {
    OpenChoice();
    const std::string local = SaveBytes();
    const framework::VEntry* before = entry();
    // The backup and the restart flag are checked before another frame runs, so both must be done
    // within this call.
    panel_->OnUseCloudData();
    // The local save is the backup before the copy takes its place.
    EXPECT_EQ(ReadText(engine::SaveFile(SaveFile()).backupPath()), local);
    EXPECT_TRUE(MEntry::IsRestart);
    ASSERT_TRUE(RunUntilRestarted(before));
    EXPECT_EQ(archive()->GameCoin(), 4321);
    EXPECT_EQ(archive()->UnlockedStageCount(), 7);
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kAnn}));
    EXPECT_TRUE(fs::exists(engine::SaveFile(SaveFile()).backupPath()));
    // The name crosses the restart in a static value; once that is empty, the new archive and its
    // file must have it.
    ASSERT_TRUE(RunUntil([&] { return !MFBModule::pendingFBName(); }));
    EXPECT_EQ(archive()->GetFBName(), "Ann");
    EXPECT_EQ(engine::SaveFile(SaveFile()).Load<std::string>("BindFbUserName", ""), "Ann");
    EXPECT_EQ(loginDone_, 1);
}

TEST_F(ArchiveChoiceTest, TheLocalSaveIsBoundAndUploadedOverTheCloudCopy) {
    OpenChoice();
    panel_->OnUseLocalData();
    EXPECT_TRUE(TipShows(MFBModule::BOUND_TEXT));
    EXPECT_FALSE(IsOpen<MContrastPanel>());
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kAnn}));
    EXPECT_EQ(archive()->GetFBName(), "Ann");
    // Shows that the copy's coins were not taken over.
    EXPECT_NE(archive()->GameCoin(), 4321);
    // The copy already named Ann before the choice, so here it is the coins and levels that tell
    // the new upload from the old 4321 and 7.
    ExpectUploaded(kAnn);
    EXPECT_EQ(loginDone_, 1);
}

TEST_F(ArchiveChoiceTest, ARefusedCloudCopyLeavesTheSaveAsItWas) {
    OpenChoice();
    const std::string local = SaveBytes();
    // The copy went bad on the device after the choice opened.
    std::ofstream(archive()->TempDownloadPath(MFBModule::MFBTAG, kAnn), std::ios::trunc)
        << "{\"CoinsNumber\": {";
    const framework::VEntry* before = entry();
    // The button reads the downloaded file when it is pressed, so cutting the JSON short after the
    // choice opened is enough to have it refused.
    panel_->OnUseCloudData();
    EXPECT_FALSE(MEntry::IsRestart);
    EXPECT_TRUE(TipShows(MFBModule::FAIL_TEXT));
    // Gives a restart that was wrongly queued the time to happen before the entry is compared.
    Frames(30);
    EXPECT_EQ(entry(), before) << "no restart";
    EXPECT_EQ(SaveBytes(), local);
    EXPECT_FALSE(MFBModule::pendingFBName());
    EXPECT_EQ(loginDone_, 0);
}

TEST_F(ArchiveChoiceTest, TheChoiceAndItsTipsAreDrawnInBothLanguages) {
    engine::DisplayConfig cfg;
    cfg.headless = true;
    // The display is opened before OpenChoice launches the game, and drawing is hooked into the
    // loop so that the panels are laid out in each frame.
    ASSERT_TRUE(engine::Display::Open(cfg));
    loop_.render = [] { engine::Display::RenderFrame(); };
    // Uses EXPECT throughout, since a failing ASSERT returns without a value and this lambda
    // returns the pixels.
    auto shoot = [](const std::string& name) {
        const fs::path file = fs::path(BOUNCE_BINARY_DIR) / "screenshots" / (name + ".png");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(engine::Display::SaveScreenshot(file.string()));
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_TRUE(engine::LoadPngPixels(file.string(), w, h, px));
        EXPECT_EQ(w, 540);
        return px;
    };
    OpenChoice();
    std::vector<std::vector<uint8_t>> shots;
    for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                 std::pair{engine::SystemLanguage::English, "en"}}) {
        // English comes last and stays set, which is why the tip pictures below end in "en".
        entry()->config().ChangeLanguage(language);
        // An open panel keeps its texts until told to refresh; the frames after this draw the new
        // ones.
        panel_->UpdateLanguage();
        Frames(3);
        shots.push_back(shoot(std::string("contrast_panel_") + tag));
        EXPECT_EQ(panel_->view()->text("line31_text")->text, VTools::GetLanguageText(116003));
        EXPECT_EQ(panel_->view()->text("line32_text")->text, "-999");
        EXPECT_EQ(panel_->view()->text("line33_text")->text, "-999");
        EXPECT_EQ(panel_->view()->text("line52_text")->text, "4321");
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    size_t differing = 0;
    // Steps one pixel of four bytes at a time and compares only the first byte, so 2000 means
    // pixels, not bytes. The sizes must be equal, or the second picture could be read past its
    // end.
    for (size_t i = 0; i < shots[0].size(); i += 4) differing += shots[0][i] != shots[1][i];
    EXPECT_GT(differing, 2000u) << "the texts are in each language";

    // A copy gone bad: the failure tip; then the local save kept: the bound tip.
    std::ofstream(archive()->TempDownloadPath(MFBModule::MFBTAG, kAnn), std::ios::trunc) << "{";
    panel_->OnUseCloudData();
    ASSERT_TRUE(TipShows(MFBModule::FAIL_TEXT));
    // A tip counts as shown while it is still opening, so these frames let it settle before the
    // picture.
    Frames(30);
    shoot("login_failed_tip_en");
    WaitTipGone();
    // Only the file on the device was damaged; the server's copy is still whole, so a second login
    // opens the choice again.
    Login();
    ASSERT_TRUE(RunUntil([&] { return ui()->GetPanel<MContrastPanel>()->isOpened(); }));
    ui()->GetPanel<MContrastPanel>()->OnUseLocalData();
    ASSERT_TRUE(TipShows(MFBModule::BOUND_TEXT));
    Frames(30);
    shoot("login_bound_tip_en");
    engine::Display::Close();
}

class AccountSwitchTest : public SocialLoginTest {
  protected:
    // A device bound to Ann whose player logs in to Bob, who has a copy with 4321 coins.
    void SetUp() override {
        SocialLoginTest::SetUp();
        Launch();
        BindToAnn();
        PutCloudCopy(kBob, 4321, 7);
        // Comes last, so that writes caused by the binding are over before a test takes the save's
        // bytes.
        Settle();
    }
    // The login up to the switch question, answered with its left button.
    void SwitchTo(const std::string& id, const std::string& name) {
        // The new script makes the network answer with another account while the save remains
        // bound to Ann.
        Host(LoginScript(id, name));
        Login();
        ASSERT_TRUE(
            RunUntil([&] { return IsOpen<MConfirmPanel>() && ui()->GetPanel<MConfirmPanel>()->isOpened(); }));
        ui()->GetPanel<MConfirmPanel>()->OnLeftAction();
    }
};

TEST_F(AccountSwitchTest, ASwitchThatFailsAtAnyStepChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The cases follow the order of a switch: Ann's save is uploaded, Bob's copy is fetched, then
    // its contents are read.
    const Case cases[] = {
        {"the upload fails", [&] { server_.Control("fail=500"); }},
        {"the copy arrives cut short",
         [&] {
             // The path limits the cut to Bob's copy, so Ann's upload before it still goes
             // through.
             server_.Control("truncate=half&path=/bounce/FBAndroid/" +
                             framework::VArchiveModule::CloudFileName("FBAndroid", kBob));
         }},
        {"the copy on the server is damaged",
         [&] {
             // This overwrites Bob's copy on disk, which the case before needs whole, so it has to
             // come last.
             std::ofstream(CloudCopy(kBob), std::ios::trunc)
                 << "{\"UnlockStageCount\": {\"type\": \"int\", \"va";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the fault set by the case before, which would otherwise make this one fail for
        // the wrong reason.
        server_.Control("reset=1");
        c.arrange();
        const std::string before = SaveBytes();
        const framework::VEntry* entryBefore = entry();
        SwitchTo(kBob, "Bob");
        EXPECT_TRUE(TipShows(MFBModule::FAIL_TEXT));
        Frames(30);
        EXPECT_FALSE(IsOpen<MWaitingPanel>());
        EXPECT_EQ(entry(), entryBefore) << "no restart";
        EXPECT_FALSE(MEntry::IsRestart);
        EXPECT_EQ(SaveBytes(), before);
        EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kAnn}));
        EXPECT_EQ(archive()->GetFBName(), "Ann");
        // All cases end with the same text, so a tip left open would satisfy the next case before
        // its switch had failed.
        WaitTipGone();
    }
    server_.Control("reset=1");
}

TEST_F(AccountSwitchTest, TheNewAccountsCopyIsAppliedOnlyOnceTheOldOneIsUploaded) {
    const framework::VEntry* before = entry();
    // A value found in no other save here, so it marks the very last state of Ann's game.
    archive()->GameCoin(555);
    SwitchTo(kBob, "Bob");
    // Stops as soon as the restart is due, before the new start can write to the save or its
    // backup.
    ASSERT_TRUE(RunUntil([&] { return Restarting(); }));
    // Ann's copy on the server holds the last local save, the one kept as the backup.
    const std::string replaced = ReadText(engine::SaveFile(SaveFile()).backupPath());
    // Equal bytes show that the save which was replaced is exactly the one uploaded, with nothing
    // of Ann's lost between the two.
    EXPECT_EQ(ReadText(CloudCopy(kAnn)), replaced);
    EXPECT_EQ(engine::SaveFile(CloudCopy(kAnn)).Load<int>("CoinsNumber", 0), 555);
    ASSERT_TRUE(RunUntilRestarted(before));
    EXPECT_EQ(archive()->GameCoin(), 4321);
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kBob}));
    ASSERT_TRUE(RunUntil([&] { return !MFBModule::pendingFBName(); }));
    EXPECT_EQ(archive()->GetFBName(), "Bob");
    EXPECT_EQ(loginDone_, 0) << "a switch ends with the restart";
}

TEST_F(AccountSwitchTest, LoggingInToTheBoundAccountAgainChangesNothing) {
    const std::string before = SaveBytes();
    const framework::VEntry* entryBefore = entry();
    // The question is asked for the bound account as well, so the same helper serves here.
    SwitchTo(kAnn, "Ann");
    EXPECT_TRUE(RunUntil([&] { return !IsOpen<MWaitingPanel>(); }));
    // The waiting panel may close before a late tip, write or restart, so more frames run before
    // the checks.
    Frames(120);
    EXPECT_EQ(Tip(), "");
    EXPECT_FALSE(IsOpen<MContrastPanel>());
    EXPECT_EQ(entry(), entryBefore);
    EXPECT_EQ(SaveBytes(), before);
    EXPECT_EQ(Binding(), (std::pair<std::string, std::string>{MFBModule::MFBTAG, kAnn}));
    EXPECT_EQ(loginDone_, 0);
}

}  // namespace

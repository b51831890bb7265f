// The social login and the archive choice as a player reaches them: the game's executable, run
// headless with a configuration naming the local test server as the save server and a platform
// script whose social network answers the login, taps Home's player button and the profile's
// login button; the account's copy on the server differs from the device's save, so the choice
// opens, and its cloud button replaces the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridges/MFBModule.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/ui_data/VArchiveModule.h"
#include "tests/support/AppRun.h"
#include "tests/support/PackageWithSettings.h"
#include "tests/support/TestServer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAnn = "u-2047-ann";
constexpr const char* kLogin = R"({"login": {"user_id": "u-2047-ann", "name": "Ann"}})";
// Pause, Home and the membership offer's cross (home is up by frame 600), then Home's player
// button and the profile's login button.
constexpr const char* kToLogin =
    "300 down 43 40\n306 up 43 40\n400 down 270 765\n406 up 270 765\n540 down 52 60\n546 up 52 60\n"
    "640 down 487 52\n646 up 487 52\n760 down 165 780\n766 up 165 780\n";
// The choice's cloud button.
constexpr const char* kUseCloud = "1000 down 160 795\n1006 up 160 795\n";

class SocialLoginRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok());
        dir_ = fs::temp_directory_path() / ("bounce-login-run-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        testsupport::PackageWithSettings(fs::path(BOUNCE_BINARY_DIR) / "package", dir_ / "package",
                                         {{"ARCHIVE_URL", server_.Url("/")}});
    }
    void TearDown() override { fs::remove_all(dir_); }

    testsupport::GameRun Play(const std::string& name, const std::string& taps, int frames, int shotAt = 0) {
        std::ofstream(dir_ / (name + ".txt")) << taps;
        std::ofstream(dir_ / (name + ".json")) << kLogin;
        const fs::path log = dir_ / (name + ".log"), shot = dir_ / (name + ".png");
        std::string cmd =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
            " --headless --splash-seconds 0 --package " + (dir_ / "package").string() + " --data-dir " +
            Data().string() + " --seed 7 --clock \"2026-12-26 10:00:00\" --input " +
            (dir_ / (name + ".txt")).string() + " --platform-script " + (dir_ / (name + ".json")).string() +
            " --frames " + std::to_string(frames) + " --screenshot " + shot.string();
        if (shotAt > 0) cmd += " --screenshot-at " + std::to_string(shotAt);
        testsupport::GameRun r = testsupport::RunGame(cmd, log, shot, name);
        EXPECT_EQ(r.exitCode, 0) << r.log;
        EXPECT_FALSE(r.px.empty()) << shot;
        return r;
    }
    fs::path Data() const { return dir_ / "data"; }
    fs::path CloudCopy() const {
        return server_.root() / "bounce" / MFBModule::MFBTAG /
               framework::VArchiveModule::CloudFileName(MFBModule::MFBTAG, kAnn);
    }
    // This device's save with other coins and levels, bound to Ann, as her copy on the server.
    void PutCloudCopy(int coins, int levels) {
        fs::create_directories(CloudCopy().parent_path());
        fs::copy_file(Data() / "save.json", CloudCopy(), fs::copy_options::overwrite_existing);
        const engine::SaveFile copy(CloudCopy());
        copy.Save("CoinsNumber", coins);
        copy.Save("UnlockStageCount", levels);
        copy.Save(framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_platform),
                  std::string(MFBModule::MFBTAG));
        copy.Save(framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_id), std::string(kAnn));
    }
    template <class T>
    T Saved(const std::string& key, T fallback) const {
        return engine::SaveFile(Data() / "save.json").Load<T>(key, fallback);
    }

    testsupport::TestServer server_;
    fs::path dir_;
};

TEST_F(SocialLoginRunTest, TheProfilesLoginReachesTheChoiceAndItsCloudButtonTakesTheCopy) {
    Play("first", "", 200);  // a save on the device
    ASSERT_TRUE(fs::exists(Data() / "save.json"));
    PutCloudCopy(4321, 7);
    const testsupport::GameRun r = Play("login_choice", std::string(kToLogin) + kUseCloud, 1400, 990);
    EXPECT_EQ(testsupport::MissingInOrder(
                  r.log, {"[platform] login login()", "弹出选择界面，让玩家选择使用哪个存档"}),
              "")
        << r.log;
    EXPECT_EQ(testsupport::CountOf(r.log, kAnn), 0) << "an account id reached the log";
    // The choice as drawn at frame 990: its blue cloud and green local buttons.
    ASSERT_EQ(r.w, 540);
    const uint8_t* cloud = r.At(100, 812);
    const uint8_t* local = r.At(440, 812);
    EXPECT_TRUE(cloud[2] > 200 && cloud[0] < 100)
        << int(cloud[0]) << "," << int(cloud[1]) << "," << int(cloud[2]);
    EXPECT_TRUE(local[1] > 180 && local[0] < 120 && local[2] < 150)
        << int(local[0]) << "," << int(local[1]) << "," << int(local[2]);
    // After the restart the device holds the cloud copy, bound to Ann.
    EXPECT_EQ(Saved<int>("CoinsNumber", -1), 4321);
    EXPECT_EQ(Saved<int>("UnlockStageCount", -1), 7);
    EXPECT_EQ(Saved<std::string>(
                  std::string(framework::EPlayerPrefsName(framework::EPlayerPrefs::Archive_bind_id)), ""),
              kAnn);
}

}  // namespace

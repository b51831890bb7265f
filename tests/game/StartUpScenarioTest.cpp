// Start-up as a player meets it: the game's executable run headless on a data folder of its
// own, first on an empty one, then again the same day and on the next day.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/runtime/Application.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "game/data/MArchiveModule.h"

namespace fs = std::filesystem;

namespace {

// Enough frames for the launch, the read-back of the archive, the play scene and the first panel.
constexpr int kFrames = 900;

struct GameRun {
    int exitCode = -1;
    std::string log;
    fs::path shot;
};

class StartUpScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int run = 0;
        dir_ = fs::temp_directory_path() /
               ("bounce-startup-" + std::to_string(::getpid()) + "-" + std::to_string(++run));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        engine::PlayerPrefs::Open(fs::path());
        fs::remove_all(dir_);
    }

    GameRun Run(const std::string& clock, const std::string& name) {
        GameRun r;
        r.shot = dir_ / (name + ".png");
        const fs::path out = dir_ / (name + ".txt");
        // The subscription offer comes up over the home screen; its close cross puts it away.
        const fs::path input = dir_ / (name + "-input.txt");
        std::ofstream(input) << "700 down 52 60\n702 up 52 60\n";
        const std::string cmd = std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR +
                                "/package --data-dir " + (dir_ / "data").string() + " --clock \"" + clock +
                                "\" --frames " + std::to_string(kFrames) + " --screenshot " +
                                r.shot.string() + " --input " + input.string() + " > " + out.string() +
                                " 2>&1";
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(out);
        std::ostringstream s;
        s << in.rdbuf();
        r.log = s.str();
        return r;
    }

    engine::SaveFile Save() const {
        return engine::SaveFile(dir_ / "data" / engine::SaveFile::kDefaultFileName);
    }
    int SavedInt(const char* key) const { return Save().Load<int>(key, -12345); }
    engine::SaveDateTime SavedDate(const char* key) const {
        return Save().Load<engine::SaveDateTime>(key, engine::SaveDateTime::min());
    }
    float MusicVolume() {
        engine::PlayerPrefs::Open(dir_ / "data" / "prefs.json");
        return engine::PlayerPrefs::GetFloat("Music_volume", -1.f);
    }
    static engine::SaveDateTime At(const std::string& local) {
        engine::WallClock::TimePoint t;
        EXPECT_TRUE(engine::WallClock::ParseLocal(local, t)) << local;
        return t;
    }
    // Within the few seconds the run took to get there.
    static void ExpectNear(engine::SaveDateTime actual, engine::SaveDateTime expected) {
        const auto off = std::chrono::duration_cast<std::chrono::seconds>(actual - expected).count();
        EXPECT_GE(off, 0);
        EXPECT_LE(off, 120);
    }
    static void ExpectStarted(const GameRun& r) {
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.log.find("场景资源加载失败"), std::string::npos) << r.log;
    }

    fs::path dir_;
};

constexpr const char* kHomeLine = "存档信息不完整，或者存档信息错误，打开首页。";
constexpr const char* kFirstLevelLine = "GamingScene StartGame 10001";

TEST_F(StartUpScenarioTest, FirstStartWritesTheDefaultsAndSendsTheNewPlayerIntoTheFirstLevel) {
    const GameRun r = Run("2024-05-01 10:00:00", "first");
    ExpectStarted(r);
    EXPECT_EQ(SavedInt("CoinsNumber"), 200);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.f);
    ExpectNear(SavedDate("MFirstOpenGameTime"), At("2024-05-01 10:00:00"));
    EXPECT_TRUE(Save().Load<bool>("MFirstEntryLevel_01", false));
    // A first-time player goes straight into the first level; home is not opened under it.
    EXPECT_EQ(r.log.find(kHomeLine), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(kFirstLevelLine), std::string::npos) << r.log;
    // The new-day handling ran: the first login day.
    EXPECT_EQ(SavedInt("DailyLoginTrack"), 1);
    EXPECT_EQ(SavedInt("MLogInTimess"), 1);
    EXPECT_EQ(SavedInt("WatchADTimesDaily"), 10);
    EXPECT_EQ(Save().Load<std::vector<int>>("MADVideoTop4Reawrd", {}).size(), 4u);
}

TEST_F(StartUpScenarioTest, SecondStartOnTheSameDayResetsOnlyTheShopCount) {
    ExpectStarted(Run("2024-05-01 10:00:00", "first"));
    const engine::SaveDateTime firstOpen = SavedDate("MFirstOpenGameTime");
    const std::vector<int> boxes = Save().Load<std::vector<int>>("MADVideoTop4Reawrd", {});
    // Play during the day changed some daily counters.
    ASSERT_TRUE(Save().Save("WatchADTimesDaily", 3).ok());
    ASSERT_TRUE(Save().Save("MDailyOpenShopTimes", 5).ok());
    ASSERT_TRUE(Save().Save("CoinsNumber", 260).ok());
    engine::PlayerPrefs::Open(dir_ / "data" / "prefs.json");
    engine::PlayerPrefs::SetInt("PFBPZV3CoinNumber", 260);
    engine::PlayerPrefs::Save();

    ExpectStarted(Run("2024-05-01 18:30:00", "second"));
    EXPECT_EQ(SavedInt("CoinsNumber"), 260);
    EXPECT_EQ(SavedDate("MFirstOpenGameTime"), firstOpen);
    EXPECT_EQ(SavedInt("MLogInTimess"), 1);
    EXPECT_EQ(SavedInt("DailyLoginTrack"), 1);
    EXPECT_EQ(SavedInt("WatchADTimesDaily"), 3);
    EXPECT_EQ(SavedInt("MDailyOpenShopTimes"), 0);
    EXPECT_EQ(Save().Load<std::vector<int>>("MADVideoTop4Reawrd", {}), boxes);
}

TEST_F(StartUpScenarioTest, StartOnTheNextDayCountsTheLoginAndOpensHome) {
    ExpectStarted(Run("2024-05-01 23:50:00", "first"));
    // The first level was played to its end: the first-time flag and the unfinished level are gone.
    ASSERT_TRUE(Save().Save("MFirstEntryLevel_01", false).ok());
    ASSERT_TRUE(Save().DeleteKey("StageBlocksMessage").ok());
    ASSERT_TRUE(Save().Save("WatchADTimesDaily", 3).ok());

    const GameRun r = Run("2024-05-02 00:10:00", "next");
    ExpectStarted(r);
    EXPECT_EQ(SavedInt("MLogInTimess"), 2);
    EXPECT_EQ(SavedInt("DailyLoginTrack"), 2);
    EXPECT_EQ(SavedInt("WatchADTimesDaily"), 10);
    // Saved as text in the archive's one fixed format.
    const auto loginDate = MArchiveModule::DateFromText(Save().Load<std::string>("DailyLoginDate", ""));
    ASSERT_TRUE(loginDate.has_value());
    ExpectNear(*loginDate, At("2024-05-02 00:10:00"));
    EXPECT_EQ(SavedInt("CoinsNumber"), 200);
    EXPECT_NE(r.log.find(kHomeLine), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(kFirstLevelLine), std::string::npos) << r.log;

    // The home screen: the green Play button in the lower middle of the picture.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(r.shot.string(), w, h, px));
    int green = 0;
    for (int y = h * 6 / 10; y < h * 8 / 10; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            green += (p[1] > 150 && p[0] < 140 && p[2] < 140) ? 1 : 0;
        }
    EXPECT_GT(green, 2000);
}

}  // namespace

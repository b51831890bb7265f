// The player's progress as the game's executable keeps it through what goes wrong around a level:
// a level table that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Texture.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStartCoins = 200;

std::string Package() { return std::string(BOUNCE_BINARY_DIR) + "/package"; }
std::string Script(const std::string& name) {
    return std::string(BOUNCE_SOURCE_DIR) + "/tests/app/play_scripts/" + name;
}

std::vector<std::string> GameArgs(const fs::path& data, const std::string& package = Package()) {
    return {BOUNCE_APP,   "--headless",  "--splash-seconds", "0", "--package", package,
            "--data-dir", data.string(), "--seed",           "7", "--clock",   "2026-12-26 10:00:00"};
}

// The command line of one run with `more` arguments, its output going to `log`.
std::string CommandLine(const std::vector<std::string>& args, const std::string& more,
                        const std::string& log) {
    std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    for (const std::string& a : args) cmd += " \"" + a + "\"";
    return cmd + " " + more + " > " + log + " 2>&1";
}
bool RunGame(const std::vector<std::string>& args, const std::string& more, const std::string& log) {
    const int rc = std::system(CommandLine(args, more, log).c_str());
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

nlohmann::json SaveOf(const fs::path& data) {
    return nlohmann::json::parse(testsupport::ReadText(data / "save.json"), nullptr, false);
}
// The level record's stars of level 1; -1 without a record.
int Level1Stars(const nlohmann::json& save) {
    if (!save.is_object() || !save.contains("StageAllMessageJson")) return -1;
    const auto levels =
        nlohmann::json::parse(save["StageAllMessageJson"]["value"].get<std::string>(), nullptr, false);
    return levels.is_object() && levels["LevelStars"].size() > 1 ? levels["LevelStars"][1].get<int>() : -1;
}

class ProgressRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-progress-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The package with its level table's bundle damaged: the manifest's digest refuses it, so the
// game runs without a level table. A first start would begin level 1 without its row.
TEST_F(ProgressRunTest, ALevelTableThatCannotBeReadStartsNoLevelAndGrantsNothing) {
    const fs::path package = dir_ / "package";
    fs::create_directories(package);
    for (const auto& item : fs::recursive_directory_iterator(Package())) {
        const fs::path to = package / fs::relative(item.path(), Package());
        if (item.is_directory())
            fs::create_directories(to);
        else
            fs::create_symlink(item.path(), to);
    }
    const fs::path table = package / "android/bundle_resources/assets/vxlsxassets/levelinfosheetdata.asset";
    ASSERT_TRUE(fs::is_symlink(table));
    std::string bytes = testsupport::ReadText(fs::read_symlink(table));
    ASSERT_GT(bytes.size(), 100u);
    bytes[bytes.size() / 2] ^= 0x5a;
    fs::remove(table);
    std::ofstream(table, std::ios::binary) << bytes;

    const fs::path data = dir_ / "data";
    const fs::path shot = dir_ / "home.png";
    ASSERT_TRUE(RunGame(GameArgs(data, package.string()),
                        "--frames 1120 --screenshot " + shot.string() + " --input " + Script("win_level.txt"),
                        (dir_ / "run.log").string()));
    const std::string log = testsupport::ReadText(dir_ / "run.log");
    EXPECT_NE(log.find("GamingScene level 10001 not started: the level table cannot be read"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Stage_0"), std::string::npos) << log;
    EXPECT_EQ(log.find("finishLevel Stage_"), std::string::npos) << log;
    EXPECT_NE(log.find("MHomePanel"), std::string::npos) << "the newcomer is sent home\n" << log;
    const auto save = SaveOf(data);
    EXPECT_LE(Level1Stars(save), 0) << "no level has stars";
    ASSERT_TRUE(save.is_object() && save.contains("CoinsNumber"))
        << testsupport::ReadText(data / "save.json");
    EXPECT_EQ(save["CoinsNumber"]["value"], kStartCoins) << "nothing was paid";
}

}  // namespace

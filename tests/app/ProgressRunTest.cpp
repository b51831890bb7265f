// The player's progress as the game's executable keeps it through what goes wrong around a level:
// the game killed (SIGKILL) at moments from 0 to 100 ms after level 1's finish, a level table
// that cannot be read, and a data folder on a full 16 MB disk.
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

// The kills are shared among kGroups tests, so each stays well inside a test's time; a group's
// kills run kParallel at a time and spread over the whole 0 to 100 ms.
constexpr int kKills = 32, kGroups = 4, kParallel = 4;
constexpr int kStartCoins = 200, kThreeStarCoins = 5;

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

// What one kill left for the next start.
struct KillOutcome {
    bool sawFinish = false;
    bool restarted = false;
    int stars = -1;
    int coins = -1;
    std::string log;
};

// Reads what the child writes until `until` (or its end); true once `line` was seen, when
// `stopAtLine` says to stop there.
bool Drain(int fd, std::string& log, Clock::time_point until, const std::string& line, bool stopAtLine) {
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return log.find(line) != std::string::npos;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return log.find(line) != std::string::npos;
        log.append(buf, static_cast<size_t>(n));
        if (stopAtLine && log.find(line) != std::string::npos) return true;
    }
}

KillOutcome KillAfterFinish(const fs::path& data, std::chrono::milliseconds delay) {
    KillOutcome out;
    std::vector<std::string> args = GameArgs(data);
    for (const char* a : {"--frames", "1400", "--input"}) args.emplace_back(a);
    args.push_back(Script("win_level.txt"));
    int fds[2];
    if (::pipe(fds) != 0) return out;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    const std::string finish = "finishLevel Stage_1";
    out.sawFinish = Drain(fds[0], out.log, Clock::now() + std::chrono::seconds(240), finish, true);
    if (out.sawFinish) Drain(fds[0], out.log, Clock::now() + delay, finish, false);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);

    // The next start on that folder, then what it holds.
    out.restarted = RunGame(GameArgs(data), "--frames 30", data.string() + "-restart.log");
    const auto save = SaveOf(data);
    const auto prefs = nlohmann::json::parse(testsupport::ReadText(data / "prefs.json"), nullptr, false);
    out.stars = Level1Stars(save);
    // The player's coins: the larger of the save file's and the preference mirror's.
    if (save.is_object() && save.contains("CoinsNumber")) out.coins = save["CoinsNumber"]["value"].get<int>();
    if (prefs.is_object() && prefs["ints"].contains("PFBPZV3CoinNumber"))
        out.coins = std::max(out.coins, prefs["ints"]["PFBPZV3CoinNumber"].get<int>());
    return out;
}

// A scratch folder of the test's own.
template <class Base>
class ScratchFolderTest : public Base {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = fs::temp_directory_path() / ("bounce-progress-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

using ProgressRunTest = ScratchFolderTest<::testing::Test>;
using KillAfterFinishTest = ScratchFolderTest<::testing::TestWithParam<int>>;

TEST_P(KillAfterFinishTest, NeverKeepsThreeStarsWithoutTheirCoins) {
    std::vector<int> kills;
    for (int i = GetParam(); i < kKills; i += kGroups) kills.push_back(i);
    auto delayOf = [](int kill) { return kill * 100 / (kKills - 1); };
    std::vector<KillOutcome> outcomes(kills.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < kParallel; ++w)
        workers.emplace_back([&, w] {
            for (size_t k = w; k < kills.size(); k += kParallel)
                outcomes[k] = KillAfterFinish(dir_ / ("kill-" + std::to_string(kills[k])),
                                              std::chrono::milliseconds(delayOf(kills[k])));
        });
    for (std::thread& t : workers) t.join();

    int threeStars = 0;
    for (size_t k = 0; k < kills.size(); ++k) {
        const KillOutcome& o = outcomes[k];
        const int i = kills[k], delay = delayOf(i);
        ASSERT_TRUE(o.sawFinish) << "kill " << i << ": the level was not won\n" << o.log;
        EXPECT_TRUE(o.restarted) << "kill " << i;
        ASSERT_GE(o.stars, 0) << "kill " << i << " after " << delay << " ms: no level record";
        if (o.stars == 3) {
            ++threeStars;
            EXPECT_EQ(o.coins, kStartCoins + kThreeStarCoins)
                << "kill " << i << " after " << delay << " ms kept three stars without their coins";
        } else {
            EXPECT_EQ(o.coins, kStartCoins) << "kill " << i;
        }
    }
    EXPECT_GT(threeStars, 0) << "every kill came before the stars were saved: the loop tests nothing";
}

INSTANTIATE_TEST_SUITE_P(Groups, KillAfterFinishTest, ::testing::Range(0, kGroups));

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

// The data folder on a 16 MB disk that is full: no bundle can be kept in the cache and no save
// can be written. Level 1, begun in an earlier run, is still won and ends on the level-end panel
// with the save-error dialog over it, and the save file of the earlier run is left as it was.
// The disk is a tmpfs mounted in a mount namespace of the test's own, gone when it ends.
TEST_F(ProgressRunTest, AFullDiskStillEndsAWonLevelOnTheLevelEndPanelAndTouchesNoSave) {
    if (std::system("unshare --mount true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
    const fs::path before = dir_ / "before";
    ASSERT_TRUE(RunGame(GameArgs(before), "--frames 60", (dir_ / "before.log").string()));
    ASSERT_TRUE(fs::exists(before / "save.json"));
    const std::string saved = testsupport::ReadText(before / "save.json");

    const fs::path disk = dir_ / "disk", data = disk / "data", shot = dir_ / "end.png",
                   log = dir_ / "full.log";
    fs::create_directories(disk);
    // Level 1's three shots, then OK on the save-error dialog that the level end brings.
    const fs::path input = dir_ / "win_then_ok.txt";
    std::ofstream(input) << testsupport::ReadText(Script("win_level.txt"))
                         << "1200 down 410 670\n1206 up 410 670\n";
    const std::string script =
        "set -e; mount -t tmpfs -o size=16m tmpfs " + disk.string() + "; mkdir " + data.string() + "; cp " +
        (before / "save.json").string() + " " + (before / "prefs.json").string() + " " + data.string() +
        "; dd if=/dev/zero of=" + (disk / "filler").string() + " bs=64k > /dev/null 2>&1 || true; df -k " +
        disk.string() + " | tail -1 > " + (dir_ / "df.txt").string() + "; " +
        CommandLine(GameArgs(data),
                    "--frames 1400 --screenshot " + shot.string() + " --input " + input.string(),
                    log.string()) +
        " || echo game failed; cp " + (data / "save.json").string() + " " + (dir_ / "after.json").string();
    ASSERT_EQ(std::system(("unshare --mount sh -c '" + script + "'").c_str()), 0);
    EXPECT_FALSE(fs::exists(disk / "filler")) << "the disk went with its namespace";

    std::istringstream df(testsupport::ReadText(dir_ / "df.txt"));
    std::string fsName;
    long blocks = -1, used = -1, available = -1;
    df >> fsName >> blocks >> used >> available;
    EXPECT_EQ(blocks, 16 * 1024);
    EXPECT_EQ(available, 0) << "the disk was full when the game started";

    const std::string out = testsupport::ReadText(log);
    EXPECT_EQ(out.find("game failed"), std::string::npos);
    EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;
    EXPECT_EQ(out.find("bundle laod fail"), std::string::npos) << out;
    EXPECT_NE(out.find("loaded without its cache copy"), std::string::npos) << out;
    const std::vector<std::string> steps = {
        "GamingScene RestoreGame 10001", "finishLevel Stage_1", "无法备份游戏。",
        "----->MOverPanel::OnPanelStateChange() ---- true", "三星获胜并且有奖励"};
    EXPECT_EQ(testsupport::MissingInOrder(out, steps), "") << out;
    EXPECT_EQ(testsupport::ReadText(dir_ / "after.json"), saved) << "the earlier save is untouched";

    // The dialog closed, the level-end panel shows: its blue body and three yellow stars.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(shot.string(), w, h, px));
    auto count = [&](int y0, int y1, auto colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) n += colour(&px[(static_cast<size_t>(y) * w + x) * 4]);
        return n;
    };
    auto yellow = [](const uint8_t* p) { return p[0] > 220 && p[1] > 170 && p[2] < 80; };
    auto panel = [](const uint8_t* p) {
        return p[0] > 30 && p[0] < 75 && p[1] > 40 && p[1] < 85 && p[2] > 90 && p[2] < 140;
    };
    EXPECT_GT(count(h * 60 / 100, h * 70 / 100, panel), 30000) << "the panel's body";
    EXPECT_GT(count(h * 18 / 100, h * 31 / 100, yellow), 8000) << "three stars";
}

}  // namespace

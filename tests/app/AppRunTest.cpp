// Runs the game's executable headless, as a player or CI would, and looks at what it drew.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int exitCode;
    fs::path shot;
    fs::path out;  // stdout and stderr together
};

// `files` are written into the data folder first (name, content).
GameRun RunGame(const std::string& name, const std::string& extra,
                const std::vector<std::pair<std::string, std::string>>& files = {}) {
    fs::path dir = fs::temp_directory_path() / ("bounce-app-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const auto& [file, content] : files) std::ofstream(dir / "data" / file, std::ios::binary) << content;
    fs::path shot = dir / "shot.png";
    std::string cmd = std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR +
                      "/package --data-dir " + (dir / "data").string() + " --screenshot " + shot.string() +
                      " " + extra + " > " + (dir / "out.txt").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shot, dir / "out.txt"};
}

}  // namespace

TEST(AppRunTest, HeadlessRunWritesAStartPictureWithText) {
    GameRun r = RunGame("start", "--frames 120");
    ASSERT_EQ(r.exitCode, 0);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(r.shot.string(), w, h, px));
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // The title band holds white glyph pixels on the dark background; the sky above it doesn't.
    auto bright = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &px[(y * w + x) * 4];
                n += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(bright(150, 230), 500);  // the Chinese title
    EXPECT_LT(bright(20, 120), 100);   // a few small sparkles at most
}

TEST(AppRunTest, BadArgumentsFailWithUsage) {
    EXPECT_EQ(RunGame("bad", "--frames zero").exitCode, 2);
    EXPECT_EQ(RunGame("clock", "--clock tomorrow").exitCode, 2);
}

TEST(AppRunTest, InputScriptRunsToItsQuit) {
    fs::path script = fs::temp_directory_path() / ("bounce-script-" + std::to_string(getpid()) + ".txt");
    {
        FILE* f = std::fopen(script.c_str(), "w");
        std::fputs("5 down 100 100\n6 up 100 100\n10 quit\n", f);
        std::fclose(f);
    }
    GameRun r = RunGame("script", "--frames 100000 --input " + script.string());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::exists(r.shot));
    fs::remove(script);
}

// The real launch: launch manager, entry object, config.ini, modules, launch loader with every
// table, LaunchComplete; the first loading panel's bar ends full.
TEST(AppRunTest, HeadlessRunLaunchesToCompletionWithTheBarFull) {
    // The bar is full before the game moves on from the first loading panel.
    GameRun r = RunGame("launch", "--frames 300 --screenshot-at 200");
    ASSERT_EQ(r.exitCode, 0);
    std::ifstream in(r.out);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    for (const char* line : {"读取本地游戏配置 key: UPDATE_MODE value: off", "游戏语言 ",
                             "当前采用运行时缓存资源策略……", "启动流程完成 LaunchComplete", " 首次启动耗时 "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;

    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(engine::LoadPngPixels(r.shot.string(), w, h, px));
    // The bar's right end (the last tenth of its track) is filled green.
    int green = 0;
    for (int y = 370; y < 400; ++y)
        for (int x = 420; x < 470; ++x) {
            const uint8_t* p = &px[(y * w + x) * 4];
            green += (p[1] > 150 && p[0] < 150 && p[2] < 150) ? 1 : 0;
        }
    EXPECT_GT(green, 200);
}

namespace {

// First and last row of the title band (white glyph rows above the progress bar).
std::pair<int, int> TitleRows(const fs::path& shot) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!engine::LoadPngPixels(shot.string(), w, h, px)) return {-1, -1};
    int first = -1, last = -1;
    for (int y = 100; y < 260 && y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(y * w + x) * 4];
            n += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
        }
        if (n > 20) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {first, last};
}

// Rows of the loading panel's progress bar: green across most of the width.
int LoadingBarRows(const fs::path& shot) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!engine::LoadPngPixels(shot.string(), w, h, px)) return -1;
    int rows = 0;
    for (int y = 330; y < 440 && y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(y * w + x) * 4];
            n += (p[1] > 170 && p[0] < 140 && p[2] < 150) ? 1 : 0;
        }
        rows += n > w / 2 ? 1 : 0;
    }
    return rows;
}

}  // namespace

TEST(AppRunTest, HelpAndVersionTellANewcomerWhatTheyNeed) {
    GameRun help = RunGame("help", "--help --frames 5");  // a frame limit, should --help run the game
    EXPECT_EQ(help.exitCode, 0);
    const std::string text = testsupport::ReadText(help.out);
    for (const char* part : {"--headless", "--frames N", "--screenshot FILE", "--screenshot-at N",
                             "--data-dir DIR", "--package DIR", "--input FILE", "--seed N", "--clock",
                             "--version", "--help", "--platform-script FILE", "--draw-every-frame",
                             "$XDG_DATA_HOME/bounce", "120 down 270 800", "Escape = back"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_FALSE(fs::exists(help.shot)) << "help runs no game";

    GameRun version = RunGame("version", "--version --frames 5");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(testsupport::ReadText(version.out), "bounce 1.0.0\n");
}

// The start picture (frame 1) and the loading panel that replaces it draw the title in the same
// place: nothing jumps.
TEST(AppRunTest, TheTitleStaysPutFromTheStartPictureToTheLoadingPanel) {
    const auto start = TitleRows(RunGame("title1", "--frames 1").shot);
    const auto panel = TitleRows(RunGame("title5", "--frames 5").shot);
    ASSERT_GE(start.first, 0);
    ASSERT_GE(panel.first, 0);
    EXPECT_NEAR(start.first, panel.first, 3);
    EXPECT_NEAR(start.second, panel.second, 3);
}

// ./run.sh without a display runs this many frames: the loading panel (title band, bar) is gone
// and the first screen after it is up.
TEST(AppRunTest, TheHeadlessRunOfRunShShowsTheFirstScreenAfterLoading) {
    GameRun loading = RunGame("runsh-loading", "--frames 120");
    ASSERT_EQ(loading.exitCode, 0);
    ASSERT_GT(LoadingBarRows(loading.shot), 0) << "the loading bar is not where the check looks";
    GameRun r = RunGame("runsh", "--frames 420");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(testsupport::ReadText(r.out).find("screenshot: " + r.shot.string()), std::string::npos);
    EXPECT_EQ(LoadingBarRows(r.shot), 0) << "still on the loading panel";
    const std::string script = testsupport::ReadText(fs::path(BOUNCE_SOURCE_DIR) / "run.sh");
    EXPECT_NE(script.find("--frames 420"), std::string::npos) << "run.sh runs as many frames as this test";
}

// A damaged save at start: the check's code is not 0, so the save-error dialog is up over the
// first screen (its orange title ribbon), in either language of the system.
TEST(AppRunTest, ADamagedSaveShowsTheSaveErrorDialog) {
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    for (const char* lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        setenv("LC_ALL", lang, 1);
        GameRun r =
            RunGame("dataerror", "--frames 420",
                    {{"prefs.json", R"({"ints":{"PFBPZV3CoinNumber":120,"PFBPZV3UnlockStageCount":6}})"},
                     {"save.json", R"({"CoinsNumber":{"type":"int","value":8)"}});
        ASSERT_EQ(r.exitCode, 0);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(engine::LoadPngPixels(r.shot.string(), w, h, px));
        int orange = 0;
        for (int y = 170; y < 245; ++y)
            for (int x = 100; x < 440; ++x) {
                const uint8_t* p = &px[(y * w + x) * 4];
                orange += (p[0] > 220 && p[1] > 110 && p[1] < 180 && p[2] < 80) ? 1 : 0;
            }
        EXPECT_GT(orange, 5000) << "no dialog over the first screen";
    }
    if (saved) {
        setenv("LC_ALL", before.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

// Drawing changes nothing the game keeps: a run that draws every frame and one that draws only
// the captured frame leave the same save and the same picture, byte for byte. Level 1: a shot
// that breaks blocks and ends its turn, then shots straight up until a turn end carries blocks
// onto the fail line, where the whole field breaks with its sounds at once.
TEST(AppRunTest, DrawingEveryFrameLeavesTheSameSaveAndPicture) {
    fs::path script = fs::temp_directory_path() / ("bounce-draw-script-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "320 down 400 500\n322 up 400 500\n620 down 270 400\n622 up 270 400\n"
                             "860 down 270 400\n862 up 270 400\n1100 down 270 400\n1102 up 270 400\n";
    const std::string common =
        "--splash-seconds 0 --frames 1500 --screenshot-at 1480 --seed 7 --clock \"2024-05-02 09:00:00\" "
        "--input " +
        script.string();
    GameRun skipping = RunGame("skip", common);
    GameRun every = RunGame("every", common + " --draw-every-frame");
    fs::remove(script);
    ASSERT_EQ(skipping.exitCode, 0);
    ASSERT_EQ(every.exitCode, 0);
    const std::string log = testsupport::ReadText(skipping.out);
    EXPECT_NE(log.find("当前的分数是： 11"), std::string::npos) << "the first turn breaks blocks\n" << log;
    EXPECT_NE(log.find("游戏失败！"), std::string::npos) << log;
    const fs::path save = "data/save.json";
    const std::string saved = testsupport::ReadText(skipping.shot.parent_path() / save);
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, testsupport::ReadText(every.shot.parent_path() / save));
    const std::string shot = testsupport::ReadText(skipping.shot);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(shot, testsupport::ReadText(every.shot));
}

// Runs the game's executable headless, as a player or CI would, and looks at what it drew.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/Texture.h"

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int exitCode;
    fs::path shot;
    fs::path out;  // stdout and stderr together
};

GameRun RunGame(const std::string& name, const std::string& extra) {
    fs::path dir = fs::temp_directory_path() / ("bounce-app-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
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

// Drawing changes nothing the game keeps: a run that draws every frame and one that draws only
// the captured frame leave the same save and the same picture, byte for byte.
TEST(AppRunTest, DrawingEveryFrameLeavesTheSameSaveAndPicture) {
    fs::path script = fs::temp_directory_path() / ("bounce-draw-script-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "320 down 270 660\n322 up 270 660\n";
    const std::string common =
        "--frames 420 --screenshot-at 400 --seed 7 --clock \"2024-05-02 09:00:00\" --input " +
        script.string();
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    GameRun skipping = RunGame("skip", common);
    GameRun every = RunGame("every", common + " --draw-every-frame");
    fs::remove(script);
    ASSERT_EQ(skipping.exitCode, 0);
    ASSERT_EQ(every.exitCode, 0);
    const fs::path save = "data/save.json";
    const std::string saved = bytes(skipping.shot.parent_path() / save);
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, bytes(every.shot.parent_path() / save));
    const std::string shot = bytes(skipping.shot);
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(shot, bytes(every.shot));
}

// Frame cost, headless at the design size: the loading screen, home and the task panel as the
// game shows them, each frame's drawing measured in full-screen alpha-blended texture blits (the
// unit, timed in the same run). Then a 1,200-frame headless run of the game's executable with one
// screenshot, against the 20 s of game time it plays.
//
//   frame [--draws N]
#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/FirstScene.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/InputScript.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "game/data/MEntry.h"

using namespace engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kClock = "2024-05-02 10:00:00";
constexpr const char* kApp = BOUNCE_BINARY_DIR "/app/bounce";
constexpr const char* kPackage = BOUNCE_BINARY_DIR "/package";
// Frames of the launch: the loading panel's bar fills by about 200, home is up by about 330.
constexpr int64_t kLoadingFrame = 150;
constexpr int64_t kHomeFrame = 400;
constexpr int64_t kTaskPanelOpening = 453;
// Where home puts the task button, and how long the panel takes to open.
constexpr const char* kTaskTap = "450 down 270 816\n452 up 270 816\n";
constexpr int64_t kTaskPanelFrame = 530;
constexpr int kDesignWidth = 540, kDesignHeight = 960;
constexpr int kScenarioFrames = 1200;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unit: one full-screen, half-transparent texture blended onto a design-sized software
// target, as the headless display draws.
double BlitUnitMs(int draws) {
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* tex =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kDesignWidth, kDesignHeight);
    std::vector<uint32_t> px(size_t(kDesignWidth) * kDesignHeight);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | uint32_t(i * 2654435761u & 0xffffff);
    SDL_UpdateTexture(tex, nullptr, px.data(), kDesignWidth * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    std::vector<double> ms;
    for (int i = 0; i < draws; ++i) {
        auto t0 = Clock::now();
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderFlush(r);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    return Median(ms);
}

// A data folder past its first start, with the first level's flag cleared so the game opens home.
bool PrepareDataDir(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = std::string(kApp) + " --headless --frames 300 --package " + kPackage + " --data-dir " +
                      dir.string() + " --clock \"2024-05-02 09:00:00\" > /dev/null 2>&1";
    if (Shell(cmd) != 0) return false;
    return SaveFile(dir / SaveFile::kDefaultFileName).Save("MFirstEntryLevel_01", false).ok();
}

struct FrameCost {
    double firstMs = 0;   // the first frame drawn of the screen: its texts and images made too
    double steadyMs = 0;  // median of the frames after it, logic running between
    double fullMs = 0;    // median of the same frames each drawn in full, as when anything changed
};

struct Scenario {
    const char* name;
    int64_t frame;  // the frame the screen is measured at
    int64_t end;    // the frame before which the next scenario starts (0: as many as asked)
    // Sets the screen up; null when the game cannot show it yet.
    std::function<bool()> start;
};

// The full board with 500 balls in flight. Play fills this in once levels can be played: it
// should open a level and fire 500 balls, returning true when they are on the board.
bool StartFullBoard() { return false; }

}  // namespace

int main(int argc, char** argv) {
    int draws = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--draws") draws = std::max(3, std::atoi(argv[i + 1]));

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::path dir = fs::temp_directory_path() / ("bounce-frame-bench-" + std::to_string(getpid()));
    if (!PrepareDataDir(dir / "data")) {
        std::fprintf(stderr, "frame: cannot prepare a data folder with %s\n", kApp);
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    const double unit = BlitUnitMs(draws);

    // The game in process, as the executable starts it.
    Application::setHeadless(true);
    Application::setPersistentDataPath((dir / "data").string());
    Application::setPackagePath(kPackage);
    PlayerPrefs::Open((dir / "data" / "prefs.json").string());
    WallClock::TimePoint start;
    WallClock::ParseLocal(kClock, start);
    WallClock::SetStart(start);
    DisplayConfig display;
    display.headless = true;
    if (!Display::Open(display)) return 1;
    RegisterLaunchComponents();
    MEntry::RegisterComponent();
    if (!LoadFirstScene(kPackage, "assets/scenes/launch.scene")) return 1;

    InputScript script;
    std::string error;
    if (!script.Parse(kTaskTap, error)) return 1;
    Loop loop;
    loop.script = &script;
    bool drawing = false;
    bool inFull = false;
    std::vector<double> drawn;
    loop.render = [&] {
        if (!drawing) return;
        if (inFull) Display::RedrawNextFrame();
        auto t0 = Clock::now();
        Display::RenderFrame();
        drawn.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    auto runTo = [&](int64_t frame) {
        while (Time::frameCount() < frame) loop.RunFrame(1.f / 60.f);
    };

    const Scenario scenarios[] = {
        {"loading", kLoadingFrame, kLoadingFrame + 100, [] { return true; }},
        {"home", kHomeFrame, kTaskPanelOpening - 5, [] { return true; }},
        // Every frame of the panel's opening differs from the last.
        {"task panel opening", kTaskPanelOpening, kTaskPanelOpening + 20, [] { return true; }},
        {"task panel", kTaskPanelFrame, 0, [] { return true; }},
        {"board, 500 balls", 0, 0, StartFullBoard},
    };
    std::printf("unit: one full-screen alpha-blended blit, %.3f ms (median of %d)\n", unit, draws);
    std::printf("%-20s %10s %10s %10s %12s %12s %12s\n", "frame", "first ms", "steady ms", "full ms",
                "first blits", "steady blits", "full blits");
    bool allMet = true;
    for (const Scenario& s : scenarios) {
        if (!s.start()) {
            std::printf("%-20s %12s\n", s.name, "not built yet");
            continue;
        }
        // Frames nobody sees are not drawn, as a headless run skips them.
        runTo(s.frame - 1);
        drawing = true;
        drawn.clear();
        const int64_t last = s.end > 0 ? std::min(s.end, s.frame + draws) : s.frame + draws;
        const int64_t half = s.frame + (last - s.frame) / 2;
        runTo(half);
        FrameCost c;
        c.firstMs = drawn.front();
        c.steadyMs = Median({drawn.begin() + 1, drawn.end()});
        drawn.clear();
        inFull = true;
        runTo(last);
        inFull = false;
        drawing = false;
        c.fullMs = Median(drawn);
        allMet = allMet && c.steadyMs <= 2 * unit && c.fullMs <= 2 * unit;
        std::printf("%-20s %10.3f %10.3f %10.3f %12.2f %12.2f %12.2f\n", s.name, c.firstMs, c.steadyMs,
                    c.fullMs, c.firstMs / unit, c.steadyMs / unit, c.fullMs / unit);
    }
    // A screen's first frame also makes its text images and uploads its textures, once.
    std::printf("goal, at most 2 blits a frame (steady and full): %s\n", allMet ? "met" : "missed");
    World::Reset();
    Display::Close();

    // A headless scenario as the tests run it: the executable, 1,200 frames, one screenshot.
    fs::copy(dir / "data", dir / "run", fs::copy_options::recursive);
    std::string cmd = std::string(kApp) + " --headless --frames " + std::to_string(kScenarioFrames) +
                      " --package " + kPackage + " --data-dir " + (dir / "run").string() + " --clock \"" +
                      kClock + "\" --screenshot " + (dir / "shot.png").string() + " > /dev/null 2>&1";
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double cpu0 = cpu();
    auto t0 = Clock::now();
    int rc = Shell(cmd);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpuSeconds = cpu() - cpu0;
    double gameSeconds = kScenarioFrames / 60.0;
    // On a busy machine the wall time includes waiting for a core; the CPU time does not.
    std::printf(
        "headless run, %d frames (%.0f s of game time), one screenshot: %.2f s wall, %.1f x real time; "
        "%.2f s CPU, %.1f x\n",
        kScenarioFrames, gameSeconds, seconds, gameSeconds / seconds, cpuSeconds, gameSeconds / cpuSeconds);
    if (rc != 0) std::printf("the run failed (exit %d)\n", rc);
    fs::remove_all(dir);
    return rc == 0 ? 0 : 1;
}

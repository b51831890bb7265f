// Frame cost, headless at the design size: the loading screen, home and the task panel as the
// game shows them, and a full board (tests/app/full_board: a restored level with 500 balls, shot
// into a closed chamber of blocks, at the top speed 6x), each frame's drawing (and on the board
// its logic) measured in full-screen alpha-blended texture blits (the unit, timed in the same
// run). Then a 1,200-frame headless run of the game's executable with one screenshot, against
// the 20 s of game time it plays.
//
//   frame [--draws N] [--shots DIR] [--only NAME]
//     DIR: a PNG of each measured screen, to look at; NAME: draw only that screen of the launch
//     (for a profiler), the others run undrawn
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
#include <utility>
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
#include "framework/core/V.h"
#include "framework/ui_data/VSceneModule.h"
#include "game/data/MEntry.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/screens/MFirstLoadingPanel.h"

using namespace engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kClock = "2024-05-02 10:00:00";
constexpr const char* kApp = BOUNCE_BINARY_DIR "/app/bounce";
constexpr const char* kPackage = BOUNCE_BINARY_DIR "/package";
constexpr const char* kSelf = BOUNCE_BINARY_DIR "/bench/frame";
// The full board's data folder and its shot.
constexpr const char* kBoardDir = BOUNCE_SOURCE_DIR "/tests/app/full_board";
// Frames of the launch: the loading panel's bar fills by about 200, home is up by about 330.
constexpr int64_t kLoadingFrame = 150;
constexpr int64_t kHomeFrame = 400;
// The panel's opening plays over frames 457-468 (0.2 s); it is tapped open at 450.
constexpr int64_t kTaskPanelOpening = 457, kTaskPanelOpened = 469;
// The subscription offer comes over home at its first opening: its close cross puts it away.
// Then where home puts the task button, and how long the panel takes to open.
constexpr const char* kTaskTap = "400 down 52 60\n402 up 52 60\n450 down 270 816\n452 up 270 816\n";
constexpr int64_t kTaskPanelFrame = 530;
constexpr int kDesignWidth = 540, kDesignHeight = 960;
constexpr int kScenarioFrames = 1200;
// What a frame may cost: the goal's screens and the board, and the task panel's opening.
constexpr double kGoalBlits = 2, kOpeningBlits = 1.5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The unit: one full-screen, half-transparent texture blended onto a design-sized software
// target, as the headless display draws. Timed beside every measured frame, so that a machine
// busier at one moment than another moves the frame and its unit alike.
class BlitUnit {
  public:
    BlitUnit() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, kDesignWidth, kDesignHeight, 32, SDL_PIXELFORMAT_RGBA32);
        r_ = SDL_CreateSoftwareRenderer(target_);
        tex_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kDesignWidth,
                                 kDesignHeight);
        std::vector<uint32_t> px(size_t(kDesignWidth) * kDesignHeight);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | uint32_t(i * 2654435761u & 0xffffff);
        SDL_UpdateTexture(tex_, nullptr, px.data(), kDesignWidth * 4);
        SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND);
    }
    ~BlitUnit() {
        SDL_DestroyTexture(tex_);
        SDL_DestroyRenderer(r_);
        SDL_FreeSurface(target_);
    }
    double Once() {
        auto t0 = Clock::now();
        SDL_RenderCopy(r_, tex_, nullptr, nullptr);
        SDL_RenderFlush(r_);
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    double MedianOf(int n) {
        std::vector<double> ms;
        for (int i = 0; i < n; ++i) ms.push_back(Once());
        return Median(ms);
    }

  private:
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    SDL_Texture* tex_ = nullptr;
};

// A data folder past its first start, with the first level's flag and the level it left
// cleared so the game opens home.
bool PrepareDataDir(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = std::string(kApp) + " --headless --frames 300 --package " + kPackage + " --data-dir " +
                      dir.string() + " --clock \"2024-05-02 09:00:00\" > /dev/null 2>&1";
    if (Shell(cmd) != 0) return false;
    const SaveFile save(dir / SaveFile::kDefaultFileName);
    return save.Save("MFirstEntryLevel_01", false).ok() && save.DeleteKey("StageBlocksMessage").ok();
}

// The game in process, as the executable starts it, on the data folder `data`.
bool StartGame(const fs::path& data) {
    Application::setHeadless(true);
    Application::setPersistentDataPath(data.string());
    Application::setPackagePath(kPackage);
    PlayerPrefs::Open((data / "prefs.json").string());
    WallClock::TimePoint start;
    WallClock::ParseLocal(kClock, start);
    WallClock::SetStart(start);
    DisplayConfig display;
    display.headless = true;
    if (!Display::Open(display)) return false;
    RegisterLaunchComponents();
    MEntry::RegisterComponent();
    return LoadFirstScene(kPackage, "assets/scenes/launch.scene");
}

double Ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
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
    bool goal;      // one of the goal's screens; the others are measured beside them
    double blits;   // what its frames may cost
};

void PrintHeader(double unit, int draws) {
    std::printf(
        "unit: one full-screen alpha-blended blit, %.3f ms at the start (median of %d); each row's "
        "unit is the median of the blits timed beside its frames\n",
        unit, draws);
    std::printf("%-20s %10s %10s %10s %12s %12s %12s %8s\n", "frame", "first ms", "steady ms", "full ms",
                "first blits", "steady blits", "full blits", "unit ms");
}

void PrintRow(const char* name, const FrameCost& c, double unit) {
    std::printf("%-20s %10.3f %10.3f %10.3f %12.2f %12.2f %12.2f %8.3f\n", name, c.firstMs, c.steadyMs,
                c.fullMs, c.firstMs / unit, c.steadyMs / unit, c.fullMs / unit, unit);
}

// Drawing and logic of the frames the loop runs, while `drawing`; `inFull` draws each in full.
struct Meter {
    BlitUnit* unit = nullptr;
    bool drawing = false;
    bool inFull = false;
    std::vector<double> drawn, whole, units;
    double renderMs = 0;  // all of the last Render: the drawing, the unit beside it, a shot
    std::string shot;     // written after the next drawn frame
    void Render() {
        if (!drawing) return;
        auto t0 = Clock::now();
        if (inFull) Display::RedrawNextFrame();
        Display::RenderFrame();
        drawn.push_back(Ms(t0));
        units.push_back(unit->Once());
        if (!shot.empty()) Display::SaveScreenshot(std::exchange(shot, std::string()));
        renderMs = Ms(t0);
    }
    void Clear() {
        drawn.clear();
        whole.clear();
    }
};

// The loading screen, home and the task panel, in one launch of the game. Returns the names of
// the rows whose drawing costs more than they may; false when the game did not start.
bool MeasureScreens(const fs::path& data, int draws, BlitUnit& blit, const std::string& shots,
                    const std::string& only, std::vector<std::string>& over,
                    std::vector<std::string>& overBeside) {
    if (!StartGame(data)) return false;
    InputScript script;
    std::string error;
    if (!script.Parse(kTaskTap, error)) return false;
    Loop loop;
    loop.script = &script;
    Meter m;
    m.unit = &blit;
    loop.render = [&] { m.Render(); };
    auto runTo = [&](int64_t frame) {
        while (Time::frameCount() < frame) loop.RunFrame(1.f / 60.f);
    };
    const Scenario scenarios[] = {
        {"loading", kLoadingFrame, kLoadingFrame + 100, true, kGoalBlits},
        {"home", kHomeFrame, kTaskPanelOpening - 9, true, kGoalBlits},
        // Every frame of the panel's opening differs from the last.
        {"task panel opening", kTaskPanelOpening, kTaskPanelOpened, false, kOpeningBlits},
        {"task panel", kTaskPanelFrame, 0, true, kGoalBlits},
    };
    for (const Scenario& s : scenarios) {
        if (!only.empty() && only != s.name) continue;
        // Frames nobody sees are not drawn, as a headless run skips them.
        runTo(s.frame - 1);
        m.drawing = true;
        m.Clear();
        m.units.clear();
        const int64_t last = s.end > 0 ? std::min(s.end, s.frame + draws) : s.frame + draws;
        const int64_t half = s.frame + (last - s.frame) / 2;
        if (!shots.empty()) m.shot = shots + "/" + std::string(s.name) + ".png";
        runTo(half);
        FrameCost c;
        c.firstMs = m.drawn.front();
        c.steadyMs = Median({m.drawn.begin() + 1, m.drawn.end()});
        m.Clear();
        m.inFull = true;
        runTo(last);
        m.inFull = false;
        m.drawing = false;
        c.fullMs = Median(m.drawn);
        const double unit = Median(m.units);
        if (c.steadyMs > s.blits * unit || c.fullMs > s.blits * unit)
            (s.goal ? over : overBeside).push_back(s.name);
        PrintRow(s.name, c, unit);
    }
    World::Reset();
    Display::Close();
    return true;
}

int BallsInFlight(const BallMgr& balls) {
    int n = 0;
    for (const auto& b : balls.shootingBalls()) n += b && !b->isDestroyed() ? 1 : 0;
    return n;
}

// The full board, in a launch of its own: the saved level restored, its shot fired, and once
// the stream of balls is out, the game's top speed; then frames drawn and played at 6x.
// Returns 0 when its drawing and its drawing with the logic each cost at most 2 blits, 1 when
// only the latter costs more, 3 when both do, 2 when the board could not be built.
int MeasureBoard(const fs::path& data, int draws, BlitUnit& blit, const std::string& shots) {
    MFirstLoadingPanel::setSplashTime(0);
    if (!StartGame(data)) return 2;
    InputScript script;
    std::string error;
    if (!script.Load(std::string(kBoardDir) + "/shot.txt", error)) {
        std::fprintf(stderr, "frame: %s\n", error.c_str());
        return 2;
    }
    Loop loop;
    loop.script = &script;
    Meter m;
    m.unit = &blit;
    loop.render = [&] { m.Render(); };
    auto scene = [] {
        auto scenes = framework::V::SceneMudule();
        return scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
    };
    // The shot's stream takes 500 launches 0.05 s of game time apart.
    constexpr int64_t kGiveUp = 4000;
    bool shot = false;
    BallMgr* balls = nullptr;
    while (Time::frameCount() < kGiveUp) {
        loop.RunFrame(1.f / 60.f);
        auto s = scene();
        balls = s ? s->ballMgr() : nullptr;
        if (!balls) continue;
        shot = shot || balls->isShooting();
        if (shot && !balls->isShooting()) break;
    }
    if (!balls || !shot || balls->isShooting()) {
        std::fprintf(stderr, "frame: the board's shot did not run (frame %lld)\n",
                     static_cast<long long>(Time::frameCount()));
        return 2;
    }
    // The speed the game rises to while a turn drags on.
    balls->speedStrategy()->ChangeTimeScale(6);
    const int before = BallsInFlight(*balls);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // The logic is the frame less all of Render: the unit timed there is not the game's.
            m.renderMs = 0;
            auto t0 = Clock::now();
            loop.RunFrame(1.f / 60.f);
            m.whole.push_back(Ms(t0) - m.renderMs);
        }
    };
    m.drawing = true;
    if (!shots.empty()) m.shot = shots + "/board.png";
    const int half = std::max(2, draws / 2);
    run(half);
    FrameCost c;
    c.firstMs = m.drawn.front();
    c.steadyMs = Median({m.drawn.begin() + 1, m.drawn.end()});
    const double logicMs = Median(m.whole);
    m.Clear();
    m.inFull = true;
    run(half);
    c.fullMs = Median(m.drawn);
    const double logicFullMs = Median(m.whole);
    const int after = BallsInFlight(*balls);
    const double unit = Median(m.units);
    char name[64];
    std::snprintf(name, sizeof name, "board, %d balls", balls->ballsCount());
    PrintRow(name, c, unit);
    const double frameMs = c.steadyMs + logicMs, frameFullMs = c.fullMs + logicFullMs;
    std::printf(
        "%-20s %10s %10.3f %10.3f %12s %12.2f %12.2f   (logic at %.0fx; %d balls in flight, %d at the end)\n",
        "board draw + logic", "", frameMs, frameFullMs, "", frameMs / unit, frameFullMs / unit,
        Time::timeScale(), before, after);
    World::Reset();
    Display::Close();
    if (c.steadyMs > kGoalBlits * unit || c.fullMs > kGoalBlits * unit) return 3;
    return frameMs <= kGoalBlits * unit && frameFullMs <= kGoalBlits * unit ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int draws = 60;
    std::string shots, board, only;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--draws") draws = std::max(3, std::atoi(argv[i + 1]));
        if (a == "--shots") shots = argv[i + 1];
        if (a == "--board") board = argv[i + 1];  // the full board alone
        if (a == "--only") only = argv[i + 1];
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    if (!board.empty()) {
        // A second launch needs a process of its own: the game's singletons live once.
        BlitUnit blit;
        return MeasureBoard(board, draws, blit, shots);
    }

    fs::path dir = fs::temp_directory_path() / ("bounce-frame-bench-" + std::to_string(getpid()));
    if (!PrepareDataDir(dir / "data")) {
        std::fprintf(stderr, "frame: cannot prepare a data folder with %s\n", kApp);
        return 1;
    }
    fs::create_directories(dir / "board");
    fs::copy(fs::path(kBoardDir) / "save.json", dir / "board" / SaveFile::kDefaultFileName);
    BlitUnit blit;
    PrintHeader(blit.MedianOf(draws), draws);
    std::vector<std::string> over, overBeside;
    if (!MeasureScreens(dir / "data", draws, blit, shots, only, over, overBeside)) {
        std::fprintf(stderr, "frame: the game did not start\n");
        return 1;
    }
    if (!only.empty()) {
        fs::remove_all(dir);
        return over.empty() && overBeside.empty() ? 0 : 1;
    }
    std::fflush(stdout);
    const int boardRc = Shell(std::string(kSelf) + " --draws " + std::to_string(draws) +
                              (shots.empty() ? "" : " --shots " + shots) + " --board " +
                              (dir / "board").string() + " 2> /dev/null");
    if (boardRc == 2 || boardRc < 0) std::printf("%-20s %12s\n", "board, 500 balls", "could not be built");
    if (boardRc != 0 && boardRc != 1) over.push_back("board");
    // A screen's first frame also makes its text images and uploads its textures, once.
    auto verdict = [](const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
        return names.empty() ? std::string("met") : "missed by " + list;
    };
    std::printf("goal, at most 2 blits a frame drawn (steady and full), loading, home, task panel, board: %s\n",
                verdict(over).c_str());
    std::printf("beside the goal, the task panel's opening drawn, at most %.1f blits: %s\n", kOpeningBlits,
                verdict(overBeside).c_str());
    std::printf("beside the goal, the board drawn and played at 6x, at most 2 blits: %s\n",
                boardRc == 0 ? "met" : "missed");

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

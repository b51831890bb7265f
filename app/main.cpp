// The game's executable: a portrait window (or headless), the first scene, the frame loop.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/FirstScene.h"
#include "engine/android/ScriptedHost.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/InputRecorder.h"
#include "engine/runtime/InputScript.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/RunOptions.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/ui_data/VFPSTool.h"
#include "game/data/MEntry.h"
#include "game/screens/MFirstLoadingPanel.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr const char* kGameName = "bounce";
constexpr const char* kFirstSceneBundle = "assets/scenes/launch.scene";

// The packaged assets live beside the executable's folder: <build>/package.
std::string DefaultPackageDir() {
    // With an error_code the call reports a failed read through ec instead of throwing, and the
    // fallback is then a folder relative to the working directory.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "package";
    // The first parent_path drops the file name and the second its folder: /b/app/bounce gives
    // /b/app, then /b, and the result is /b/package.
    return (exe.parent_path().parent_path() / "package").string();
}

}  // namespace

// Turns the options into process-wide settings, then opens display and audio, loads the first
// scene and runs the loop until it returns an exit code. Rejected options, platform scripts and
// input files end with 2; a data folder, recording, display or scene that fails ends with 1.
// Settings come first because the later steps run under them.
int main(int argc, char** argv) {
    RunOptions opt;
    std::string error;
    if (!opt.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        std::fprintf(stderr, "bounce: %s\n%s", error.c_str(), RunOptions::Usage().c_str());
        return 2;
    }
    if (opt.help) {
        std::printf("%s", RunOptions::Help(kGameName).c_str());
        return 0;
    }
    if (opt.version) {
        std::printf("%s %s\n", kGameName, Application::version().c_str());
        return 0;
    }
    // This has to come before Display::Open and Audio::Open, as SDL looks at these variables when
    // it starts its video and audio. The last argument, 1, replaces values already set in the
    // environment.
    if (opt.headless) {
        // No window and no sound device; the dummy drivers are used only when named.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    Application::setHeadless(opt.headless);

    std::string dataDir = opt.dataDir.empty() ? RunOptions::DefaultDataDir(kGameName) : opt.dataDir;
    std::error_code ec;
    // The result is judged by ec, not by the return value, which is also false when the folder
    // already exists.
    fs::create_directories(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "bounce: cannot make the data folder %s: %s\n", dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    Application::setPersistentDataPath(dataDir);
    Application::setPackagePath(opt.packageDir.empty() ? DefaultPackageDir() : opt.packageDir);
    PlayerPrefs::Open(dataDir + "/prefs.json");
    // The values fixed here are used twice, to set up this run and to write the replay command
    // into the recording's header. The mask keeps 31 bits, so a drawn seed lies between 0 and
    // 2147483647.
    if (!opt.recordFile.empty()) {
        // A recording replays only with the seed and clock it ran with: fix both when not given.
        if (!opt.seed) opt.seed = std::random_device{}() & 0x7fffffff;
        if (opt.clock.empty()) {
            // The time is cut to whole seconds, and its text then takes the same path through
            // ParseLocal as a clock given as an option.
            auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
            opt.clock = WallClock::FormatLocal(now);
        }
    }
    // This tests whether a seed is present, not its value, so a seed of 0 is applied too.
    if (opt.seed) Random::Seed(*opt.seed);
    if (!opt.clock.empty()) {
        WallClock::TimePoint start;
        WallClock::ParseLocal(opt.clock, start);  // checked by the option parser
        WallClock::SetStart(start);
    }

    if (!opt.platformScript.empty()) {
        auto host = ScriptedHost::FromFile(opt.platformScript, error);
        if (!host) {
            std::fprintf(stderr, "bounce: %s: %s\n", opt.platformScript.c_str(), error.c_str());
            return 2;
        }
        PlatformHost::Install(std::move(host), true);
    }

    // Script and recorder are declared ahead of the loop, which takes plain pointers to them, so
    // both outlive it.
    InputScript script;
    if (!opt.inputFile.empty() && !script.Load(opt.inputFile, error)) {
        std::fprintf(stderr, "bounce: %s: %s\n", opt.inputFile.c_str(), error.c_str());
        return 2;
    }

    InputRecorder recorder;
    // Reading *opt.seed relies on the block above having filled it for every recording. With seed
    // 7 and a 540 by 960 screen the header says --seed 7 and --screen 540x960. Recording starts
    // before the display opens because the vsync choice below depends on it.
    if (!opt.recordFile.empty()) {
        std::string header = "input of a bounce session; replay it with\n  bounce --headless --seed " +
                             std::to_string(*opt.seed) + " --clock \"" + opt.clock + "\" --screen " +
                             std::to_string(opt.screenWidth) + "x" + std::to_string(opt.screenHeight) +
                             " --input " + opt.recordFile + "\non a copy of the data folder as it was when the session started";
        if (!recorder.Start(opt.recordFile, header, error)) {
            std::fprintf(stderr, "bounce: %s\n", error.c_str());
            return 1;
        }
    }

    DisplayConfig display;
    display.headless = opt.headless;
    display.width = opt.screenWidth;
    display.height = opt.screenHeight;
    // A recorded window session runs on fixed frame steps paced by the loop, as a replay does.
    if (recorder.recording()) display.vsync = false;
    if (!Display::Open(display)) return 1;
    Audio::Open();  // without a sound device the game runs silent

    // Both registrations precede LoadFirstScene, which instantiates objects that need their
    // factories.
    RegisterLaunchComponents();
    MEntry::RegisterComponent();
    // A negative value leaves the panel's own splash time alone, while 0 is passed on. It is set
    // before the scene that may show the panel is loaded.
    if (opt.splashSeconds >= 0) MFirstLoadingPanel::setSplashTime(static_cast<float>(opt.splashSeconds));
    if (!LoadFirstScene(Application::packagePath(), kFirstSceneBundle)) {
        Display::Close();
        return 1;
    }

    // The testers' frame-rate and frame-time overlay; it shows only while config.ini turns the
    // GUI on.
    auto overlay = GameObject::Create("VFPSTool");
    overlay->AddComponent<framework::VFPSTool>();
    World::DontDestroyOnLoad(overlay.get());

    // The loop reaches the display through these callbacks, and script and recorder are attached
    // only when the options ask for them.
    Loop loop;
    loop.pumpEvents = [] { Display::PumpEvents(); };
    loop.takeFocusChanges = [] { return Display::TakeFocusChanges(); };
    loop.render = [] { Display::RenderFrame(); };
    loop.screenshot = [](const std::string& path) { return Display::SaveScreenshot(path); };
    if (!opt.inputFile.empty()) loop.script = &script;
    if (recorder.recording()) loop.recorder = &recorder;

    LoopOptions lo;
    lo.headless = opt.headless;
    lo.maxFrames = opt.frames;
    lo.screenshotPath = opt.screenshot;
    lo.screenshotAt = opt.screenshotAt;
    lo.drawEveryFrame = opt.drawEveryFrame;
    // Vsync and refresh rate are read back from the opened display, not copied from the requested
    // configuration.
    lo.vsync = Display::hasVSync();
    lo.refreshRate = Display::refreshRate();
    lo.fixedFrameStep = recorder.recording();
    // The code is kept until the end, so the shutdown below runs whatever the loop returned.
    int code = loop.Run(lo);
    recorder.Stop();

    // Shutdown order matters: preferences are written first, so changes made during World::Reset
    // are not part of this save. The world then goes while audio and display are still open, and
    // those close in the reverse of their opening order.
    PlayerPrefs::Save();
    World::Reset();
    PlatformHost::Install(nullptr);  // its worker ends before the process does
    Audio::Close();
    Display::Close();
    // The path is printed only if a screenshot was asked for and written; a missing one does not
    // change the exit code.
    if (!opt.screenshot.empty() && loop.screenshotWritten())
        std::printf("screenshot: %s\n", opt.screenshot.c_str());
    return code;
}

#include "engine/runtime/Loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/android/PlatformHost.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {
constexpr int kDefaultFrameRate = 60;
// Frames over which a vsync present is checked, and the share of the refresh period below
// which their average shows it did not wait (some software renderers report vsync and never
// block, which would run the game flat out).
constexpr int kVsyncCheckFrames = 60;
constexpr double kVsyncShortestShare = 0.8;
}  // namespace

void Loop::RunFrame(float realDelta) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    World& world = World::Get();
    Time::BeginFrame(realDelta);

    std::vector<bool> focus;
    bool quit = false;
    const bool quitBefore = Application::quitRequested();
    if (script) script->Feed(Time::frameCount(), focus, quit);
    if (pumpEvents) pumpEvents();
    if (takeFocusChanges)
        for (bool f : takeFocusChanges()) focus.push_back(f);
    if (recorder) {
        for (bool f : focus) recorder->RecordFocus(f);
        // A closed window asks to quit while the events are pumped.
        if (quit || (!quitBefore && Application::quitRequested())) recorder->RecordQuit();
        recorder->Flush();
    }
    if (quit) Application::Quit();
    Input::BeginFrame();
    for (bool f : focus) {
        world.BroadcastFocus(f);
        world.BroadcastPause(!f);
    }

    WebRequests::Poll();
    AssetSystem::Poll();
    PlatformHost::PollCurrent();

    world.RunStarts();
    // Fixed steps follow scaled time; the stepper caps them so a slow frame cannot spiral.
    for (int steps = stepper_.Advance(Time::deltaTime()); steps > 0; --steps) {
        Time::BeginFixedStep();
        world.RunFixedUpdate();
        Time::EndFixedStep();
    }

    world.RunUpdate();
    world.RunLateUpdate();
    if (!wantsGui || wantsGui()) world.RunGUI();
    // Drawing changes nothing the game keeps, so a frame nobody sees can go undrawn; a frame
    // that quits is drawn, as it may be the one a screenshot shows.
    auto logicEnd = clock::now();
    times_.drawn = render && (drawNext_ || Application::quitRequested());
    if (times_.drawn) render();
    auto drawEnd = clock::now();
    world.FlushDestroyed();
    times_.drawMs = std::chrono::duration<float, std::milli>(drawEnd - logicEnd).count();
    times_.logicMs =
        std::chrono::duration<float, std::milli>(logicEnd - start + (clock::now() - drawEnd)).count();
}

int Loop::Run(const LoopOptions& options) {
    using clock = std::chrono::steady_clock;
    stepper_ = FixedStepper(Time::kFixedDeltaTime, options.maxFixedStepsPerFrame);
    auto last = clock::now();
    auto nextFrame = last;
    int64_t frames = 0;
    vsyncPaces_ = true;
    auto checkStart = last;
    int checkFrames = 0;
    auto shoot = [&] {
        if (options.screenshotPath.empty() || !screenshot || screenshotWritten_) return;
        if (screenshot(options.screenshotPath)) {
            screenshotWritten_ = true;
            Log::Info("screenshot written: " + options.screenshotPath);
        } else {
            Log::Error("screenshot failed: " + options.screenshotPath);
        }
    };
    while (!Application::quitRequested()) {
        float dt;
        if (options.headless || options.fixedFrameStep) {
            dt = options.headlessFrameStep;
        } else {
            auto now = clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            dt = std::clamp(dt, 0.f, 0.25f);
        }
        auto frameStart = clock::now();
        const int64_t next = frames + 1;
        drawNext_ = !options.headless || options.drawEveryFrame || next == options.screenshotAt ||
                    next == options.maxFrames;
        RunFrame(dt);
        ++frames;
        if (options.screenshotAt >= 0 && frames == options.screenshotAt) shoot();
        if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
        if (!options.headless && options.fixedFrameStep) {
            // Real time follows the game clock; a slow machine slows the game, not the replay.
            nextFrame = std::max(nextFrame + std::chrono::duration_cast<clock::duration>(
                                                 std::chrono::duration<double>(options.headlessFrameStep)),
                                 clock::now() - std::chrono::milliseconds(100));
            std::this_thread::sleep_until(nextFrame);
        } else if (!options.headless && (Time::vSyncCount() == 0 || !options.vsync || !vsyncPaces_)) {
            const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : kDefaultFrameRate;
            // Paced from the last frame's planned end, so sleeps that wake late do not add up.
            auto period =
                std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
            nextFrame = std::max(nextFrame + period, frameStart);
            if (nextFrame - frameStart > period) nextFrame = frameStart + period;
            std::this_thread::sleep_until(nextFrame);
        } else if (!options.headless && ++checkFrames == kVsyncCheckFrames) {
            const auto now = clock::now();
            const int hz = options.refreshRate > 0 ? options.refreshRate
                           : Time::targetFrameRate() > 0 ? Time::targetFrameRate()
                                                         : kDefaultFrameRate;
            const double averageS = std::chrono::duration<double>(now - checkStart).count() / checkFrames;
            if (averageS < kVsyncShortestShare / hz) {
                vsyncPaces_ = false;
                nextFrame = now;
                Log::Info("presenting does not wait for the display's refresh (" +
                             std::to_string(int(averageS * 1000 + 0.5)) + " ms a frame at " + std::to_string(hz) +
                             " Hz): frames are paced by the clock");
            }
            checkStart = now;
            checkFrames = 0;
        }
    }
    World::Get().BroadcastQuit();
    WebRequests::AbortAll();
    drawNext_ = true;
    shoot();
    return screenshotWritten_ || options.screenshotPath.empty() ? 0 : 1;
}

}  // namespace engine

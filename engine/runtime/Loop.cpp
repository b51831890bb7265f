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

void Loop::RunFrame(float realDelta) {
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
    if (render) render();
    world.FlushDestroyed();
}

int Loop::Run(const LoopOptions& options) {
    using clock = std::chrono::steady_clock;
    stepper_ = FixedStepper(Time::kFixedDeltaTime, options.maxFixedStepsPerFrame);
    auto last = clock::now();
    auto nextFrame = last;
    int64_t frames = 0;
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
        } else if (!options.headless && Time::vSyncCount() == 0 && Time::targetFrameRate() > 0) {
            auto target = frameStart + std::chrono::duration_cast<clock::duration>(
                                           std::chrono::duration<double>(1.0 / Time::targetFrameRate()));
            std::this_thread::sleep_until(target);
        }
    }
    World::Get().BroadcastQuit();
    WebRequests::AbortAll();
    shoot();
    return screenshotWritten_ || options.screenshotPath.empty() ? 0 : 1;
}

}  // namespace engine

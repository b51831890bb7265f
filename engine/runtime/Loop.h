#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/FixedStepper.h"
#include "engine/runtime/InputRecorder.h"
#include "engine/runtime/InputScript.h"

namespace engine {

struct LoopOptions {
    bool headless = false;
    int64_t maxFrames = -1;      // quit after this many frames; -1 runs until quit
    std::string screenshotPath;  // written after the frame `screenshotAt` (or the last frame)
    int64_t screenshotAt = -1;
    float headlessFrameStep = 1.f / 60.f;  // headless frames advance the clock by this much
    // A window run that advances the clocks by headlessFrameStep per frame, paced to it, as a
    // headless run does: a recorded session then replays headless frame for frame.
    bool fixedFrameStep = false;
    int maxFixedStepsPerFrame = 8;
    // Headless runs draw only the frames that are captured (the screenshot's frame, the last
    // frame, a frame that quits); this draws every one, as a window does.
    bool drawEveryFrame = false;
    // Whether presenting waits for the display's refresh; without it a window paces itself to
    // the target frame rate (60 unless the game sets one).
    bool vsync = false;
    // The display's refresh rate in Hz (0: unknown, taken as the target frame rate). A present
    // that claims to wait for it but lets frames come much faster is paced as without vsync.
    int refreshRate = 0;
};

// Real time the last frame spent in the game's logic and in drawing.
struct FrameTimes {
    float logicMs = 0;
    float drawMs = 0;
    bool drawn = false;
};

// Drives World frames in the order documented in engine/core/World.h. The platform parts
// (event pump, rendering, screenshots) are plugged in, so tests can run frames without them.
class Loop {
  public:
    std::function<void()> pumpEvents;
    std::function<std::vector<bool>()> takeFocusChanges;
    std::function<void()> render;
    std::function<bool(const std::string&)> screenshot;
    // Called once per frame after the late pass (the GUI pass decides itself whether to run).
    std::function<bool()> wantsGui;

    InputScript* script = nullptr;
    // Gets each frame's focus changes and quit request, and is flushed before the game runs.
    InputRecorder* recorder = nullptr;

    // Runs until quit or maxFrames; returns the process exit code.
    int Run(const LoopOptions& options);
    // One frame that took `realDelta` seconds of real time.
    void RunFrame(float realDelta);
    bool screenshotWritten() const { return screenshotWritten_; }
    // False once a run found that presenting does not wait for the display's refresh.
    bool vsyncPaces() const { return vsyncPaces_; }
    static const FrameTimes& lastFrameTimes() { return times_; }

  private:
    FixedStepper stepper_;
    bool screenshotWritten_ = false;
    // Run decides per frame; frames run one by one (tests) are always drawn.
    bool drawNext_ = true;
    bool vsyncPaces_ = true;
    static inline FrameTimes times_{};
};

}  // namespace engine

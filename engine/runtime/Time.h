#pragma once
#include <cstdint>

namespace engine {

// The engine's clocks. The frame loop advances them; everything else reads them.
// Scaled time follows timeScale; unscaled time is the real frame time.
namespace detail {
struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
    int vSyncCount = 1;
};
}  // namespace detail

class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;

    static float deltaTime() { return s_.deltaTime; }
    static float unscaledDeltaTime() { return s_.unscaledDeltaTime; }
    static double time() { return s_.time; }
    static double unscaledTime() { return s_.unscaledTime; }
    static double fixedTime() { return s_.fixedTime; }
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    static float timeScale() { return s_.timeScale; }
    static void setTimeScale(float scale) { s_.timeScale = scale < 0 ? 0 : scale; }
    static int64_t frameCount() { return s_.frameCount; }
    static bool inFixedStep() { return s_.inFixedStep; }

    static int targetFrameRate() { return s_.targetFrameRate; }
    static void setTargetFrameRate(int fps) { s_.targetFrameRate = fps; }
    static int vSyncCount() { return s_.vSyncCount; }
    static void setVSyncCount(int n) { s_.vSyncCount = n; }

    // Frame loop only: start a frame that took `realDelta` seconds.
    static void BeginFrame(float realDelta) {
        s_.unscaledDeltaTime = realDelta;
        s_.deltaTime = realDelta * s_.timeScale;
        s_.unscaledTime += realDelta;
        s_.time += s_.deltaTime;
        ++s_.frameCount;
    }
    static void BeginFixedStep() {
        s_.inFixedStep = true;
        s_.fixedTime += kFixedDeltaTime;
    }
    static void EndFixedStep() { s_.inFixedStep = false; }
    // Tests and a fresh run start from zero.
    static void Reset() { s_ = detail::TimeState{}; }

private:
    static inline detail::TimeState s_{};
};

}  // namespace engine

#pragma once
#include <cmath>

#include "engine/runtime/Time.h"

namespace engine {

// Turns frame times of the scaled clock into fixed steps: time scale 2 gives twice the steps per
// real second, 0 gives none. At most `maxStepsPerFrame` run in one frame; the backlog beyond is
// dropped, so a slow frame slows the game instead of making every later frame slower.
class FixedStepper {
  public:
    explicit FixedStepper(float step = Time::kFixedDeltaTime, int maxStepsPerFrame = 8)
        : step_(step), maxSteps_(maxStepsPerFrame) {}

    // Adds one frame's scaled time; returns how many fixed steps to run now.
    int Advance(float scaledDelta) {
        if (scaledDelta > 0) accumulator_ += scaledDelta;
        // Frame times are floats: 1/60 s added 60 times is not exactly 1 s.
        const double tolerance = step_ * 1e-4;
        int n = 0;
        while (accumulator_ + tolerance >= step_ && n < maxSteps_) {
            accumulator_ -= step_;
            ++n;
        }
        if (accumulator_ + tolerance >= step_)
            accumulator_ = std::fmod(accumulator_, static_cast<double>(step_));
        return n;
    }

    double accumulator() const { return accumulator_; }
    void Reset() { accumulator_ = 0; }

  private:
    double step_;
    int maxSteps_;
    double accumulator_ = 0;
};

}  // namespace engine

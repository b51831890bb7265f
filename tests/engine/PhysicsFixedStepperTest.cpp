/*
 * Checks how FixedStepper turns frame times into counts of fixed physics steps. Advance adds the
 * frame's time to an accumulator and returns how many whole steps are due; the remainder waits for
 * later frames unless the cap cuts the frame short.
 */
#include <gtest/gtest.h>

#include "engine/runtime/FixedStepper.h"

using engine::FixedStepper;

TEST(PhysicsFixedStepperTest, StepsPerRealSecondFollowTheTimeScale) {
    struct Case {
        float scale;
        int fps;
        int expected;  // steps in one real second
    };
    for (Case c : {Case{0, 60, 0}, Case{1, 60, 50}, Case{2, 60, 100}, Case{4, 60, 200}, Case{6, 60, 300},
                   Case{1, 144, 50}, Case{2, 30, 100}, Case{0.5f, 60, 25}}) {
        FixedStepper stepper;
        int steps = 0;
        // At scale 6 and 60 fps a frame brings 6 / 60 = 0.1 s, which is 5 steps of 0.02 s, so 60
        // frames give 300.
        for (int f = 0; f < c.fps; ++f) steps += stepper.Advance(c.scale / c.fps);
        EXPECT_EQ(steps, c.expected) << "scale " << c.scale << " at " << c.fps << " fps";
    }
}

TEST(PhysicsFixedStepperTest, ASlowFrameIsCappedAndItsBacklogDropped) {
    FixedStepper stepper(0.02f, 8);
    EXPECT_EQ(stepper.Advance(1.0f), 8);
    // One second is 50 steps, of which 8 ran. Had the other 42 been kept, this frame of zero
    // length would run some of them.
    EXPECT_EQ(stepper.Advance(0), 0);
    EXPECT_LT(stepper.accumulator(), 0.02);
    // Time scale 6 at 30 frames per second asks for 10 steps a frame: the cap holds it at 8.
    EXPECT_EQ(stepper.Advance(6.f / 30), 8);
}

TEST(PhysicsFixedStepperTest, RemaindersCarryIntoLaterFrames) {
    FixedStepper stepper;
    int seq[6];
    for (int& s : seq) s = stepper.Advance(0.015f);
    // 0.015, 0.030, 0.045, 0.060, 0.075, 0.090 s in total: 0, 1, 2, 3, 3, 4 steps so far.
    EXPECT_EQ(seq[0], 0);
    EXPECT_EQ(seq[1], 1);
    EXPECT_EQ(seq[2], 1);
    EXPECT_EQ(seq[3], 1);
    EXPECT_EQ(seq[4], 0);
    EXPECT_EQ(seq[5], 1);
    EXPECT_EQ(stepper.Advance(-1.f), 0) << "a negative frame time adds nothing";
}

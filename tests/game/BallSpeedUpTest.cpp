// The speed-up of a turn that drags on, and the launch stream's timing rule.
#include <gtest/gtest.h>

#include "engine/runtime/Time.h"
#include "game/play/balls/AddSpeedStrategy.h"
#include "game/play/balls/ShootBallArgs.h"

namespace {

class SpeedUpTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Time::Reset(); }
    void TearDown() override { engine::Time::Reset(); }
    // Runs frames of real time dt until the clock passes `until` real seconds; returns the
    // real times at which the scale changed, with the scale.
    std::vector<std::pair<double, int>> Run(APlanAddSpeedStrategy& s, float dt, double until) {
        std::vector<std::pair<double, int>> changes;
        int handle = s.onChangeTimeScale.Add([&](int speed) { changes.push_back({engine::Time::unscaledTime(), speed}); });
        while (engine::Time::unscaledTime() < until) {
            engine::Time::BeginFrame(dt);
            s.DoUpdate();
        }
        s.onChangeTimeScale.Remove(handle);
        return changes;
    }
};

}  // namespace

TEST_F(SpeedUpTest, TwoFourAndSixTwoRealSecondsApartAfterTheStream) {
    APlanAddSpeedStrategy s;
    s.BeginTiming();
    auto changes = Run(s, 0.02f, 8);
    ASSERT_EQ(changes.size(), 3u);
    const std::pair<double, int> expected[] = {{2, 2}, {4, 4}, {6, 6}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(changes[i].first, expected[i].first, 0.021) << i;
        EXPECT_EQ(changes[i].second, expected[i].second);
    }
    EXPECT_EQ(engine::Time::timeScale(), 6);
    s.ResetState();
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_LT(s.addSpeedTimeClock(), 0);
}

TEST_F(SpeedUpTest, IdleLongFramesAndPauseRules) {
    {
        // Not armed: nothing happens however long the turn.
        APlanAddSpeedStrategy s;
        EXPECT_TRUE(Run(s, 0.02f, 10).empty());
        EXPECT_EQ(engine::Time::timeScale(), 1);
    }
    {
        // A frame of 3 seconds counts 0.05.
        APlanAddSpeedStrategy s;
        s.BeginTiming();
        engine::Time::BeginFrame(3);
        s.DoUpdate();
        EXPECT_NEAR(s.addSpeedTimeClock(), 0.05f, 1e-6);
    }
    {
        // Paused (time scale 0): the clock stands.
        APlanAddSpeedStrategy s;
        s.BeginTiming();
        engine::Time::setTimeScale(0);
        engine::Time::BeginFrame(0.5f);
        s.DoUpdate();
        EXPECT_EQ(s.addSpeedTimeClock(), 0);
        engine::Time::setTimeScale(1);
    }
    {
        // The same level again raises no event.
        APlanAddSpeedStrategy s;
        int events = 0;
        s.onChangeTimeScale.Add([&](int) { ++events; });
        s.ChangeTimeScale(1);
        s.ChangeTimeScale(4);
        s.ChangeTimeScale(4);
        EXPECT_EQ(events, 1);
        s.ResetState();
    }
}

TEST(ShootBallArgsTest, BallKLeavesAtTheFirstFrameAtOrAfterItsTime) {
    // Frame times that meet 0.05 s exactly (1/60 s three times) and ones that never do.
    for (float dt : {1.f / 60, 0.02f, 0.013f, 0.05f, 0.08f}) {
        ShootBallArgs a;
        a.SetBeginShoot(90, 3);
        double t = 0;
        int launched = 0;
        for (int frame = 0; frame < 100 && launched < 4; ++frame) {
            a.AddShootTimeClock(dt);
            t += dt;
            if (!a.IsNextShootDue()) continue;
            ++launched;
            // Launch k happens at the first frame whose clock reached 0.05 k; frames slower
            // than the interval still launch one ball each, so the stream stretches.
            EXPECT_GE(t + 1e-6, 0.05 * launched) << dt;
            if (dt <= 0.05f)
                EXPECT_LT(t - dt, 0.05 * launched - 1e-6) << dt;
            else
                EXPECT_NEAR(t, dt * launched, 1e-5) << dt;
            a.ReduceShootedBallCount();
            a.SetNextShootTime();
        }
        EXPECT_EQ(launched, 4) << dt;
        EXPECT_EQ(a.shootedBallCount, -1);
    }
}

// Both aim strategies on a running board, fed pointer states directly: the shot on release,
// point aiming's smoothing queue, drag aiming's dead zone, the aim band and the aim line.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/Input.h"
#include "engine/ui/Screen.h"
#include "game/play/aim/ArrowLine.h"
#include "tests/game/BallPlayFixture.h"

namespace {

using engine::Input;
using engine::Vec2;

class AimStrategyTest : public gametest::BallPlayTest {
  protected:
    void UseStrategy(int ctrl) {
        mgr()->NotifyChangeAimStrategy(ctrl);
        // A band over the whole screen but its bottom 100 pixels.
        AimStrategyArgs args = mgr()->aimStrategy()->aimArgs();
        args.TopRateLimit = 100;
        args.DownRateLimit = float(engine::Screen::height());
        mgr()->aimStrategy()->ChangeStragegyArgs(args);
    }
    // Screen pixels counted from the bottom, as the strategies see them.
    static Vec2 FromBottom(Vec2 p) { return {p.x, float(engine::Screen::height()) - p.y}; }
    void Press(Vec2 bottomUp) {
        Input::FeedPointerDown(FromBottom(bottomUp));
        Input::BeginFrame();
    }
    void Hold(Vec2 bottomUp) {
        Input::FeedPointerMove(FromBottom(bottomUp));
        Input::BeginFrame();
    }
    void Release(Vec2 bottomUp) {
        Input::FeedPointerUp(FromBottom(bottomUp));
        Input::BeginFrame();
    }
    Vec2 Launch() const { return mgr()->GetBaseBallWorldPosition(); }
    Vec2 AtAngle(Vec2 from, float degrees, float r = 300) const {
        return {from.x + r * std::cos(degrees / 57.29578f), from.y + r * std::sin(degrees / 57.29578f)};
    }
    IAimStrategy* aim() const { return mgr()->aimStrategy(); }
};

TEST_F(AimStrategyTest, PointAimingShootsTowardTheFingerOnRelease) {
    UseStrategy(0);
    const Vec2 p = AtAngle(Launch(), 70);
    Press(p);
    aim()->Touch2Shoot(true);
    EXPECT_NEAR(aim()->aimZ(), 70, 0.01);
    EXPECT_TRUE(mgr()->arrowLine()->visible());
    EXPECT_FALSE(mgr()->arrowLine()->pathPoints().empty());
    Release(p);
    aim()->Touch2Shoot(false);
    EXPECT_FALSE(mgr()->isReady());
    EXPECT_TRUE(mgr()->isShooting());
    EXPECT_FLOAT_EQ(mgr()->shootBallArgs().shootAngle, 70);
    EXPECT_EQ(aim()->aimZ(), 0);
}

TEST_F(AimStrategyTest, PointAimingLevelWithTheLauncherShootsAtTheEnd) {
    UseStrategy(0);
    Vec2 p{Launch().x + 200, Launch().y};
    // Level with the launch point is below the band here; widen it to the launcher's height.
    AimStrategyArgs args = aim()->aimArgs();
    args.TopRateLimit = p.y - 1;
    aim()->ChangeStragegyArgs(args);
    Press(p);
    aim()->Touch2Shoot(true);
    EXPECT_FLOAT_EQ(aim()->aimZ(), 10);
    Release(p);
    aim()->Touch2Shoot(false);
    EXPECT_FLOAT_EQ(mgr()->shootBallArgs().shootAngle, 10);
}

TEST_F(AimStrategyTest, PointAimingSmoothsATremblingFinger) {
    UseStrategy(0);
    const Vec2 base = Launch();
    Press(AtAngle(base, 80));
    aim()->Touch2Shoot(true);
    ASSERT_NEAR(aim()->aimZ(), 80, 0.01);
    // Samples 0.2 degrees either side: the first five only fill the queue, then the aim
    // follows the sample queued five earlier.
    std::vector<float> samples;
    for (int i = 0; i < 8; ++i) samples.push_back(i % 2 ? 79.8f : 80.2f);
    for (size_t i = 0; i < samples.size(); ++i) {
        Hold(AtAngle(base, samples[i]));
        aim()->Touch2Shoot(true);
        if (i < 5)
            EXPECT_NEAR(aim()->aimZ(), 80, 0.01) << i;
        else
            EXPECT_NEAR(aim()->aimZ(), samples[i - 5], 0.01) << i;
    }
    // A move of two degrees is taken at once.
    Hold(AtAngle(base, 82.5f));
    aim()->Touch2Shoot(true);
    EXPECT_NEAR(aim()->aimZ(), 82.5f, 0.01);
}

TEST_F(AimStrategyTest, DragAimingNeedsFivePercentOfTheDiagonal) {
    UseStrategy(1);
    auto* drag = static_cast<DrawLineAimStrategy*>(aim());
    const float dead = 0.05f * drag->maxDistance();
    struct Case {
        float distance;
        bool aims;
    };
    for (Case c : {Case{dead - 0.5f, false}, Case{dead + 0.01f, true}, Case{0.3f * drag->maxDistance(), true}}) {
        SCOPED_TRACE(c.distance);
        const Vec2 start{200, 300};
        Press(start);
        aim()->Touch2Shoot(true);
        EXPECT_FALSE(aim()->isReadyAngle()) << "the press only sets the base point";
        // Dragged up and to the left: the ball goes that way, not toward the finger.
        const Vec2 to = AtAngle(start, 120, c.distance);
        Hold(to);
        aim()->Touch2Shoot(true);
        EXPECT_EQ(aim()->isReadyAngle(), c.aims);
        EXPECT_EQ(mgr()->arrowLine()->visible(), c.aims);
        if (c.aims) {
            EXPECT_NEAR(aim()->aimZ(), 120, 0.05);
        }
        Release(to);
        aim()->Touch2Shoot(false);
        EXPECT_EQ(mgr()->isShooting(), c.aims);
        if (c.aims) {
            playScene()->Deal2RecycleAllBalls();
            ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 600));
            UseStrategy(1);
            drag = static_cast<DrawLineAimStrategy*>(aim());
        }
    }
}

TEST_F(AimStrategyTest, LeavingTheBandHidesTheLineAndALostReleaseFiresNothing) {
    UseStrategy(0);
    const Vec2 p = AtAngle(Launch(), 100);
    Press(p);
    aim()->Touch2Shoot(true);
    ASSERT_TRUE(aim()->isReadyAngle());
    // Below the band: no angle, line hidden; lifted there, nothing fires.
    Hold({p.x, 50});
    aim()->Touch2Shoot(true);
    EXPECT_FALSE(aim()->isReadyAngle());
    EXPECT_FALSE(mgr()->arrowLine()->visible());
    Release({p.x, 50});
    aim()->Touch2Shoot(false);
    EXPECT_TRUE(mgr()->isReady());
    EXPECT_FALSE(mgr()->isShooting());

    // A release the touch area never saw: the strategy still sees the touch, but no pointer.
    Press(p);
    aim()->Touch2Shoot(true);
    ASSERT_TRUE(aim()->isReadyAngle());
    Release(p);
    Input::BeginFrame();
    playScene()->isTouching = true;
    aim()->Touch2Shoot(true);
    EXPECT_FALSE(playScene()->isTouching);
    EXPECT_FALSE(mgr()->arrowLine()->visible());
    EXPECT_FALSE(mgr()->isShooting());
}

TEST_F(AimStrategyTest, ABeginnerWhoWaitsSeesTheGuideOnce) {
    for (int played : {9, 10}) {
        SCOPED_TRACE(played);
        UseStrategy(0);
        aim()->UpdatePlayCount(played);
        aim()->ResetTimeCounter();
        int shown = 0;
        int h = IAimStrategy::onOpenGuideAnim.Add([&] { ++shown; });
        Frames(9 * 60);
        EXPECT_EQ(shown, 0);
        Frames(2 * 60);
        IAimStrategy::onOpenGuideAnim.Remove(h);
        EXPECT_EQ(shown, played <= 9 ? 1 : 0);
    }
}

TEST_F(AimStrategyTest, SuperAimDrawsUpToThreeReflections) {
    UseStrategy(0);
    for (bool super : {false, true}) {
        SCOPED_TRACE(super);
        if (super) archive()->SetToGoldAimPlayer();
        const Vec2 p = AtAngle(Launch(), 65);
        Press(p);
        aim()->Touch2Shoot(true);
        ArrowLine* line = mgr()->arrowLine();
        EXPECT_EQ(line->maxTrack(), super ? 4 : 2);
        EXPECT_LE(line->pathPoints().size(), size_t(line->maxTrack()));
        for (int i = 2; i < 4; ++i) {
            ASSERT_TRUE(line->segment(i));
            EXPECT_EQ(line->segment(i)->gameObject()->activeSelf(), super && line->pathPoints().size() > size_t(i));
        }
        Hold({p.x, 10});  // out of the band: no shot on release
        aim()->Touch2Shoot(true);
        Release({p.x, 10});
        aim()->Touch2Shoot(false);
        aim()->ResetShootArgs();
    }
}

}  // namespace

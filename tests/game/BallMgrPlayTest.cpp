// The ball manager in a running level: the stream and its labels, the gathering and the order
// of the turn's end, recall, temporary balls and the speed-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/play/blocks/BaseBlock.h"
#include "tests/game/BallPlayFixture.h"

namespace {

using engine::Vec2;
using gametest::BallPlayTest;

struct Label {
    int count, extra;
    bool operator==(const Label&) const = default;
};

TEST_F(BallPlayTest, StreamLabelsAndTimingOfThreeBallsAndTwoExtra) {
    mgr()->RestartGame(3);
    mgr()->prepareNextLine();
    mgr()->AddExtraBallsCount(2);
    std::vector<Label> labels;
    std::vector<double> launchClock;
    double sinceShot = 0;
    size_t madeBefore = 0;
    int h = proxy()->onChangeBallPosition.Add([&](int c, int e, Vec2) {
        labels.push_back({c, e});
        // Raised in the late pass of a frame whose time is already on the clock.
        launchClock.push_back(sinceShot + engine::Time::deltaTime());
    });
    // An aim whose first ball is still out when the stream ends on the first level's field.
    Shoot(70);
    madeBefore = labels.size();
    while (mgr()->isShooting() && sinceShot < 2) {
        Frame();
        sinceShot += engine::Time::deltaTime();
    }
    proxy()->onChangeBallPosition.Remove(h);
    ASSERT_FALSE(mgr()->isShooting());
    const std::vector<Label> expected = {{3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}, {-1, 0}};
    ASSERT_EQ(std::vector<Label>(labels.begin() + static_cast<long>(madeBefore), labels.end()), expected);
    EXPECT_EQ(mgr()->shootingBalls().size() + 0u, 5u);
    // Ball k leaves at the first late update whose clock reached 0.05 k (1/60 s frames: every
    // third frame), and the tick after the fifth ends the stream.
    for (size_t k = 1; k <= 6; ++k) {
        double t = launchClock[madeBefore + k - 1];
        EXPECT_GE(t + 1e-6, 0.05 * double(k)) << k;
        EXPECT_LT(t - kFrameSeconds, 0.05 * double(k) - 1e-6) << k;
    }
}

TEST_F(BallPlayTest, TurnEndsInOrderAllBackNextLineReadyThenShootStateFalse) {
    std::vector<std::string> trace;
    int a = proxy()->onChangeBallPosition.Add(
        [&](int, int, Vec2) { trace.push_back(mgr()->isReady() ? "count ready" : "count"); });
    int b = playScene()->GetBlockMgrEventProxy()->onChangeRemainRow.Add(
        [&](int) { trace.push_back("next line"); });
    int c = proxy()->onRecycledAllBall.Add(
        [&] { trace.push_back(mgr()->isReady() ? "all back, ready" : "all back"); });
    int d = proxy()->onChangeShootState.Add([&](bool shooting, bool) {
        if (!shooting) trace.push_back("shoot state false");
    });
    Shoot(80);
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    trace.clear();
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 3000));
    proxy()->onChangeBallPosition.Remove(a);
    playScene()->GetBlockMgrEventProxy()->onChangeRemainRow.Remove(b);
    proxy()->onRecycledAllBall.Remove(c);
    proxy()->onChangeShootState.Remove(d);
    // The count at the gathering, the scene's turn end (next line, then the manager ready
    // again) inside the all-back event, and only then the shoot state.
    const std::vector<std::string> expected = {"count", "next line", "count ready", "all back, ready",
                                               "shoot state false"};
    EXPECT_EQ(trace, expected);
}

TEST_F(BallPlayTest, TheLandingPointOfTheFirstBallIsTheNextLaunchPoint) {
    Vec2 firstLanding{};
    ASSERT_TRUE(RunUntil([&] { return true; }, 1));
    Shoot(60);
    ASSERT_TRUE(RunUntil(
        [&] {
            Vec2 p = mgr()->aimPosition();
            if (firstLanding.x == 0 && (p.x != 0 || p.y != 0)) firstLanding = p;
            return mgr()->isReady();
        },
        3000));
    ASSERT_NE(firstLanding.x, 0);
    EXPECT_FLOAT_EQ(mgr()->ballCountUIPosition().x, firstLanding.x);
    EXPECT_FLOAT_EQ(mgr()->ballCountUIPosition().y, mgr()->downLinePosition().y + 0.125f);
    EXPECT_NEAR(mgr()->arrowBall()->position2D().x, firstLanding.x, 1e-4);
}

TEST_F(BallPlayTest, RecallMidStreamKeepsTheUnlaunchedBallsAndEndsWhenTheFlyingOnesArrive) {
    const int count = mgr()->ballsCount();
    int turns = 0;
    int h = proxy()->onRecycledAllBall.Add([&] { ++turns; });
    Shoot(90);
    ASSERT_TRUE(RunUntil([&] { return mgr()->shootingBalls().size() == 2; }, 60));
    playScene()->Deal2RecycleAllBalls();
    EXPECT_FALSE(mgr()->isShooting());
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 600));
    proxy()->onRecycledAllBall.Remove(h);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(mgr()->ballsCount(), count);
}

TEST_F(BallPlayTest, RecallBeforeAnyBallLeftEndsTheTurnAtOnce) {
    int turns = 0;
    int h = proxy()->onRecycledAllBall.Add([&] { ++turns; });
    const Vec2 launch = mgr()->ballCountUIPosition();
    Shoot(90);
    playScene()->Deal2RecycleAllBalls();
    proxy()->onRecycledAllBall.Remove(h);
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(mgr()->shootingBalls().empty());
    // Gathered at the old launch point.
    EXPECT_FLOAT_EQ(mgr()->ballCountUIPosition().x, launch.x);
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 600));
}

TEST_F(BallPlayTest, ABallGoneWithoutLandingCannotHoldTheTurnOpen) {
    Shoot(90);
    ASSERT_TRUE(RunUntil([&] { return mgr()->shootingBalls().size() == 1; }, 60));
    // Lost without its arrival report, as a ball destroyed from outside would be.
    mgr()->shootingBalls().front()->DoDestroy();
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    playScene()->Deal2RecycleAllBalls();
    EXPECT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 600));
}

TEST_F(BallPlayTest, TemporaryBallsOnlyBetweenShotsAndForTheirTurns) {
    const int count = mgr()->ballsCount();
    // Refused: none, during the stream, and while the balls are out (the pause after them
    // would make the manager ready mid-turn).
    EXPECT_FALSE(mgr()->AddTempBalls(0, 1));
    Shoot(90);
    Frame();
    EXPECT_FALSE(playScene()->Deal2AddTempBalls(3, 1));
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    EXPECT_FALSE(mgr()->AddTempBalls(3, 1));
    EXPECT_EQ(mgr()->ballsCount(), count);
    // Back between shots without ending a turn on the board.
    mgr()->Deal2ClearAllMsg();
    mgr()->RestartGame(count);
    mgr()->prepareNextLine();

    // The prop adds as many as the launcher holds, whatever it asks for.
    ASSERT_TRUE(playScene()->Deal2AddTempBalls(1, 1));
    EXPECT_EQ(mgr()->ballsCount(), 2 * count);
    EXPECT_EQ(mgr()->tempAddBallCount(), count);
    EXPECT_FALSE(playScene()->Deal2AddTempBalls(1, 1)) << "no stacking";
    EXPECT_FALSE(mgr()->isReady());
    Frames(30);
    EXPECT_FALSE(mgr()->isReady());
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 60));
    // They fly in the next shot and leave the count when its last ball is back.
    int flown = 0, atAllBack = -1;
    int h = proxy()->onChangeBallPosition.Add([&](int c, int, Vec2) {
        if (mgr()->isShooting()) flown = std::max(flown, c);
        if (atAllBack < 0 && !mgr()->isShooting() && mgr()->shootingBalls().empty()) atAllBack = c;
    });
    Shoot(95);
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    playScene()->Deal2RecycleAllBalls();
    ASSERT_TRUE(RunUntil([&] { return atAllBack >= 0; }, 600));
    proxy()->onChangeBallPosition.Remove(h);
    EXPECT_EQ(flown, 2 * count - 1) << "the label counts down from all of them";
    EXPECT_EQ(atAllBack, count);
}

TEST_F(BallPlayTest, AClearCancelsThePauseAfterTemporaryBalls) {
    ASSERT_TRUE(mgr()->AddTempBalls(2, 1));
    mgr()->Deal2ClearAllMsg();
    Frames(90);
    EXPECT_FALSE(mgr()->isReady());
    EXPECT_EQ(mgr()->ballsCount(), 0);
}

TEST_F(BallPlayTest, ExtraBallsAreSetNotAdded) {
    mgr()->AddExtraBallsCount(10);
    mgr()->AddExtraBallsCount(5);
    EXPECT_EQ(mgr()->extraBallsCount(), 5);
    EXPECT_EQ(mgr()->isAddBall, 1);
}

TEST_F(BallPlayTest, AQuickTurnNeverSpeedsUp) {
    std::vector<int> scales;
    int h = proxy()->onChangeTimeScale.Add([&](int s) { scales.push_back(s); });
    Shoot(100);
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    // Called back at once: every ball is home well within two seconds.
    playScene()->Deal2RecycleAllBalls();
    ASSERT_TRUE(RunUntil([&] { return mgr()->shootingBalls().empty(); }, 120));
    proxy()->onChangeTimeScale.Remove(h);
    EXPECT_TRUE(scales.empty());
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(BallPlayTest, TheSkinChangesBetweenTurnsWhereTheLauncherStands) {
    const Vec2 at = mgr()->arrowBall()->position2D();
    archive()->PrecentBallKey(10002);
    EXPECT_EQ(mgr()->ballKey(), 10002);
    EXPECT_NEAR(mgr()->arrowBall()->position2D().x, at.x, 1e-5);
    EXPECT_TRUE(mgr()->arrowBall()->gameobject()->activeSelf());
    EXPECT_FALSE(mgr()->downBallMarker()->gameobject()->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return mgr()->arrowBall()->asyncGameObject() != nullptr; }, 60));
    EXPECT_EQ(mgr()->arrowBall()->rowData()->key, 10002);
}

}  // namespace

namespace {

TEST_F(BallPlayTest, AStepBackUndoesTheShotAndKeepsSavedTemporaryBalls) {
    const int count = mgr()->ballsCount();
    const Vec2 launch = mgr()->ballCountUIPosition();
    Shoot(70);
    ASSERT_TRUE(RunUntil([&] { return mgr()->shootingBalls().size() >= 2; }, 60));
    mgr()->speedStrategy()->ChangeTimeScale(4);
    playScene()->Deal2Back2LastStep();
    // The flying balls are gone, the launcher is back where the saved turn started.
    EXPECT_TRUE(mgr()->isReady());
    EXPECT_FALSE(mgr()->isShooting());
    EXPECT_TRUE(mgr()->shootingBalls().empty());
    EXPECT_EQ(mgr()->ballsCount(), count);
    EXPECT_FLOAT_EQ(mgr()->ballCountUIPosition().x, launch.x);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    Frame();
    EXPECT_EQ(mgr()->entityCount(), 0u);

    // Temporary balls saved with the field come back with the step, for one turn.
    ASSERT_TRUE(playScene()->Deal2AddTempBalls(1, 1));
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 90));
    playScene()->Deal2Back2LastStep();
    EXPECT_EQ(mgr()->tempAddBallCount(), count);
    EXPECT_EQ(mgr()->tempAddBallTurns(), 1);
    EXPECT_EQ(mgr()->ballsCount(), 2 * count);
}

}  // namespace

// A block right above the launcher on the lowest line sends the first ball back before the
// second leaves: the shot still sends every ball, and the turn ends once, after the last.
TEST_F(BallPlayTest, ABallBackBeforeTheStreamEndsLeavesTheRestOfTheShotToFly) {
    BaseBlockMgr* blocks = playScene()->blockMgr();
    ASSERT_TRUE(blocks);
    const auto& attr = blocks->attributes();
    const float x = mgr()->ballCountUIPosition().x - blocks->blockParent()->position().x;
    const int column = static_cast<int>(std::lround(x / attr.BlockSize.x));
    constexpr int kNumber = 1000;
    blocks->CreateEntityByInfo(1, kNumber, blocks->parentDownCounter(), column, playScene().get());
    BaseBlock* wall = nullptr;
    for (BaseBlock* b : blocks->LiveBlocks())
        if (b->number() == kNumber) wall = b;
    ASSERT_TRUE(wall);
    const int balls = mgr()->ballsCount();
    ASSERT_GT(balls, 1);
    int turnEnds = 0, hitsAtTurnEnd = -1;
    const int handle = proxy()->onRecycledAllBall.Add([&] {
        ++turnEnds;
        hitsAtTurnEnd = kNumber - wall->number();
    });
    Shoot(90);
    ASSERT_TRUE(RunUntil([&] { return turnEnds > 0; }, 3000));
    Frames(30);
    proxy()->onRecycledAllBall.Remove(handle);
    EXPECT_EQ(turnEnds, 1);
    // Each ball goes straight up into the block once and falls back.
    EXPECT_EQ(hitsAtTurnEnd, balls);
}

// A contact names a ball by its model, its own object or the object its collider sits on; the
// lookup by object and the one by instance id answer alike, before and after the turn.
TEST_F(BallPlayTest, BallsAreFoundByTheirObjects) {
    Shoot(70);
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto& balls = mgr()->shootingBalls();
            return balls.size() >= 2 && balls[0]->asyncGameObject() && balls[1]->asyncGameObject();
        },
        600));
    Ball* first = mgr()->shootingBalls()[0].get();
    Ball* second = mgr()->shootingBalls()[1].get();
    engine::Ref<engine::GameObject> model(first->asyncGameObject());
    auto* collider = model->GetComponentInChildren<engine::CircleCollider2D>(true);
    ASSERT_TRUE(collider);
    BaseBlock* block = playScene()->blockMgr()->LiveBlocks().front();
    struct Case {
        const char* label;
        engine::GameObject* go;
        Ball* expected;
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(mgr()->GetEntityByGameObjectID(c.go), c.expected);
            if (c.go) {
                EXPECT_EQ(mgr()->GetEntityByGameObjectID(c.go->instanceId()), c.expected);
            }
        }
    };
    check({{"model", first->asyncGameObject(), first},
           {"own object", first->gameobject(), first},
           {"collider's object", collider->gameObject(), first},
           {"another ball's model", second->asyncGameObject(), second},
           {"a block", block->gameobject(), nullptr},
           {"none", nullptr, nullptr}});
    ASSERT_TRUE(RunUntil([&] { return mgr()->isReady(); }, 3000));
    // Gone back to the pool with its ball: no live ball owns it any more.
    ASSERT_TRUE(model);
    check({{"a finished ball's model", model.get(), nullptr}});
}

// One ball's flight rules on a running board: the wall nudge, the stuck vertical ball, the
// launch speed and the return glide.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collision2D.h"
#include "game/play/MyDefine.h"
#include "game/play/blocks/BaseBlock.h"
#include "tests/game/BallPlayFixture.h"

namespace {

using engine::Vec2;

class BallFlightTest : public gametest::BallPlayTest {
  protected:
    // A launched ball with its model, out of the stream.
    Ball* LaunchedBall(float angle = 90) {
        mgr()->RestartGame(1);
        mgr()->prepareNextLine();
        Shoot(angle);
        EXPECT_TRUE(RunUntil(
            [&] {
                return !mgr()->shootingBalls().empty() && mgr()->shootingBalls().front()->rigidbody2D() &&
                       !mgr()->shootingBalls().front()->needToShoot();
            },
            60));
        return mgr()->shootingBalls().empty() ? nullptr : mgr()->shootingBalls().front().get();
    }
    // Keeps it clear of everything but the fail line while the test steers it.
    void Isolate(Ball* ball, Vec2 velocity) {
        ball->asyncGameObject()->SetLayerRecursively(MyDefine::LayerBallPre);
        ball->SetPosition2D({0, 0});
        ball->rigidbody2D()->setVelocity(velocity);
    }
    engine::Collision2D ContactWith(engine::GameObject* go) {
        engine::Collision2D c;
        c.gameObject = go;
        c.transform = &go->transform();
        return c;
    }
    std::shared_ptr<engine::GameObject> Wall() {
        auto wall = engine::GameObject::Create("test wall");
        wall->setLayer(MyDefine::LayerWall);
        return wall;
    }
};

TEST_F(BallFlightTest, ALaunchedBallFliesAtTwiceItsSpeed) {
    Ball* ball = LaunchedBall(60);
    ASSERT_TRUE(ball);
    Frame(0.02f);  // the launch force acts over the next physics step
    Vec2 v = ball->rigidbody2D()->velocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 2 * ball->force(), 1e-3);
    EXPECT_NEAR(std::atan2(v.y, v.x) * 57.29578f, 60, 0.01);
}

TEST_F(BallFlightTest, SecondWallContactOnNudgesAnAlmostLevelBall) {
    struct Case {
        const char* what;
        float vy;
        int wallContacts;
        bool blockBetween;
        float vyChange;
    };
    const Case cases[] = {
        {"first contact: nothing", 0.3f, 1, false, 0},
        {"second contact, slowly up: up", 0.3f, 2, false, 0.2f},
        {"level: down", 0.f, 2, false, -0.2f},
        {"slowly down: down at each further contact", -0.5f, 3, false, -0.4f},
        {"steep enough: nothing", 2.f, 2, false, 0},
        {"a block between resets the count", 0.3f, 2, true, 0},
    };
    Ball* ball = LaunchedBall();
    ASSERT_TRUE(ball);
    Frame(0.02f);  // the launch force is spent
    auto wall = Wall();
    auto block = engine::GameObject::Create("test block");
    block->setLayer(MyDefine::LayerBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ball->wallCounter = 0;
        Isolate(ball, {5, c.vy});
        for (int i = 0; i < c.wallContacts; ++i) {
            if (c.blockBetween && i == c.wallContacts - 1) ball->OnBallCollisionEnter(ContactWith(block.get()));
            ball->OnBallCollisionEnter(ContactWith(wall.get()));
        }
        Frame(0.02f);  // one physics step
        EXPECT_NEAR(ball->rigidbody2D()->velocity().y - c.vy, c.vyChange, 1e-4);
    }
}

TEST_F(BallFlightTest, TheFourthBlockContactWithoutHorizontalSpeedBreaksTheBlock) {
    Ball* ball = LaunchedBall();
    ASSERT_TRUE(ball);
    auto blocks = playScene()->blockMgr()->LiveBlocks();
    ASSERT_GE(blocks.size(), 2u);
    BaseBlock* first = blocks[0];
    BaseBlock* second = blocks[1];
    ASSERT_TRUE(first->asyncGameObject() && second->asyncGameObject());
    // What a contact names: the block's collider object, below its model.
    auto colliderOf = [](BaseBlock* b) { return b->asyncGameObject()->GetComponentInChildren<engine::Collider2D>()->gameObject(); };
    const int secondNumber = second->number();
    Isolate(ball, {0, 5});
    // Three vertical hits, one with horizontal speed, three more: the count restarted.
    for (int i = 0; i < 3; ++i) ball->OnBallCollisionEnter(ContactWith(colliderOf(second)));
    ball->rigidbody2D()->setVelocity({1, 5});
    ball->OnBallCollisionEnter(ContactWith(colliderOf(second)));
    ball->rigidbody2D()->setVelocity({0, 5});
    for (int i = 0; i < 3; ++i) ball->OnBallCollisionEnter(ContactWith(colliderOf(second)));
    EXPECT_FALSE(second->isDestroyed());
    EXPECT_EQ(second->number(), secondNumber) << "the ball's rule does not hit; the block's own contact does";
    // The fourth in a row breaks whatever block it touches.
    ball->OnBallCollisionEnter(ContactWith(colliderOf(first)));
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_EQ(ball->blockCounter, 0);
}

TEST_F(BallFlightTest, TheReturnGlideLandsWithoutOvershootAtSixTimesSpeed) {
    struct Case {
        float timeScale;
        float frame;
        int maxUpdates;
    };
    // At 6x a frame of 1/30 s makes 6 * dt = 1.2: clamped, the ball lands in one update.
    for (Case c : {Case{1, 1.f / 60, 60}, Case{6, 1.f / 30, 1}, Case{6, 0.25f, 1}}) {
        SCOPED_TRACE(c.timeScale);
        Ball* ball = LaunchedBall();
        ASSERT_TRUE(ball);
        const Vec2 aim{2, mgr()->downLinePosition().y + 0.125f};
        ball->SetPosition2D({-3, 1});
        ball->NeedToDown(true, aim);
        engine::Time::setTimeScale(c.timeScale);
        int updates = 0;
        float lastDistance = 1e9f;
        while (!ball->isDestroyed() && updates < 200) {
            Vec2 d = ball->position2D() - aim;
            float dist = std::sqrt(d.x * d.x + d.y * d.y);
            EXPECT_LE(dist, lastDistance + 1e-5) << "it only ever comes closer";
            lastDistance = dist;
            Frame(c.frame);
            ++updates;
        }
        engine::Time::setTimeScale(1);
        EXPECT_TRUE(ball->isDestroyed());
        EXPECT_LE(updates, c.maxUpdates);
        mgr()->Deal2ClearAllMsg();
        mgr()->RestartGame(1);
        mgr()->prepareNextLine();
    }
}

}  // namespace

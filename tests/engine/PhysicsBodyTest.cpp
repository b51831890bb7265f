/*
 * Runs small physics scenes in fixed steps of 0.02 s and checks how bodies, colliders, transforms
 * and materials act on one another. A typical test builds objects with Ball and Box, changes
 * something, calls Step, then reads velocity, position or OverlapPoint. The expected numbers
 * follow from the step length, the ball radius of 0.1 and the ball mass of 0.01, so a change to
 * those defaults shifts many of them at once. World and the Physics2D settings are global, so
 * loops that throw balls remove their objects before the next round, or leftovers would join its
 * collisions.
 */
#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicsDemo.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

using namespace physics_test;

namespace {

class PhysicsBodyTest : public PhysicsTest {
  protected:
    // A closed box of four walls around the origin, inner size w x h.
    static void Walls(float w, float h, int layer = 0) {
        // The offset of 0.1 is half the wall thickness, which puts the inner face exactly on w /
        // 2: for w = 3 the wall is centred at -1.6 and its face is at -1.5. The extra 1 in length
        // makes neighbouring walls overlap, so the corners have no gap for a ball to slip through.
        Box("L", {-w / 2 - 0.1f, 0}, {0.2f, h + 1}, layer);
        Box("R", {w / 2 + 0.1f, 0}, {0.2f, h + 1}, layer);
        Box("T", {0, h / 2 + 0.1f}, {w + 1, 0.2f}, layer);
        Box("B", {0, -h / 2 - 0.1f}, {w + 1, 0.2f}, layer);
    }
};

}  // namespace

TEST_F(PhysicsBodyTest, BallInWalledBoxKeepsItsSpeedOver10000Bounces) {
    Walls(3.f, 4.f);
    const float speed = 20.f;
    // An oblique angle gives speed on both axes, about 16 along x and 12 along y, so the ball
    // meets both pairs of walls.
    float a = 37.f * kDeg2Rad;
    GameObject* ball = Ball({0, 0}, {std::cos(a) * speed, std::sin(a) * speed});
    auto* rec = ball->AddComponent<Recorder>();
    auto* rb = ball->GetComponent<Rigidbody2D>();
    int bounces = 0;
    float worst = 0;
    rec->onEnter = [&](const Collision2D&) {
        ++bounces;
        // Tracks the largest relative error instead of the last one, so a drift that later cancels
        // out still fails. The limit of 0.001 below allows 0.02 units/s at speed 20.
        worst = std::max(worst, std::fabs(rb->velocity().Length() - speed) / speed);
    };
    // The step limit ends the loop if the ball gets stuck or escapes; the ASSERT below then
    // reports too few bounces instead of the test hanging.
    for (int i = 0; i < 200000 && bounces < 10000; ++i) {
        Step();
        // The recorder logs each event, and the count is kept in bounces, so the log is emptied to
        // stop it growing over thousands of steps.
        rec->entries.clear();
    }
    ASSERT_GE(bounces, 10000);
    EXPECT_LT(worst, 0.001f);
    Vec3 p = ball->transform().position();
    // The inner faces are at 1.5 and 2, so a centre beyond them means that the ball tunnelled out.
    EXPECT_LT(std::fabs(p.x), 1.5f);
    EXPECT_LT(std::fabs(p.y), 2.f);
}

TEST_F(PhysicsBodyTest, ForceActsOverOneFixedStep) {
    struct Case {
        float mass;
        Vec2 force;
        Vec2 speed;
    };
    // speed = force / mass * 0.02
    for (Case c :
         {Case{0.01f, {3, 4}, {6, 8}}, Case{0.01f, {-10, 0}, {-20, 0}}, Case{2.f, {0, 50}, {0, 0.5f}}}) {
        GameObject* go = Ball({0, 0}, {0, 0});
        auto* rb = go->GetComponent<Rigidbody2D>();
        rb->setMass(c.mass);
        rb->AddForce(c.force);
        // Through the engine's fixed step, as the frame loop runs it.
        World::Get().RunFixedUpdate();
        EXPECT_FLOAT_EQ(rb->velocity().x, c.speed.x) << c.mass;
        EXPECT_FLOAT_EQ(rb->velocity().y, c.speed.y) << c.mass;
        // No force is added before this second step, so the speed has to stay where the first step
        // left it. A force that was kept would double it.
        World::Get().RunFixedUpdate();
        EXPECT_FLOAT_EQ(rb->velocity().y, c.speed.y) << "the force is gone after one step";
        // The next case puts its ball on the same spot, and two overlapping balls would push each
        // other apart.
        World::DestroyImmediate(go);
    }
}

TEST_F(PhysicsBodyTest, ImpulseGravityAndDrag) {
    GameObject* go = Ball({0, 0}, {0, 0});
    auto* rb = go->GetComponent<Rigidbody2D>();
    rb->AddForce({0.05f, 0}, ForceMode2D::Impulse);
    // An impulse changes the speed by impulse / mass at once, 0.05 / 0.01 = 5, so it is read here
    // without a step and without the factor 0.02.
    EXPECT_FLOAT_EQ(rb->velocity().x, 5.f);

    Physics2D::setGravity({0, -10});
    rb->setVelocity({0, 0});
    rb->setGravityScale(2);
    Step();
    // One step of gravity times scale: -10 * 2 * 0.02 = -0.4. The velocity was set to zero first
    // so that the impulse above does not count.
    EXPECT_NEAR(rb->velocity().y, -0.4f, 1e-5f);

    // World gravity is still -10 here; scale 0 takes it off this ball, so drag is what changes its
    // velocity.
    rb->setGravityScale(0);
    rb->setVelocity({10, 0});
    rb->setDrag(5);
    Step();
    EXPECT_LT(rb->velocity().x, 10.f);
}

TEST_F(PhysicsBodyTest, TransformsFollowDynamicBodiesAndBodiesFollowMovedTransforms) {
    auto parent = GameObject::Create("parent");
    parent->transform().setPosition({1, 1});
    GameObject* ball = Ball({1, 1}, {10, 0});
    // SetParent keeps the world position, so the ball stays at (1, 1) and its local position
    // becomes (0, 0).
    ball->transform().SetParent(&parent->transform());
    Step();
    EXPECT_NEAR(ball->transform().position().x, 1.2f, 1e-5f);
    // The body moves in world space from 1 to 1.2, and writing that back has to subtract the
    // parent's 1, which leaves 0.2 locally.
    EXPECT_NEAR(ball->transform().localPosition().x, 0.2f, 1e-5f);

    // The game puts the ball somewhere else: the body goes there before the next step.
    ball->transform().setPosition({-3, 2});
    Step();
    // -3 plus one step of 10 * 0.02 gives -2.8: the body starts from the new place and keeps its
    // velocity through the move.
    EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->position().x, -2.8f, 1e-5f);
    EXPECT_NEAR(ball->transform().position().y, 2.f, 1e-5f);
}

TEST_F(PhysicsBodyTest, BodilessColliderFollowsItsParent) {
    auto parent = GameObject::Create("blocks");
    GameObject* block = Box("block", {0, 0}, {1, 1}, 11);
    block->transform().SetParent(&parent->transform());
    parent->transform().setPosition({0, -2});
    Step();
    // The block has no body of its own, so its shape must be moved because an ancestor's transform
    // changed. It now spans y -2.5 to -1.5, which leaves the origin empty.
    EXPECT_EQ(Physics2D::OverlapPoint({0, -2}), block->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);

    // Scale changes rebuild the shape.
    parent->transform().setLocalScale({3, 1, 1});
    Step();
    // Scaled by 3 the block reaches x = 1.5. The point at 1.4 is outside the unscaled half width
    // of 0.5, so a stale shape would miss it.
    EXPECT_EQ(Physics2D::OverlapPoint({1.4f, -2}), block->GetComponent<Collider2D>());
}

// Between steps the world looks again only at what sits on or below a changed transform; each
// case changes something after the first step and checks that the bodies and shapes follow.
TEST_F(PhysicsBodyTest, ChangesMadeBetweenStepsReachEveryBodyAndShapeBelowThem) {
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"a block moved under a new parent follows that parent",
         [] {
             GameObject* block = Box("block", {0, 0}, {1, 1});
             // This step lets the world take in the block while it has no parent, so the
             // reparenting below counts as a later change.
             Step();
             auto parent = GameObject::Create("blocks");
             block->transform().SetParent(&parent->transform());
             // Stepping between the reparenting and the move makes the world handle them
             // separately; the move must reach the block through the new parent link alone.
             Step();
             parent->transform().setPosition({0, -2});
             Step();
             EXPECT_EQ(Physics2D::OverlapPoint({0, -2}), block->GetComponent<Collider2D>());
             EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
         }},
        {"a body below a moving ball follows it",
         [] {
             GameObject* ball = Ball({0, 0}, {5, 0});
             auto rider = GameObject::Create("rider");
             rider->transform().SetParent(&ball->transform());
             rider->transform().setLocalPosition({0, 1});
             auto* rb = rider->AddComponent<Rigidbody2D>();
             // A kinematic body is not pushed by the simulation, so the rider moves only because
             // its transform hangs below the ball.
             rb->setBodyType(RigidbodyType2D::Kinematic);
             rider->AddComponent<BoxCollider2D>()->setSize({0.2f, 0.2f});
             Step(3);
             EXPECT_EQ(BallStepCount(), 1);
             Step();
             // Four steps of 5 * 0.02 put the ball at 0.4. The rider's body took its place from
             // the transform when the last step began, while the ball was still at 0.3, so it
             // trails by one step.
             EXPECT_NEAR(ball->transform().position().x, 0.4f, 1e-5f);
             EXPECT_NEAR(rb->position().x, 0.3f, 1e-5f) << "synced at the start of the last step";
             EXPECT_EQ(Physics2D::OverlapPoint({0.3f, 1}), rider->GetComponent<Collider2D>());
         }},
        {"a second body on a ball's object follows it",
         [] {
             GameObject* ball = Ball({0, 0}, {5, 0});
             auto* second = ball->AddComponent<Rigidbody2D>();
             // Kinematic, so it does not compete with the ball's own body for the shared
             // transform; it reads what that body wrote one step earlier.
             second->setBodyType(RigidbodyType2D::Kinematic);
             Step(3);
             EXPECT_EQ(BallStepCount(), 1);
             Step();
             EXPECT_NEAR(second->position().x, 0.3f, 1e-5f);
         }},
        {"a body on an object that has one moves the other with it",
         [] {
             GameObject* crate = Box("crate", {0, 0}, {0.2f, 0.2f});
             auto* first = crate->AddComponent<Rigidbody2D>();
             first->setBodyType(RigidbodyType2D::Kinematic);
             // The first body has to be in the world before the mover is added, because the case
             // is about a body that joins an object already being simulated.
             Step();
             auto* mover = crate->AddComponent<Rigidbody2D>();
             mover->setGravityScale(0);
             mover->setVelocity({5, 0});
             Step(3);
             EXPECT_NEAR(crate->transform().position().x, 0.3f, 1e-5f);
             Step();
             EXPECT_NEAR(first->position().x, 0.3f, 1e-5f) << "synced at the start of the last step";
         }},
        {"a layer set on the parent of a floor ends a resting contact",
         [] {
             Physics2D::IgnoreLayerCollision(12, 13, true);
             Physics2D::setGravity({0, -10});
             auto parent = GameObject::Create("floors");
             // The floor's top is at -0.6 + 0.5 = -0.1, level with the underside of a ball of
             // radius 0.1 at the origin, so contact starts almost at once.
             GameObject* floor = Box("floor", {0, -0.6f}, {4, 1}, 11);
             floor->transform().SetParent(&parent->transform());
             DroppedBall({0, 0}, 12);
             auto* onFloor = floor->AddComponent<Recorder>();
             Step(5);
             ASSERT_EQ(onFloor->Count("enter"), 1);
             // The layer is set on the parent, yet the contact belongs to the child floor. With
             // pair 12-13 ignored, the change has to reach the floor's shape and end the touch.
             parent->SetLayerRecursively(13);
             Step();
             EXPECT_EQ(onFloor->Count("exit"), 1);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in failures raised inside its lambda, whose own lines do not tell which
        // row was running.
        SCOPED_TRACE(c.name);
        c.check();
        // Objects go first, then a step runs on the emptied world, then the settings are restored.
        // The last case leaves an ignored layer pair and gravity behind; zero gravity is set again
        // because the other cases rely on straight flight.
        World::Reset();
        Step();
        Physics2D::ResetSettings();
        Physics2D::setGravity({0, 0});
    }
}

TEST_F(PhysicsBodyTest, MaterialsCombineFrictionByMeanAndBouncinessByMaximum) {
    struct Case {
        float ballBounce, wallBounce;
        float expectedVx;  // after hitting a wall at x = 1 moving right at 10
    };
    // The row 0.5 and 0.25 tells the rules apart: the maximum gives -5, while an arithmetic mean
    // would give -3.75. Swapping 0 and 1 in the first two rows checks that the order of the sides
    // does not matter.
    for (Case c : {Case{0, 1, -10}, Case{1, 0, -10}, Case{0, 0, 0}, Case{0.5f, 0.25f, -5}}) {
        GameObject* wall = Box("wall", {1.6f, 0}, {1, 4});
        wall->GetComponent<Collider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(0.f, c.wallBounce, 0.f));
        GameObject* ball = Ball({0, 0}, {10, 0});
        ball->GetComponent<Collider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(0.f, c.ballBounce, 0.f));
        // The wall's face is at 1.1, so the ball touches with its centre at 1 after about 5 steps;
        // the rest let the rebound settle.
        Step(20);
        EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->velocity().x, c.expectedVx, 1e-3f)
            << c.ballBounce << " " << c.wallBounce;
        World::DestroyImmediate(ball);
        World::DestroyImmediate(wall);
    }

    // Friction: the geometric mean; a frictionless side leaves a sliding ball's speed alone.
    Physics2D::setGravity({0, -10});
    // With the ball's friction at 1 the mean is sqrt(0 * 1) = 0 or sqrt(1 * 1) = 1, so the floor
    // alone decides whether the ball slows down.
    for (float wallFriction : {0.f, 1.f}) {
        GameObject* floor = Box("floor", {0, -0.6f}, {40, 1});
        floor->GetComponent<Collider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(wallFriction, 0.f));
        GameObject* ball = Ball({0, 0}, {5, 0});
        auto* rb = ball->GetComponent<Rigidbody2D>();
        // Friction needs the ball pressed against the floor, so it must have weight here.
        rb->setGravityScale(1);
        ball->GetComponent<CircleCollider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(1.f, 0.f));
        auto* circle = ball->GetComponent<CircleCollider2D>();
        circle->setRadius(0.1f);
        Step(30);
        float vx = rb->velocity().x;
        if (wallFriction == 0)
            EXPECT_NEAR(vx, 5.f, 1e-3f);
        else
            EXPECT_LT(vx, 4.9f);
        World::DestroyImmediate(ball);
        World::DestroyImmediate(floor);
    }
}

TEST_F(PhysicsBodyTest, RestitutionThresholdStopsSlowBounces) {
    for (float threshold : {0.f, 5.f}) {
        GameObject* wall = Box("wall", {1.6f, 0}, {1, 4});
        // The wall's threshold stays at 5 while the ball's varies: min(5, 0) = 0 lets the ball
        // bounce, min(5, 5) = 5 is above its speed of 2.
        wall->GetComponent<Collider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(0.f, 1.f, 5.f));
        GameObject* ball = Ball({0, 0}, {2, 0});
        ball->GetComponent<Collider2D>()->setSharedMaterial(
            std::make_shared<PhysicsMaterial2D>(0.f, 1.f, threshold));
        // At 2 units/s the ball covers 0.04 per step and needs about 25 steps to reach the wall,
        // so a shorter run could end before the hit.
        Step(40);
        // The smaller threshold wins: a ball with 0 bounces at any speed; with 5 on both sides a
        // 2 units/s approach does not bounce.
        float vx = ball->GetComponent<Rigidbody2D>()->velocity().x;
        EXPECT_NEAR(vx, threshold == 0 ? -2.f : 0.f, 1e-3f) << threshold;
        World::DestroyImmediate(ball);
        World::DestroyImmediate(wall);
    }
}

TEST_F(PhysicsBodyTest, ColliderMovesBetweenStaticAndBodyAsBodiesComeAndGo) {
    auto go = GameObject::Create("thing");
    auto* box = go->AddComponent<BoxCollider2D>();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // Without a body the collider still takes part, as a static shape.
    EXPECT_TRUE(box->isSimulated());

    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->setGravityScale(0);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    rb->setMass(3);
    EXPECT_FLOAT_EQ(rb->mass(), 3.f);
    rb->setVelocity({5, 0});
    Step();
    EXPECT_NEAR(go->transform().position().x, 0.1f, 1e-5f);

    // A child collider moves with the parent's body.
    auto child = GameObject::Create("child");
    child->transform().SetParent(&go->transform());
    child->transform().setLocalPosition({2, 0});
    auto* childBox = child->AddComponent<CircleCollider2D>();
    // Asked before the next step: the body is found through the parent as soon as the collider is
    // added.
    EXPECT_EQ(childBox->attachedRigidbody(), rb);
    Step();
    // The parent is at 0.2 after two steps and the child sits 2 further along.
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 0}), childBox);

    go->SetActive(false);
    EXPECT_FALSE(box->isSimulated());
    EXPECT_FALSE(childBox->isSimulated());
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 0}), nullptr);
    go->SetActive(true);
    EXPECT_EQ(childBox->attachedRigidbody(), rb);
    EXPECT_FLOAT_EQ(rb->velocity().x, 5.f) << "velocity kept while inactive";

    // Destroys just the component. Both colliders lose their body but stay in the simulation as
    // static shapes.
    World::DestroyImmediate(rb);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_TRUE(box->isSimulated());
    EXPECT_TRUE(childBox->isSimulated());

    box->setEnabled(false);
    EXPECT_FALSE(box->isSimulated());
    EXPECT_EQ(Physics2D::OverlapPoint(go->transform().position().xy()), nullptr);
}

TEST_F(PhysicsBodyTest, PolygonPathsAreValidated) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        bool valid;
    };
    // Either winding is accepted, but corners must be distinct and strictly convex: a middle point
    // on a straight edge is refused although the outline is a plain triangle. The nine points form
    // a convex ring, so it is their number that fails.
    const Case cases[] = {
        {"triangle", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}}, true},
        {"clockwise triangle", {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}}, true},
        {"convex pentagon", {{0, 1}, {-1, 0.3f}, {-0.6f, -1}, {0.6f, -1}, {1, 0.3f}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"repeated point", {{0, 0}, {0, 0}, {1, 1}}, false},
        {"collinear middle point", {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}}, false},
        {"concave", {{0, 0}, {2, 0}, {1, 0.2f}, {1, 2}}, false},
        {"nine points",
         {{1, 0},
          {0.77f, 0.64f},
          {0.17f, 0.98f},
          {-0.5f, 0.87f},
          {-0.94f, 0.34f},
          {-0.94f, -0.34f},
          {-0.5f, -0.87f},
          {0.17f, -0.98f},
          {0.77f, -0.64f}},
         false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto go = GameObject::Create(c.what);
        auto* poly = go->AddComponent<PolygonCollider2D>();
        // A refused path returns false, leaves the collider without a simulated shape and logs
        // exactly one error; a valid one logs none.
        EXPECT_EQ(poly->SetPath(c.points), c.valid) << c.what;
        EXPECT_EQ(poly->isSimulated(), c.valid) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Error), c.valid ? 0 : 1) << c.what;
    }

    // A valid triangle scaled flat is refused when the shape is built.
    LogCapture log;
    auto go = GameObject::Create("flat");
    go->transform().setLocalScale({1, 0, 1});
    auto* poly = go->AddComponent<PolygonCollider2D>();
    // SetPath judges the unscaled points, so it returns true; the zero y scale matters only once
    // the shape is built.
    EXPECT_TRUE(poly->SetPath({{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}}));
    EXPECT_FALSE(poly->isSimulated());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "degenerate"));
}

TEST_F(PhysicsBodyTest, TriangleCollidesOnItsSlantedFace) {
    // The triangle fills the lower-left half of a unit cell at (2, 0); a ball from the right
    // meets the slanted face and leaves upwards.
    auto go = GameObject::Create("tri");
    go->transform().setPosition({2, 0});
    go->AddComponent<PolygonCollider2D>()->SetPath({{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}});
    GameObject* ball = Ball({4, 0}, {-10, 0});
    Step(30);
    Vec2 v = ball->GetComponent<Rigidbody2D>()->velocity();
    // The slanted face has the normal (1, 1) / sqrt(2). Reflecting (-10, 0) about it adds (10,
    // 10), which gives (0, 10): full speed, turned straight up.
    EXPECT_NEAR(v.x, 0.f, 1e-2f);
    EXPECT_NEAR(v.y, 10.f, 1e-2f);
}

TEST_F(PhysicsBodyTest, WorldResetLeavesAUsablePhysicsWorld) {
    GameObject* wall = Box("wall", {1, 0}, {0.2f, 2});
    GameObject* ball = Ball({0, 0}, {10, 0});
    wall->AddComponent<Recorder>();
    // Three steps bring the ball to 0.6, short of touching the wall's face at 0.9, so the reset
    // hits a scene in mid-flight.
    Step(3);
    World::Reset();
    Step(3);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), nullptr);

    GameObject* wall2 = Box("wall", {1, 0}, {0.2f, 2});
    auto* rec = wall2->AddComponent<Recorder>();
    Ball({0, 0}, {10, 0});
    Step(10);
    // The same scene is built again and has to give one ordinary contact, with nothing left over
    // from before the reset.
    EXPECT_EQ(rec->Count("enter"), 1);
    (void)ball;
}

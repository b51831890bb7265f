/*
 * Tests the separate step that the physics engine uses for freely bouncing balls: which bodies
 * qualify for it, how hits, corners and triggers are resolved and reported, and how changes made
 * between steps take effect. A test builds a scene from helpers such as Ball and Box, advances it
 * with Step, then reads positions, velocities and the calls logged by a Recorder. A step lasts
 * 0.02 s, and the expected distances are worked out from that, the ball's radius and the rounding
 * of polygons. BallStepCount is checked where a result would mean little if the ball had been
 * moved by the general solver instead.
 */
#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicsDemo.h"

using namespace physics_test;

namespace {

// A surface therefore lies this far outside the size that was set: a face set at x = 0.5 is
// touched at 0.49.
constexpr float kSkin = 0.01f;  // polygons are rounded by this much

class PhysicsBallStepTest : public PhysicsTest {
  protected:
    // Builds a right triangle with its right angle at the lower left, so the slanted face looks up
    // and to the right, along (1, 1). The points run anticlockwise.
    static GameObject* Triangle(const char* name, Vec2 pos, float half, int layer = 0) {
        auto go = GameObject::Create(name);
        go->setLayer(layer);
        go->transform().setPosition(pos);
        go->AddComponent<PolygonCollider2D>()->SetPath({{-half, -half}, {half, -half}, {-half, half}});
        return go.get();
    }
    // Reduces the recorded calls to their names in the order they came, for instance enter, exit,
    // enter.
    static std::vector<std::string> Order(const Recorder* r) {
        std::vector<std::string> v;
        for (auto& e : r->entries) v.push_back(e.what);
        return v;
    }
};

}  // namespace

TEST_F(PhysicsBallStepTest, WhichBodiesTakeTheBallStep) {
    auto rb = [](GameObject* b) { return b->GetComponent<Rigidbody2D>(); };
    // A case alters one ball that qualifies and states how many bodies the ball step should hold
    // afterwards; 0 means that the ball has left it.
    struct Case {
        const char* what;
        std::function<void(GameObject* ball)> change;
        int balls;  // bodies in the ball step afterwards
    };
    const Case cases[] = {
        {"a ball as play makes it", [](GameObject*) {}, 1},
        {"gravity scale without gravity", [&](GameObject* b) { rb(b)->setGravityScale(1); }, 1},
        {"gravity",
         [&](GameObject* b) {
             rb(b)->setGravityScale(1);
             Physics2D::setGravity({0, -10});
         },
         0},
        {"linear drag", [&](GameObject* b) { rb(b)->setDrag(0.5f); }, 0},
        {"friction",
         [](GameObject* b) {
             b->GetComponent<Collider2D>()->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.4f, 1.f));
         },
         0},
        {"kinematic", [&](GameObject* b) { rb(b)->setBodyType(RigidbodyType2D::Kinematic); }, 0},
        {"a trigger", [](GameObject* b) { b->GetComponent<Collider2D>()->setIsTrigger(true); }, 0},
        {"off-centre circle",
         [](GameObject* b) {
             b->GetComponent<Collider2D>()->setOffset({0.1f, 0});
         },
         0},
        {"two colliders",
         [](GameObject* b) {
             b->AddComponent<BoxCollider2D>()->setSize({0.1f, 0.1f});
         },
         0},
        {"its collider disabled", [](GameObject* b) { b->GetComponent<Collider2D>()->setEnabled(false); }, 0},
        {"a second collider as added", [](GameObject* b) { b->AddComponent<BoxCollider2D>(); }, 0},
        {"alone on a layer that meets itself",
         [](GameObject*) { Physics2D::IgnoreLayerCollision(12, 12, false); }, 1},
        {"beside a ball of its layer that meets itself",
         [](GameObject*) {
             // A layer that meets itself is harmless while the ball is alone on it. With a second
             // ball there the two could collide, and both have to leave the ball step.
             Physics2D::IgnoreLayerCollision(12, 12, false);
             Ball({5, 5}, {0, 0}, 12);
         },
         0},
        {"beside a ball of its layer that does not meet itself",
         [](GameObject*) {
             // Layer 12 ignores itself in the common setup, so the two balls cannot meet and both
             // stay.
             Ball({5, 5}, {0, 0}, 12);
         },
         2},
        {"its layer meets a dynamic box",
         [](GameObject*) {
             // What matters is that the layers may meet, not that the bodies are close: the crate
             // is 5 units away and still takes the ball out.
             Box("crate", {5, 0}, {1, 1}, 3)->AddComponent<Rigidbody2D>();
         },
         0},
        {"its layer meets a moving kinematic body",
         [](GameObject*) {
             auto* k = Box("mover", {5, 0}, {1, 1}, 3)->AddComponent<Rigidbody2D>();
             k->setBodyType(RigidbodyType2D::Kinematic);
             // The velocity is what makes this body moving; the case expects the ball to leave the
             // step because its obstacle changes place during it.
             k->setVelocity({0, -1});
         },
         0},
        {"its layer misses the dynamic box",
         [](GameObject*) {
             Box("crate", {5, 0}, {1, 1}, 3)->AddComponent<Rigidbody2D>();
             // With this pair of layers ignored, the same crate no longer affects the ball.
             Physics2D::IgnoreLayerCollision(12, 3);
         },
         1},
    };
    // Made before the first step, and after one: what a body was is not kept past a change.
    for (bool afterAStep : {false, true})
        for (const Case& c : cases) {
            // Cases change the gravity and the layer matrix, which World::Reset at the end of the
            // loop is not relied on to restore.
            Physics2D::ResetSettings();
            Physics2D::setGravity({0, 0});
            Physics2D::IgnoreLayerCollision(12, 12);
            GameObject* ball = Ball({0, 0}, {1, 0}, 12);
            if (afterAStep) {
                // The ball must first be accepted, so that a count of 0 later shows that the
                // change itself was noticed and not some earlier decision kept.
                Step();
                ASSERT_EQ(BallStepCount(), 1) << c.what;
            }
            c.change(ball);
            Step();
            EXPECT_EQ(BallStepCount(), c.balls) << c.what << (afterAStep ? ", after a step" : "");
            World::Reset();
        }
}

TEST_F(PhysicsBallStepTest, RadiusAndMaterialChangedInFlightAreMetAtTheNextHit) {
    // A wall whose surface is at x = 1, bouncing nothing itself below 20 units/s; the ball starts
    // at 0 moving right at 10 units/s and is changed after its first step.
    struct Case {
        const char* what;
        std::function<void(GameObject* ball)> change;
        float speedX;  // after the hit
    };
    // Builds a change that gives the ball a new material. The returned function copies both
    // numbers, since it is called after this lambda's parameters are gone.
    auto material = [](float bounciness, float threshold) {
        return [=](GameObject* b) {
            b->GetComponent<Collider2D>()->setSharedMaterial(
                std::make_shared<PhysicsMaterial2D>(0.f, bounciness, threshold));
        };
    };
    const Case cases[] = {
        {"unchanged", [](GameObject*) {}, -10.f},
        {"a larger radius", [](GameObject* b) { b->GetComponent<CircleCollider2D>()->setRadius(0.3f); },
         -10.f},
        {"half bounciness", material(0.5f, 0.f), -5.f},
        {"a threshold above the speed", material(1.f, 20.f), 0.f},
    };
    for (const Case& c : cases) {
        // The centre is at 1.11 and half the width is 0.1, so the core face is at 1.01 and the
        // rounded surface at 1. The expected speeds show how the pair combines: the larger
        // bounciness counts (0.5 against 0 gives 5 from 10) and so does the lower threshold (0
        // against 20 still bounces).
        Box("wall", {1.1f + kSkin, 0}, {0.2f, 4})
            ->GetComponent<Collider2D>()
            ->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.f, 0.f, 20.f));
        GameObject* ball = Ball({0, 0}, {10, 0});
        auto* rb = ball->GetComponent<Rigidbody2D>();
        auto* rec = ball->AddComponent<Recorder>();
        Step();
        ASSERT_EQ(BallStepCount(), 1) << c.what;
        c.change(ball);
        // Stops at the first hit, so the values below belong to it. The ball covers 0.2 a step and
        // needs at most 0.9 in all, so ten further steps are ample.
        for (int i = 0; i < 10 && !rec->Count("enter"); ++i) Step();
        ASSERT_EQ(rec->Count("enter"), 1) << c.what;
        const Collision2D& hit = rec->entries[0].record;
        ASSERT_EQ(hit.contactCount, 1) << c.what;
        EXPECT_NEAR(hit.GetContact(0).point.x, 1.f, 1e-5f) << c.what;
        EXPECT_NEAR(rb->velocity().x, c.speedX, 1e-5f) << c.what;
        const float radius = ball->GetComponent<CircleCollider2D>()->radius();
        // Uses the radius as it is now: after the change to 0.3 the centre has to stay left of
        // 0.7, where a stale radius would let it come to 0.9.
        EXPECT_LT(rb->position().x, 1.f - radius + 1e-5f) << c.what << ": the ball stays clear of the wall";
        World::Reset();
    }
}

TEST_F(PhysicsBallStepTest, NoBallPassesThroughABlockOrAWallOnAFullBoard) {
    for (float speed : {36.f, 100.f}) {
        // Both the world and the settings start anew, so the second speed does not inherit balls
        // or blocks from the first.
        World::Reset();
        Physics2D::ResetSettings();
        Physics2D::setGravity({0, 0});
        PhysicsDemoOptions o;
        o.balls = 80;
        // A step covers 0.72 units at speed 36 and 2 units at speed 100, far more than a radius,
        // so testing only the end positions for overlap would miss obstacles in between.
        o.ballSpeed = speed;
        PhysicsDemoScene s = BuildPhysicsDemoScene(o);
        // The query takes a bit mask, with one bit for a layer number; balls are left out, so a
        // ball does not find itself.
        const int solid = (1 << o.blockLayer) | (1 << o.wallLayer);
        int inside = 0, outside = 0;
        for (int step = 0; step < 300; ++step) {
            Step();
            // The query circle is half a skin smaller than the ball, so a ball that merely touches
            // a surface is not counted as inside it.
            for (GameObject* b : s.balls) {
                Vec2 p = b->transform().position().xy();
                // Touching leaves the centre a radius plus the skin from the core.
                if (Physics2D::OverlapCircle(p, o.ballRadius - 0.5f * kSkin, solid)) ++inside;
                // Catches a ball that got through a wall completely and so no longer overlaps
                // anything solid.
                if (std::fabs(p.x) > s.width * 0.5f || std::fabs(p.y) > s.height * 0.5f + 0.05f) ++outside;
            }
        }
        // Confirms that the whole run was done by the ball step, with no ball handed to the
        // general solver.
        EXPECT_EQ(BallStepCount(), o.balls) << speed;
        EXPECT_EQ(inside, 0) << speed;
        EXPECT_EQ(outside, 0) << speed;
    }
}

TEST_F(PhysicsBallStepTest, SpeedKeptOver10000BouncesAmongBlocksAndTriangles) {
    PhysicsDemoOptions o;
    o.balls = 1;
    o.ballSpeed = 36.f;
    // Triangles add slanted faces, where a reflection changes both velocity components and
    // rounding errors could build up.
    o.triangleEvery = 3;
    PhysicsDemoScene s = BuildPhysicsDemoScene(o);
    auto* rb = s.balls.front()->GetComponent<Rigidbody2D>();
    auto* rec = s.balls.front()->AddComponent<Recorder>();
    int bounces = 0;
    double worst = 0;
    // Measures within the enter call, so the speed is looked at on each hit, even when a step
    // contains several. Only the largest deviation is kept.
    rec->onEnter = [&](const Collision2D&) {
        ++bounces;
        worst = std::max(worst, std::fabs(double(rb->velocity().Length()) - 36.0));
    };
    for (int i = 0; i < 20000 && bounces < 10000; ++i) {
        Step();
        // The recorder stores its calls, so the log is emptied between steps to keep it from
        // growing over thousands of bounces.
        rec->entries.clear();
    }
    ASSERT_GE(bounces, 10000);
    // Near 36 neighbouring float values are about 3.8e-6 apart, so this allows some 26 of them
    // over 10000 bounces; an error that added up with each bounce would soon exceed it.
    EXPECT_LT(worst, 1e-4);
}

TEST_F(PhysicsBallStepTest, EveryHitIsOneEnterAndOneExitEvenSeveralInOneStep) {
    // Inner faces at x = -0.5 and 0.5: at 100 units/s a ball of radius 0.1 crosses the 0.78 of
    // free space between them about 2.6 times a step.
    GameObject* left = Box("left", {-0.6f, 0}, {0.2f, 4});
    GameObject* right = Box("right", {0.6f, 0}, {0.2f, 4});
    auto* onLeft = left->AddComponent<Recorder>();
    auto* onRight = right->AddComponent<Recorder>();
    GameObject* ball = Ball({0, 0}, {100, 0});
    auto* onBall = ball->AddComponent<Recorder>();
    Step(10);
    // 20 units travelled: the first hit after 0.39, then one every 0.78.
    const int hits = static_cast<int>((20.0 - 0.39) / 0.78) + 1;
    EXPECT_EQ(onBall->Count("enter"), hits);
    // The ball starts to the right, so the right wall gets the odd hits. Here 19.61 / 0.78 is
    // 25.1, which makes 26 hits, 13 for either wall.
    EXPECT_EQ(onRight->Count("enter"), (hits + 1) / 2);
    EXPECT_EQ(onLeft->Count("enter"), hits / 2);
    // The ball leaves at the moment it bounces, so no contact lasts from one step into the next.
    EXPECT_EQ(onBall->Count("stay"), 0);
    std::vector<std::string> seq = Order(onBall);
    // Strict alternation also holds inside a step with several hits: a contact is closed before
    // the next one opens.
    for (size_t i = 0; i < seq.size(); ++i) EXPECT_EQ(seq[i], i % 2 ? "exit" : "enter") << i;
    for (size_t i = 0; i + 1 < onBall->entries.size(); i += 2)
        EXPECT_EQ(onBall->entries[i].other, onBall->entries[i + 1].other) << "an exit follows its own enter";

    const Collision2D& first = onBall->entries[0].record;
    EXPECT_EQ(first.collider, right->GetComponent<Collider2D>());
    // The record keeps the approach velocity, although the ball has already been turned round once
    // the step is over; the exit record below has the velocity after the bounce.
    EXPECT_FLOAT_EQ(first.relativeVelocity.x, 100.f) << "before the bounce";
    ASSERT_EQ(first.contactCount, 1);
    // In the ball's record the normal points from the wall to the ball. The wall's own record
    // shows the same hit from its side, with normal and relative velocity reversed.
    EXPECT_NEAR(first.GetContact(0).normal.x, -1.f, 1e-6f);
    EXPECT_NEAR(first.GetContact(0).point.x, 0.5f - kSkin, 1e-5f);
    const Collision2D& exit = onBall->entries[1].record;
    // An exit has no contact points, so handlers must not read one from it.
    EXPECT_EQ(exit.contactCount, 0);
    EXPECT_FLOAT_EQ(exit.relativeVelocity.x, -100.f);
    const Collision2D& wallSide = onRight->entries[0].record;
    EXPECT_EQ(wallSide.collider, ball->GetComponent<Collider2D>());
    EXPECT_FLOAT_EQ(wallSide.relativeVelocity.x, -100.f);
    EXPECT_NEAR(wallSide.GetContact(0).normal.x, 1.f, 1e-6f);
    EXPECT_FLOAT_EQ(ball->GetComponent<Rigidbody2D>()->velocity().Length(), 100.f);
}

TEST_F(PhysicsBallStepTest, CornersReflectExactly) {
    // Two walls closing a corner with inner faces at x = 1 and y = 1, and a box whose rounded
    // corner (core corner at (3.01, -0.01)) a ball passing at y = 0.05 meets off its faces.
    Box("wallX", {1.1f + kSkin, 0}, {0.2f, 4});
    Box("wallY", {0, 1.1f + kSkin}, {4, 0.2f});
    // The size is reduced by a skin on both sides, so the rounded box fills exactly x from 3 to 4
    // and y from -1 to 0.
    Box("box", {3.5f, -0.5f}, {1.f - 2 * kSkin, 1.f - 2 * kSkin});
    // At the hit the ball's centre is 0.11 from the core corner and, because the ball flies level,
    // 0.06 above it.
    const float r = 0.1f, reach = r + kSkin, dy = 0.05f + 0.01f;
    // The horizontal part follows from Pythagoras: sqrt(0.0121 - 0.0036) / 0.11 is 0.838, and the
    // vertical part 0.06 / 0.11 is 0.545.
    Vec2 n{-std::sqrt(reach * reach - dy * dy) / reach, dy / reach};  // from the corner to the centre
    Vec2 v{10, 0};
    // Mirrors the velocity about the normal, which keeps its length: (10, 0) becomes about (-4.05,
    // 9.14).
    Vec2 reflected = v - n * (2 * v.Dot(n));
    struct Case {
        const char* what;
        Vec2 start, velocity;
        Vec2 expected;  // velocity after the steps
        int enters;
    };
    const Case cases[] = {
        {"into the walls' corner", {0.5f, 0.5f}, {10, 10}, {-10, -10}, 2},
        {"a box's corner", {2, 0.05f}, v, reflected, 1},
    };
    for (const Case& c : cases) {
        GameObject* ball = Ball(c.start, c.velocity, 0, r);
        auto* rec = ball->AddComponent<Recorder>();
        Step(10);
        Vec2 got = ball->GetComponent<Rigidbody2D>()->velocity();
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(got.Length(), c.velocity.Length(), 1e-5f) << c.what;
        EXPECT_EQ(rec->Count("enter"), c.enters) << c.what;
        EXPECT_EQ(rec->Count("exit"), c.enters) << c.what;
        // Only the box case has a single normal to compare; the walls' corner gives two, one for
        // each wall.
        if (c.enters == 1) {
            EXPECT_NEAR(rec->entries[0].record.GetContact(0).normal.x, n.x, 1e-5f) << c.what;
            EXPECT_NEAR(rec->entries[0].record.GetContact(0).normal.y, n.y, 1e-5f) << c.what;
        }
        // Removes the ball but leaves the walls and the box standing for the next case.
        World::DestroyImmediate(ball);
    }
}

TEST_F(PhysicsBallStepTest, TriangleFaceOnAParentThatMoves) {
    // The rows move down between steps; the ball meets the triangle where it is now.
    auto rows = GameObject::Create("rows");
    GameObject* tri = Triangle("tri", {2, 1}, 0.5f, 11);
    tri->transform().SetParent(&rows->transform());
    auto* onTri = tri->AddComponent<Recorder>();
    GameObject* ball = Ball({4, 0}, {-10, 0});
    // Lets the step see the triangle at its first place, a unit above the ball's line, so that a
    // position remembered from here would make the ball miss it.
    Step();
    // Only the parent is moved; the triangle's own local position stays the same, so the change
    // has to be picked up through the hierarchy.
    rows->transform().setPosition({0, -1});  // the triangle now sits on the ball's line
    Step(30);
    Vec2 v = ball->GetComponent<Rigidbody2D>()->velocity();
    // The slanted face has the normal (0.707, 0.707), which turns a flight to the left into one
    // straight up: (-10, 0) becomes (0, 10).
    EXPECT_NEAR(v.x, 0.f, 1e-4f);
    EXPECT_NEAR(v.y, 10.f, 1e-4f);
    ASSERT_EQ(onTri->Count("enter"), 1);
    const Collision2D& c = onTri->entries.front().record;
    EXPECT_NEAR(c.GetContact(0).normal.x, -std::sqrt(0.5f), 1e-5f) << "towards the triangle";
    EXPECT_NEAR(c.GetContact(0).normal.y, -std::sqrt(0.5f), 1e-5f);
}

TEST_F(PhysicsBallStepTest, ForceVelocityPositionAndLayerChangesAreHonoured) {
    // Lets a ball on layer 13 rest inside a block on layer 11 without a contact; layer 12 has no
    // such exception.
    Physics2D::IgnoreLayerCollision(13, 11);
    GameObject* block = Box("block", {3, 0}, {1, 1}, 11);
    auto* onBlock = block->AddComponent<Recorder>();
    // Waiting on layer 13, through the block; launched on 12 by a force over one step.
    GameObject* ball = Ball({3, 0}, {0, 0}, 13);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    Step();
    EXPECT_EQ(BallStepCount(), 1);
    EXPECT_EQ(onBlock->Count("enter"), 0);
    // The ball is taken out of the block before its layer changes, as on layer 12 it would meet
    // the block.
    rb->setPosition({0, 0});
    ball->setLayer(12);
    // Force times step over mass gives the speed: 18 * 0.02 = 0.36, and the resulting 36 units/s
    // corresponds to a mass of 0.01.
    rb->AddForce({18, 0});
    Step();
    EXPECT_FLOAT_EQ(rb->velocity().x, 36.f);
    // 36 * 0.02 is 0.72, so the force changes the velocity before the ball is moved and already
    // counts in the same step.
    EXPECT_NEAR(rb->position().x, 0.72f, 1e-5f);
    Step();
    EXPECT_FLOAT_EQ(rb->velocity().x, 36.f) << "the force acted over one step only";
    // From 1.44 the ball goes to 2.16 and then meets the block with its centre at 2.39, that is
    // 2.5 less the skin and the radius.
    Step(3);
    EXPECT_EQ(onBlock->Count("enter"), 1);
    EXPECT_FLOAT_EQ(rb->velocity().x, -36.f);

    rb->setVelocity({0, 5});
    Step();
    EXPECT_NEAR(rb->velocity().x, 0.f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 5.f, 1e-6f);
    // Set through the transform this time, not the body; the step has to start from the new place,
    // and 5 * 0.02 brings y from 2 to 2.1.
    ball->transform().setPosition({-5, 2});
    Step();
    EXPECT_NEAR(rb->position().x, -5.f, 1e-5f);
    EXPECT_NEAR(rb->position().y, 2.1f, 1e-5f);
    // An impulse changes the speed at once.
    rb->AddForce({0.01f, 0}, ForceMode2D::Impulse);
    Step();
    // The impulse of 0.01 on a mass of 0.01 adds 1 unit/s, with no step length involved.
    EXPECT_NEAR(rb->velocity().x, 1.f, 1e-5f);
}

TEST_F(PhysicsBallStepTest, TriggersCrossedInOneStepEnterAndExit) {
    // The ball moves 1 unit a step and ends its steps at x = 1 and x = 2, clear of this strip
    // around 1.5, so only the path between them can find it.
    GameObject* thin = Box("thin", {1.5f, 0}, {0.05f, 4}, 0, true);
    GameObject* wide = Box("wide", {5, 0}, {2, 4}, 0, true);
    auto* onThin = thin->AddComponent<Recorder>();
    auto* onWide = wide->AddComponent<Recorder>();
    GameObject* ball = Ball({0, 0}, {50, 0});
    auto* onBall = ball->AddComponent<Recorder>();
    Step(10);  // 10 units: through both
    EXPECT_EQ(onThin->Count("trigger-enter"), 1);
    EXPECT_EQ(onThin->Count("trigger-exit"), 1);
    EXPECT_EQ(onWide->Count("trigger-enter"), 1);
    // The wide trigger spans two steps of travel, so the ball also ends a step inside it and a
    // stay has to be reported.
    EXPECT_GE(onWide->Count("trigger-stay"), 1);
    EXPECT_EQ(onWide->Count("trigger-exit"), 1);
    EXPECT_EQ(onBall->Count("trigger-enter"), 2);
    EXPECT_EQ(onBall->Count("enter"), 0);
    EXPECT_EQ(onThin->entries.front().other, ball->GetComponent<Collider2D>());
    EXPECT_NEAR(ball->transform().position().x, 10.f, 1e-4f) << "triggers do not stop it";

    // A trigger that goes away while the ball is inside ends the overlap.
    GameObject* zone = Box("zone", {20, 0}, {4, 4}, 0, true);
    // Slow enough to remain inside the zone for the steps that follow, so an exit can only come
    // from the zone's removal.
    ball->GetComponent<Rigidbody2D>()->setVelocity({1, 0});
    ball->transform().setPosition({20, 0});
    Step();
    EXPECT_EQ(onBall->Count("trigger-enter"), 3);
    // The exit still has to reach the ball in the next step, though the other collider no longer
    // exists by then.
    World::DestroyImmediate(zone);
    Step();
    EXPECT_EQ(onBall->Count("trigger-exit"), 3);
    // Another step checks that the ended overlap is forgotten and not reported again.
    Step();
    EXPECT_EQ(onBall->Count("trigger-exit"), 3);
}

TEST_F(PhysicsBallStepTest, QueriesSeeBalls) {
    GameObject* ball = Ball({2, 0}, {0, 0}, 12);
    // The queries are made after a step, once the ball is known to be held by the ball step, to
    // show that it is still found there.
    Step();
    ASSERT_EQ(BallStepCount(), 1);
    Collider2D* c = ball->GetComponent<Collider2D>();
    EXPECT_EQ(Physics2D::OverlapPoint({2.05f, 0}), c);
    // The query circle reaches left to 2.05 and the ball right to 2.1, so they overlap although
    // neither contains the other's centre.
    EXPECT_EQ(Physics2D::OverlapCircle({2.25f, 0}, 0.2f), c);
    RaycastHit2D ray = Physics2D::Raycast({0, 0}, {1, 0});
    EXPECT_EQ(ray.collider, c);
    // The ray ends on the ball's near side, 2 less the radius of 0.1.
    EXPECT_NEAR(ray.point.x, 1.9f, 1e-4f);
    RaycastHit2D cast = Physics2D::CircleCast({0, 0}, 0.1f, {1, 0});
    EXPECT_EQ(cast.collider, c);
    // The centroid is where the moving circle's centre stops: both radii before the ball's centre,
    // 2 - 0.1 - 0.1.
    EXPECT_NEAR(cast.centroid.x, 1.8f, 0.01f);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 10, 1 << 11)) << "outside the mask";
}

TEST_F(PhysicsBallStepTest, BlockDestroyedByItsHitEndsTheContactOnce) {
    // As play does: the block's last hit destroys it from inside the enter call.
    Ref<GameObject> block(Box("block", {1, 0}, {0.5f, 0.5f}, 11));
    auto* onBlock = block->AddComponent<Recorder>();
    // The block goes away while its own hit is still being reported, so the step cannot rely on
    // the block after the call.
    onBlock->onEnter = [&](const Collision2D&) { World::DestroyImmediate(block.get()); };
    GameObject* ball = Ball({0, 0}, {10, 0});
    auto* onBall = ball->AddComponent<Recorder>();
    Step(10);
    EXPECT_FALSE(block);
    EXPECT_EQ(onBall->Count("enter"), 1);
    // The ball still gets its exit, exactly once, though the block was gone before the contact
    // could end in the usual way.
    EXPECT_EQ(onBall->Count("exit"), 1);
    EXPECT_FLOAT_EQ(ball->GetComponent<Rigidbody2D>()->velocity().x, -10.f) << "it bounced off the block";
    // The centre turns at 0.64 and the ten steps cover 2 units, so it ends near -0.72.
    EXPECT_LT(ball->transform().position().x, 0.f);
}

TEST_F(PhysicsBallStepTest, TravelBeyondTheBounceCapIsKeptForTheNextStep) {
    // A channel 0.05 wider than the ball: at 99 units/s crossing it takes about 40 bounces in a
    // 0.02 s step, more than one step may take. Then the walls go and the ball flies free.
    const float r = 0.1f, gap = 0.05f;
    // The core faces are at 0.125 from the middle. Less the skin and the radius, the centre can
    // move only 0.015 to either side.
    GameObject* left = Box("left", {-(r + gap * 0.5f + 0.1f), 0}, {0.2f, 4});
    GameObject* right = Box("right", {r + gap * 0.5f + 0.1f, 0}, {0.2f, 4});
    GameObject* ball = Ball({0, 0}, {99, 0}, 0, r);
    auto* rec = ball->AddComponent<Recorder>();
    Step();
    ASSERT_EQ(rec->Count("enter"), 32) << "the step is cut short by the cap";
    // Stopped touching a face, so the centre's free run is twice |x1|: half a run to the first
    // face, then 31 runs.
    const double x1 = ball->transform().position().x, travelled = 63 * std::fabs(x1);
    // There must be travel left over, or the last check would pass without showing that any was
    // kept.
    ASSERT_LT(travelled, 99 * 0.02);
    // Moved far out of the way, so the next step runs without a hit and its whole length can be
    // measured.
    left->transform().setPosition({-50, 0});
    right->transform().setPosition({50, 0});
    Step();
    // A free step's travel and what the cap left over.
    const double x2 = ball->transform().position().x;
    // With x1 at 0.015 from the middle, 63 * 0.015 = 0.945 was travelled out of 1.98. The missing
    // 1.035 is added to the next step, which therefore covers 3.015.
    EXPECT_NEAR(std::fabs(x2 - x1), 2 * 99 * 0.02 - travelled, 1e-4);
}

TEST_F(PhysicsBallStepTest, AStillBlockChangedBetweenStepsIsMetAsItIsNow) {
    // The ball has swept the block once before it changes; the hit is where its face is now.
    enum class Then { Hit, Trigger, Nothing };
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the changes capture nothing and work only on the
        // block passed in.
        void (*change)(GameObject& block);
        Then then;
        // Read only when a hit is expected, so the trigger and destroyed cases leave it at 0.
        float face = 0;  // x of the face the ball meets
    };
    const Case cases[] = {
        {"nothing changed", [](GameObject&) {}, Then::Hit, 2.5f},
        {"widened in place",
         [](GameObject& b) {
             // The block stays centred at x = 3, so a width of 3 brings its near face to 1.5. The
             // object does not move, only its shape changes.
             b.GetComponent<BoxCollider2D>()->setSize({3, 1});
         },
         Then::Hit, 1.5f},
        {"narrowed in place",
         [](GameObject& b) {
             b.GetComponent<BoxCollider2D>()->setSize({0.2f, 1});
         },
         Then::Hit, 2.9f},
        {"moved nearer",
         [](GameObject& b) {
             b.transform().setPosition({2, 0});
         },
         Then::Hit, 1.5f},
        {"turned half a right angle", [](GameObject& b) { b.transform().setRotation(45); }, Then::Hit,
         3 - std::sqrt(0.5f)},
        {"made a trigger", [](GameObject& b) { b.GetComponent<BoxCollider2D>()->setIsTrigger(true); },
         Then::Trigger},
        {"destroyed", [](GameObject& b) { World::DestroyImmediate(&b); }, Then::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* block = Box("block", {3, 0}, {1, 1}, 11);
        GameObject* ball = Ball({0, 0}, {10, 0});
        auto* onBall = ball->AddComponent<Recorder>();
        Step();
        ASSERT_EQ(BallStepCount(), 1);
        c.change(*block);
        // Thirty steps carry the ball 6 units, well past the block's far side, so a hit that does
        // not come is a real miss and not a lack of time.
        Step(30);
        const float vx = ball->GetComponent<Rigidbody2D>()->velocity().x;
        EXPECT_EQ(onBall->Count("trigger-enter"), c.then == Then::Trigger ? 1 : 0);
        if (c.then == Then::Hit) {
            ASSERT_EQ(onBall->Count("enter"), 1);
            const Collision2D& hit = onBall->entries.front().record;
            // The contact lies on the rounded surface, a skin before the set face. For the turned
            // block that is its corner: half the diagonal is 0.7071, so the corner is at 2.2929
            // and the hit at 2.2829.
            EXPECT_NEAR(hit.GetContact(0).point.x, c.face - kSkin, 1e-3f);
            EXPECT_FLOAT_EQ(vx, -10.f);
        } else {
            EXPECT_EQ(onBall->Count("enter"), 0);
            // A trigger or a destroyed block must leave the ball's velocity untouched.
            EXPECT_FLOAT_EQ(vx, 10.f);
        }
        World::Reset();
        // Steps the emptied world once, so nothing held from the removed block and ball goes
        // straight into the next case.
        Step();
    }
}

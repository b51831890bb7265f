/*
 * Checks which contact and trigger events reach Recorder behaviours, with what data and in what
 * order, while layers, transforms and objects change under them. Most tests place a ball or block,
 * attach a Recorder, run some steps and count the logged names such as "enter", "stay" and "exit".
 * Changes made between steps are judged after the next Step, so moving a check before that call
 * would test something else. Several scenes use the layer matrix built by PlayFieldMatrix, which
 * is global state in Physics2D.
 */
#include <algorithm>
#include <set>

#include "PhysicsTestSupport.h"

using namespace physics_test;

namespace {

class PhysicsContactTest : public PhysicsTest {
  protected:
    // The pairs the game switches on at start-up, after switching every pair off.
    static void PlayFieldMatrix() {
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b) Physics2D::IgnoreLayerCollision(a, b, true);
        // A pair is listed in one order and holds in both, since the ignore setting is symmetric.
        // Layers missing from the list meet nothing.
        const int pairs[][2] = {{12, 11}, {12, 8}, {12, 10}, {12, 14}, {13, 10}, {14, 10},
                                {15, 11}, {15, 8}, {15, 14}, {15, 9},  {11, 10}};
        for (auto& p : pairs) Physics2D::IgnoreLayerCollision(p[0], p[1], false);
    }
};

}  // namespace

TEST_F(PhysicsContactTest, CollisionRecordReachesEveryBehaviourOnBothObjects) {
    GameObject* wall = Box("wall", {1.1f, 0}, {0.2f, 4});
    GameObject* ball = Ball({0, 0}, {10, 0});
    auto* onBall = ball->AddComponent<Recorder>();
    auto* onBall2 = ball->AddComponent<Recorder>();
    auto* onWall = wall->AddComponent<Recorder>();
    // The wall's face is at 1, so the ball touches with its centre at 0.9 during the fifth step.
    // Ten steps leave time for it to bounce off and for the exit to arrive.
    Step(10);

    ASSERT_EQ(onBall->Count("enter"), 1);
    ASSERT_EQ(onBall2->Count("enter"), 1);
    ASSERT_EQ(onWall->Count("enter"), 1);
    const Collision2D& b = onBall->entries.front().record;
    // In a record the plain fields describe the other object and the ones named "other" the
    // receiver's own side. The wall has no body, hence the null rigidbody.
    EXPECT_EQ(b.collider, wall->GetComponent<Collider2D>());
    EXPECT_EQ(b.otherCollider, ball->GetComponent<Collider2D>());
    EXPECT_EQ(b.rigidbody, nullptr);
    EXPECT_EQ(b.otherRigidbody, ball->GetComponent<Rigidbody2D>());
    EXPECT_EQ(b.gameObject, wall);
    EXPECT_EQ(b.transform, &wall->transform());
    // Relative velocity is the receiver's minus the other's: 10 - 0 on the ball and 0 - 10 on the
    // wall.
    EXPECT_FLOAT_EQ(b.relativeVelocity.x, 10.f) << "taken before the bounce";
    ASSERT_EQ(b.contactCount, 1);
    EXPECT_NEAR(b.GetContact(0).normal.x, -1.f, 1e-5f) << "away from the wall, towards the ball";
    EXPECT_NEAR(b.GetContact(0).point.x, 1.f, 0.02f);

    const Collision2D& w = onWall->entries.front().record;
    EXPECT_EQ(w.collider, ball->GetComponent<Collider2D>());
    EXPECT_EQ(w.rigidbody, ball->GetComponent<Rigidbody2D>());
    EXPECT_FLOAT_EQ(w.relativeVelocity.x, -10.f);
    // The normal points from the other object towards the receiver, so the two records carry
    // opposite signs.
    EXPECT_NEAR(w.GetContact(0).normal.x, 1.f, 1e-5f);

    // The ball bounced away: the contact ended.
    EXPECT_EQ(onBall->Count("exit"), 1);
    EXPECT_EQ(onWall->Count("exit"), 1);
    auto order = [](Recorder* r) {
        std::vector<std::string> v;
        for (auto& e : r->entries) v.push_back(e.what);
        return v;
    };
    // Checks only the two ends, since "stay" entries may lie between them.
    auto seq = order(onBall);
    EXPECT_EQ(seq.front(), "enter");
    EXPECT_EQ(seq.back(), "exit");
}

TEST_F(PhysicsContactTest, StayWhileTouchingAndExitWhenTheOtherGoes) {
    Physics2D::setGravity({0, -10});
    GameObject* floor = Box("floor", {0, -0.6f}, {10, 1});
    // The floor's top is at -0.1, so the ball starts out just resting on it. The material without
    // bounce set below keeps it there, because a hop would add an exit and a second enter.
    GameObject* ball = Ball({0, -0.0f}, {0, 0});
    ball->GetComponent<Rigidbody2D>()->setGravityScale(1);
    ball->GetComponent<Collider2D>()->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.f, 0.f));
    auto* onFloor = floor->AddComponent<Recorder>();
    Step(20);
    EXPECT_EQ(onFloor->Count("enter"), 1);
    // A resting contact reports in nearly every step; 15 of 20 leaves room for the first steps.
    EXPECT_GE(onFloor->Count("stay"), 15);
    EXPECT_EQ(onFloor->Count("exit"), 0);

    // Cleared so that the size check below proves the exit is the one event that follows the
    // ball's destruction.
    onFloor->entries.clear();
    World::DestroyImmediate(ball);
    Step();
    ASSERT_EQ(onFloor->Count("exit"), 1);
    EXPECT_EQ(onFloor->entries.size(), 1u);
    // The ball is already gone when the exit is reported, and the receiver can tell so from the
    // event.
    EXPECT_TRUE(onFloor->entries[0].otherDestroyed);
    Step();
    // A further step must not report the same exit again.
    EXPECT_EQ(onFloor->entries.size(), 1u);
}

TEST_F(PhysicsContactTest, PlayFieldLayerPairsCollideAndNothingElse) {
    PlayFieldMatrix();
    // Layer -> the layers it meets, as the play field lists them.
    const std::map<int, std::set<int>> meets = {
        {8, {12, 15}},         {9, {15}},  {10, {11, 12, 13, 14}}, {11, {10, 12, 15}},
        {12, {8, 10, 11, 14}}, {13, {10}}, {14, {10, 12, 15}},     {15, {8, 9, 11, 14}},
    };
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
            auto it = meets.find(a);
            // A layer without a row expects to be ignored by all 32 layers.
            bool expected = it != meets.end() && it->second.count(b);
            EXPECT_EQ(Physics2D::GetIgnoreLayerCollision(a, b), !expected) << a << "-" << b;
        }

    // And the simulation agrees: a ball on layer a thrown at a block on layer b.
    for (int a = 8; a <= 15; ++a)
        for (int b = 8; b <= 15; ++b) {
            GameObject* block = Box("block", {1, 0}, {1, 1}, b);
            GameObject* ball = Ball({0, 0}, {10, 0}, a);
            auto* rec = ball->AddComponent<Recorder>();
            // The block's face is at 0.5 and the ball touches at 0.4, after about 2 steps, so 8
            // are enough to decide whether they meet.
            Step(8);
            bool met = rec->Count("enter") > 0;
            EXPECT_EQ(met, meets.at(a).count(b) == 1) << "ball " << a << " block " << b;
            // Both go before the next pair, which uses the same two places.
            World::DestroyImmediate(ball);
            World::DestroyImmediate(block);
        }
}

TEST_F(PhysicsContactTest, BlockMovedByItsParentIntoKinematicTriggerEntersOnce) {
    PlayFieldMatrix();
    auto failLine = GameObject::Create("DontHitMe");
    failLine->setLayer(10);
    failLine->transform().setPosition({0, -6});
    auto* frb = failLine->AddComponent<Rigidbody2D>();
    // The fail line is kinematic and the blocks have no body, so neither side is dynamic; the
    // events must still come when a parent's transform carries one into the other.
    frb->setBodyType(RigidbodyType2D::Kinematic);
    frb->setGravityScale(0);
    frb->setCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    auto* fbox = failLine->AddComponent<BoxCollider2D>();
    fbox->setSize({9.2f, 1});
    fbox->setIsTrigger(true);
    auto* onLine = failLine->AddComponent<Recorder>();

    auto blocks = GameObject::Create("blocks");
    GameObject* block = Box("block", {0, 0}, {0.9f, 0.9f}, 11);
    GameObject* wallish = Box("wall", {3, 0}, {0.9f, 0.9f}, 8);  // layer 8 never meets the fail line
    block->transform().SetParent(&blocks->transform());
    wallish->transform().SetParent(&blocks->transform());
    auto* onBlock = block->AddComponent<Recorder>();

    // One row per turn, in small moves between steps.
    for (int i = 0; i < 28; ++i) {
        // The line's top is at -5.5 and the block reaches 0.45 below its centre, so they first
        // overlap on move 21, at y = -5.25. The moves after it must give "stay", not a second
        // enter.
        blocks->transform().setPosition({0, -0.25f * (i + 1)});
        Step();
    }
    EXPECT_EQ(onLine->Count("trigger-enter"), 1);
    EXPECT_EQ(onBlock->Count("trigger-enter"), 1);
    ASSERT_FALSE(onLine->entries.empty());
    EXPECT_EQ(onLine->entries.front().other, block->GetComponent<Collider2D>());
    EXPECT_GT(onLine->Count("trigger-stay"), 0);
    // The wall block passes at x = 3, well within the line's half width of 4.6, so it is the layer
    // alone that keeps it out of the log.
    for (auto& e : onLine->entries) EXPECT_NE(e.other, wallish->GetComponent<Collider2D>());

    // Moved on through it: exit.
    for (int i = 0; i < 10; ++i) {
        blocks->transform().setPosition({0, -7.f - 0.25f * (i + 1)});
        Step();
    }
    // The log was not cleared, so this is the total over both loops: one exit for the one enter.
    EXPECT_EQ(onLine->Count("trigger-exit"), 1);
    EXPECT_EQ(onBlock->Count("trigger-exit"), 1);
}

TEST_F(PhysicsContactTest, BallsEnterTheFailLineAndStaticTriggersSeeEachOther) {
    PlayFieldMatrix();
    auto failLine = GameObject::Create("DontHitMe");
    failLine->setLayer(10);
    failLine->transform().setPosition({0, -3});
    failLine->AddComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
    auto* fbox = failLine->AddComponent<BoxCollider2D>();
    fbox->setSize({9.2f, 1});
    fbox->setIsTrigger(true);
    auto* onLine = failLine->AddComponent<Recorder>();

    GameObject* ball = Ball({0, 0}, {0, -10}, 12);
    // The prop's lower edge is at -2.25, above the line's top at -2.5, so it does not touch yet.
    // At x = 2 it is also clear of the falling ball.
    GameObject* prop = Box("prop", {2, -2}, {0.5f, 0.5f}, 14, true);  // bodiless trigger
    auto* onProp = prop->AddComponent<Recorder>();
    // The ball reaches the line after about 12 steps and passes through, as a trigger reports it
    // without stopping it.
    Step(20);
    EXPECT_EQ(onLine->Count("trigger-enter"), 1);
    EXPECT_EQ(onLine->entries.front().other, ball->GetComponent<Collider2D>());

    prop->transform().setPosition({2, -2.8f});  // the prop reaches the fail line
    // Two triggers overlap now, and the prop has no body; both sides have to hear of it, which
    // raises the line's count from 1 to 2.
    Step();
    EXPECT_EQ(onProp->Count("trigger-enter"), 1);
    EXPECT_EQ(onLine->Count("trigger-enter"), 2);
}

TEST_F(PhysicsContactTest, LayerChangeMidFlightTakesEffectOnTheNextStep) {
    PlayFieldMatrix();
    // Layer 12 meets the block; switched to 13 just before, the ball flies through.
    Box("block", {2, 0}, {1, 1}, 11);
    GameObject* ball = Ball({0, 0}, {10, 0}, 12);
    auto* rec = ball->AddComponent<Recorder>();
    Step(5);  // x = 1.0, the face is at 1.5
    ball->setLayer(13);
    // Contact would come at x = 1.4, two steps on. Ten steps carry the ball to about 3, past the
    // block's far face at 2.5.
    Step(10);
    EXPECT_EQ(rec->Count("enter"), 0);
    EXPECT_GT(ball->transform().position().x, 2.5f);

    // Back on 12 while flying at a second block: it bounces again.
    Box("block2", {5, 0}, {1, 1}, 11);
    ball->setLayer(12);
    // The second block's face is at 4.5, so the ball turns back at 4.4 after about 7 steps. The
    // remaining 8 bring it to about 2.8, just short of hitting the first block from behind.
    Step(15);
    EXPECT_EQ(rec->Count("enter"), 1);
    EXPECT_LT(ball->GetComponent<Rigidbody2D>()->velocity().x, 0.f);

    // Leaving the layer while touching ends the contact at the next step.
    Physics2D::setGravity({0, -10});
    // Placed at x = 20 so that the earlier ball and blocks play no part in this contact.
    GameObject* floor = Box("floor", {20, -0.6f}, {4, 1}, 11);
    GameObject* rest = DroppedBall({20, 0}, 12);
    auto* onFloor = floor->AddComponent<Recorder>();
    Step(5);
    ASSERT_EQ(onFloor->Count("enter"), 1);
    rest->setLayer(13);
    Step();
    EXPECT_EQ(onFloor->Count("exit"), 1);
}

TEST_F(PhysicsContactTest, IgnoringAPairMidContactEndsIt) {
    Physics2D::setGravity({0, -10});
    GameObject* floor = Box("floor", {0, -0.6f}, {4, 1}, 3);
    GameObject* ball = Ball({0, 0}, {0, 0}, 4);
    ball->GetComponent<Rigidbody2D>()->setGravityScale(1);
    ball->GetComponent<Collider2D>()->setSharedMaterial(std::make_shared<PhysicsMaterial2D>(0.f, 0.f));
    auto* rec = floor->AddComponent<Recorder>();
    Step(5);
    ASSERT_EQ(rec->Count("enter"), 1);
    // Called without a third argument the pair becomes ignored, and reading it back as (4, 3)
    // shows that the order does not matter.
    Physics2D::IgnoreLayerCollision(3, 4);
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(4, 3));
    // Falling from rest for 10 steps covers about 10 * 0.02 * 0.02 * 55 = 0.22, just past the 0.2
    // checked below; fewer steps would fail.
    Step(10);
    EXPECT_EQ(rec->Count("exit"), 1);
    EXPECT_LT(ball->transform().position().y, -0.2f) << "falls through the floor";
}

TEST_F(PhysicsContactTest, DisabledAndDeactivatedCollidersTakeNoPart) {
    GameObject* wall = Box("wall", {1.1f, 0}, {0.2f, 4});
    auto* rec = wall->AddComponent<Recorder>();
    GameObject* a = Ball({0, 0}, {10, 0});
    a->GetComponent<Collider2D>()->setEnabled(false);
    // At y = 1 it still faces the wall, which spans -2 to 2, so only being inactive keeps it from
    // hitting.
    GameObject* b = Ball({0, 1}, {10, 0});
    b->SetActive(false);
    Step(10);
    EXPECT_EQ(rec->Count("enter"), 0);
    // Ten steps of 0.2 take the ball to 2, beyond the wall's far side at 1.2.
    EXPECT_GT(a->transform().position().x, 1.5f) << "a body without collider flies through";
}

TEST_F(PhysicsContactTest, CallbacksMayDestroyAndMoveObjects) {
    GameObject* wall = Box("wall", {1.1f, 0}, {0.2f, 4});
    // A Ref turns false once its object is destroyed, so the balls can be checked after the
    // callback has removed them; a plain pointer would dangle.
    Ref<GameObject> ball1(Ball({0, 0}, {10, 0}));
    Ref<GameObject> ball2(Ball({0, 1}, {10, 0}));
    GameObject* mover = Ball({0, -1}, {10, 0});
    auto* rec = wall->AddComponent<Recorder>();
    // The three balls arrive in the same step, so objects vanish and move while events of that
    // step are still being handed out.
    rec->onEnter = [&](const Collision2D& c) {
        if (c.gameObject == mover)
            c.gameObject->transform().setPosition({-5, -1});  // teleported back
        else
            World::DestroyImmediate(c.gameObject);
    };
    Step(10);
    EXPECT_EQ(rec->Count("enter"), 3);
    EXPECT_FALSE(ball1);
    EXPECT_FALSE(ball2);
    EXPECT_LT(mover->transform().position().x, -4.f);
    // From -5 the mover is nearly 6 units from the wall, and the steps left cover about 3 at most,
    // so a fourth enter would mean a repeated event. The exits count the destroyed balls as well
    // as the teleported one.
    Step(10);
    EXPECT_EQ(rec->Count("enter"), 3);
    EXPECT_EQ(rec->Count("exit"), 3);
}

// A behaviour destroyed by another one's call gets no call after it, in that event or a later
// one, and the object's other behaviours keep theirs.
TEST_F(PhysicsContactTest, BehaviourDestroyedInAnotherOnesCallGetsNoMoreCalls) {
    GameObject* wall = Box("wall", {1.1f, 0}, {0.2f, 4});
    Ball({0, -1}, {10, 0});
    Ball({-3, 1}, {10, 0});  // arrives 0.3 s later
    // Calls go out in the order in which the behaviours were added, so "first" runs while "taken"
    // still waits for its turn in the same event.
    auto* first = wall->AddComponent<Recorder>();
    Recorder* taken = wall->AddComponent<Recorder>();
    auto* last = wall->AddComponent<Recorder>();
    // Counted outside the recorder, because its own log is gone once it is destroyed.
    int takenEnters = 0;
    taken->onEnter = [&](const Collision2D&) { ++takenEnters; };
    first->onEnter = [&](const Collision2D&) {
        // The second ball calls this again, when "taken" is already null; without the check it
        // would be destroyed twice.
        if (!taken) return;
        World::DestroyImmediate(taken);
        taken = nullptr;
    };
    // The later ball needs about 20 steps to arrive, and the rest are for its exit.
    Step(30);
    EXPECT_EQ(takenEnters, 0);
    EXPECT_EQ(first->Count("enter"), 2);
    EXPECT_EQ(last->Count("enter"), 2);
    EXPECT_EQ(last->Count("exit"), 2);
    EXPECT_EQ(wall->behaviours(), (std::vector<Behaviour*>{first, last}));
}

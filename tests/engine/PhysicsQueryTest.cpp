/*
 * Checks the Physics2D queries (circle casts, rays and overlaps) against boxes and a disc whose
 * faces lie at known coordinates, so that expected hits follow from simple sums. Tests build their
 * scene with Box from the support header, query without stepping the simulation, and compare the
 * collider, distance and normal. The last test covers the separate layer matrix of Physics and
 * resets it by itself, as it has no fixture.
 */
#include "PhysicsTestSupport.h"

using namespace physics_test;

namespace {
class PhysicsQueryTest : public PhysicsTest {};
constexpr int kAimMask = (1 << 8) | (1 << 9) | (1 << 11);  // 2816
}  // namespace

TEST_F(PhysicsQueryTest, CircleCastFindsTheNearestColliderInTheMask) {
    GameObject* prop = Box("prop", {1, 0}, {0.5f, 0.5f}, 14, true);
    // Centre 3 and width 1 put the near face at x = 2.5. The prop's is at 0.75 but its layer 14 is
    // outside kAimMask, and the wall's is at 5.9, so the block must win.
    GameObject* block = Box("block", {3, 0}, {1, 1}, 11);
    GameObject* wall = Box("wall", {6, 0}, {0.2f, 10}, 8);
    const float r = 0.08f;

    RaycastHit2D hit = Physics2D::CircleCast({0, 0}, r, {1, 0}, 100, kAimMask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, block->GetComponent<Collider2D>());
    EXPECT_NEAR(hit.point.x, 2.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 0.f, 1e-4f);
    // The distance is how far the circle's centre travels, not how far the contact point is: 2.5 -
    // 0.08 = 2.42.
    EXPECT_NEAR(hit.distance, 2.5f - r, 0.02f);
    EXPECT_NEAR(hit.centroid.x, hit.distance, 1e-4f);
    // The fraction is relative to the maximum distance passed in, here 2.42 / 100 = 0.0242.
    EXPECT_NEAR(hit.fraction, hit.distance / 100, 1e-6f);

    EXPECT_EQ(Physics2D::CircleCast({0, 0}, r, {1, 0}, 100, 1 << 8).collider,
              wall->GetComponent<Collider2D>());
    // Without a mask the prop counts too: triggers are hit until the setting below turns them off.
    EXPECT_EQ(Physics2D::CircleCast({0, 0}, r, {1, 0}, 100).collider, prop->GetComponent<Collider2D>());
    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::CircleCast({0, 0}, r, {1, 0}, 100).collider, block->GetComponent<Collider2D>());
    // The centre would need to travel 2.42 to touch the block.
    EXPECT_FALSE(Physics2D::CircleCast({0, 0}, r, {1, 0}, 2, kAimMask)) << "too short";
    EXPECT_FALSE(Physics2D::CircleCast({0, 0}, r, {-1, 0}, 100, kAimMask)) << "nothing behind";

    // A circle passing just beside the block misses it; a fatter one grazes it.
    EXPECT_EQ(Physics2D::CircleCast({0, 0.6f}, 0.05f, {1, 0}, 100, kAimMask).collider,
              wall->GetComponent<Collider2D>());
    // The block's top is at y = 0.5. Radius 0.05 reaches down only to 0.55, radius 0.2 reaches
    // 0.4.
    EXPECT_EQ(Physics2D::CircleCast({0, 0.6f}, 0.2f, {1, 0}, 100, kAimMask).collider,
              block->GetComponent<Collider2D>());
}

TEST_F(PhysicsQueryTest, AimPathReflectsFromHitToHit) {
    // The aim line's walk: from each hit, the circle's centre one radius off the surface,
    // along the reflected direction.
    Box("left", {-2.1f, 0}, {0.2f, 40}, 8);
    Box("right", {2.1f, 0}, {0.2f, 40}, 8);
    const float r = 0.08f;
    Vec2 origin{0, 0}, dir = Vec2{1, 1}.Normalized();
    for (int i = 0; i < 4; ++i) {
        RaycastHit2D hit = Physics2D::CircleCast(origin, r, dir, 100, kAimMask);
        ASSERT_TRUE(hit) << i;
        // The first leg is 1.92 * sqrt(2), about 2.7, and later ones about 5.4. Hitting the wall
        // just left would give a distance of 0.
        EXPECT_GT(hit.distance, 1.f) << "the surface just left is not hit again, bounce " << i;
        EXPECT_NEAR(std::fabs(hit.point.x), 2.f, 0.02f);
        // Mirrors the direction about the surface: (0.71, 0.71) on normal (-1, 0) has dot -0.71
        // and becomes (-0.71, 0.71).
        dir = dir - hit.normal * (2 * dir.Dot(hit.normal));
        origin = hit.point + hit.normal * r;
    }
    // Upward travel is 1.92 to the first wall and 3.84 for each later crossing, so about 13.4
    // after four hits, still within the walls' top at y = 20.
    EXPECT_GT(origin.y, 6.f);
}

TEST_F(PhysicsQueryTest, CastStartingInsideAShape) {
    GameObject* block = Box("block", {0, 0}, {2, 2}, 11);
    // Moving into the block (or deep inside it) hits it at once; moving out of a touched face does not.
    RaycastHit2D inside = Physics2D::CircleCast({0.5f, 0}, 0.1f, {1, 0}, 10);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside.collider, block->GetComponent<Collider2D>());
    EXPECT_EQ(inside.distance, 0.f);
    // The face is at x = 1 and the circle reaches 0.95, so it overlaps slightly. The direction
    // then decides: inward is a hit at distance 0, outward is none.
    RaycastHit2D touching = Physics2D::CircleCast({1.05f, 0}, 0.1f, {-1, 0}, 10);
    ASSERT_TRUE(touching);
    EXPECT_EQ(touching.distance, 0.f);
    EXPECT_NEAR(touching.normal.x, 1.f, 1e-4f);
    EXPECT_FALSE(Physics2D::CircleCast({1.05f, 0}, 0.1f, {1, 0}, 10));

    RaycastHit2D ray = Physics2D::Raycast({0.5f, 0}, {1, 0}, 10);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray.distance, 0.f);
}

TEST_F(PhysicsQueryTest, RaycastAndOverlaps) {
    GameObject* near = Box("near", {2, 0}, {1, 1}, 11);
    GameObject* far = Box("far", {5, 0}, {1, 1}, 8);
    GameObject* disc = GameObject::Create("disc").get();
    disc->setLayer(3);
    disc->transform().setPosition({0, 3});
    disc->AddComponent<CircleCollider2D>()->setRadius(0.5f);

    // The direction has length 2 on purpose: the distance below is still 1.5 world units, not 0.75
    // lengths of the vector.
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {2, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, near->GetComponent<Collider2D>());
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-4f);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 100, 1 << 8).collider, far->GetComponent<Collider2D>());
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 1.4f));
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, 1}).collider, disc->GetComponent<Collider2D>());

    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 0.2f}), near->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 0.2f}, 1 << 8), nullptr);
    // The disc's centre is 0.6 away. Radii 0.5 + 0.2 reach that far, while 0.5 + 0.05 in the next
    // check do not.
    EXPECT_EQ(Physics2D::OverlapCircle({0, 2.4f}, 0.2f), disc->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapCircle({0, 2.4f}, 0.05f), nullptr);
    // Both boxes have a face exactly 1 from x = 3.5 (at 2.5 and 4.5), inside the radius of 1.2;
    // the mask then leaves only the near one.
    EXPECT_EQ(Physics2D::OverlapCircleAll({3.5f, 0}, 1.2f).size(), 2u);
    EXPECT_EQ(Physics2D::OverlapCircleAll({3.5f, 0}, 1.2f, 1 << 11).size(), 1u);
}

TEST(PhysicsLayerMatrixTest, ThreeDimensionalMatrixIsPlainData) {
    // The matrix is static state shared between tests, so it is reset before use and again at the
    // end.
    Physics::ResetSettings();
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 7));
    Physics::IgnoreLayerCollision(3, 7);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 3));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(7, 3)) << "the 2D matrix is separate";
    Physics::IgnoreLayerCollision(3, 7, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 7));
    Physics::ResetSettings();
}

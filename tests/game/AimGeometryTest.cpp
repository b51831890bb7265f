// The aim angle of a screen vector and the aim line's traced path over real colliders.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "game/play/MyDefine.h"
#include "game/play/aim/ArrowLine.h"
#include "game/play/aim/IAimStrategy.h"

using engine::Vec2;

// Polygon colliders carry a thin skin (two physics slops) that casts meet first.
constexpr float kSkin = 0.011f;

TEST(AimAngleTest, EveryVectorGivesAnAngleInTheShootingRange) {
    struct Case {
        Vec2 sub;
        float angle;
    };
    for (Case c : {Case{{0, 0}, 0}, Case{{0, 5}, 90}, Case{{1, 1}, 45}, Case{{-1, 1}, 135},
                   // level with the launch point, and pointing below it, clamp to the ends
                   Case{{10, 0}, 10}, Case{{-10, 0}, 170}, Case{{3, -3}, 10}, Case{{-3, -3}, 170},
                   Case{{0, -4}, 10}, Case{{1, 0.1f}, 10}, Case{{-1, 0.1f}, 170}}) {
        EXPECT_NEAR(IAimStrategy::Deal2CheckAngle(c.sub), c.angle, 1e-3) << c.sub.x << "," << c.sub.y;
    }
}

namespace {

class AimPathTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Physics2D::ResetSettings(); }
    void TearDown() override {
        engine::World::Reset();
        engine::Physics2D::ResetSettings();
    }
    // A static box of the field frame or a block.
    void Box(const char* name, Vec2 at, Vec2 size, int layer) {
        auto go = engine::GameObject::Create(name);
        go->setLayer(layer);
        go->transform().setPosition({at.x, at.y, 0});
        go->AddComponent<engine::BoxCollider2D>()->setSize(size);
        objects_.push_back(go);
    }
    // The board of the game: 9.5 x 11 around the origin, walls 0.2 thick.
    void Frame() {
        Box("LeftWall", {-4.8f, 0}, {0.2f, 12}, MyDefine::LayerWall);
        Box("RightWall", {4.8f, 0}, {0.2f, 12}, MyDefine::LayerWall);
        Box("UpWall", {0, 5.55f}, {10.5f, 0.2f}, MyDefine::LayerWall);
        Box("DownWall", {0, -5.6f}, {10.5f, 0.2f}, MyDefine::LayerDownWall);
    }
    std::vector<std::shared_ptr<engine::GameObject>> objects_;
};

}  // namespace

TEST_F(AimPathTest, StraightUpBouncesStraightBackToTheBottomWall) {
    Frame();
    auto path = ArrowLine::TracePath({0, -5.375f}, 90, 4);
    // Up to the top wall, then back down: the bottom wall ends the path.
    ASSERT_EQ(path.size(), 2u);
    EXPECT_NEAR(path[0].x, 0, kSkin);
    EXPECT_NEAR(path[0].y, 5.45f - ArrowLine::circleRadius, kSkin);
    EXPECT_NEAR(path[1].y, -5.5f + ArrowLine::circleRadius, kSkin);
}

TEST_F(AimPathTest, SegmentsFollowTheReflectionsUpToTheTrackCount) {
    Frame();
    const Vec2 origin{0, -5.375f};
    auto two = ArrowLine::TracePath(origin, 60, 2);
    auto four = ArrowLine::TracePath(origin, 60, 4);
    ASSERT_EQ(two.size(), 2u);
    ASSERT_GE(four.size(), 3u);
    EXPECT_NEAR(four[0].x, two[0].x, 1e-4);
    EXPECT_NEAR(four[1].y, two[1].y, 1e-4);
    // The first hit is the right wall; the circle's centre stands one radius off its face.
    EXPECT_NEAR(four[0].x, 4.7f - ArrowLine::circleRadius, kSkin);
    // Reflected off a vertical wall: the slope changes sign in x only.
    Vec2 d0 = four[0] - origin, d1 = four[1] - four[0];
    EXPECT_LT(d1.x, 0);
    EXPECT_NEAR(d1.y / -d1.x, d0.y / d0.x, kSkin);
}

TEST_F(AimPathTest, BlocksReflectAndOtherLayersAreIgnored) {
    Frame();
    Box("block", {0, 0}, {1, 1}, MyDefine::LayerBlock);
    Box("prop", {0, -2}, {1, 1}, MyDefine::LayerBallProp);
    auto path = ArrowLine::TracePath({0, -5.375f}, 90, 2);
    ASSERT_EQ(path.size(), 2u);
    // Through the prop, onto the block's lower face, and back down.
    EXPECT_NEAR(path[0].y, -0.5f - ArrowLine::circleRadius, kSkin);
    EXPECT_NEAR(path[1].y, -5.5f + ArrowLine::circleRadius, kSkin);
    EXPECT_EQ(ArrowLine::CastMask(), 2816);
}

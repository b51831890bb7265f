/*
 * Lays out a walled board of blocks and balls from a set of options, and offers switches on the
 * physics world for timing it. One random generator feeds the holes, then each ball's place and
 * direction, so an extra draw early on changes all that follows. The layer matrix is Physics2D's
 * own state and stays as set here after the scene is built.
 */
#include "engine/physics/PhysicsDemo.h"

#include <cmath>
#include <random>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/internal/PhysicsWorld.h"

namespace engine {

PhysicsDemoScene BuildPhysicsDemoScene(const PhysicsDemoOptions& o) {
    PhysicsDemoScene s;
    s.width = o.columns * o.cellSize + 2 * o.sideGap;
    s.height = o.rows * o.cellSize;
    float w = s.width, h = s.height;

    // Same-layer pairs go off too, so balls ignore each other. SelectBalls needs that: it takes
    // several balls on one layer into the ball step only if the layer does not meet itself.
    for (int a = 0; a < Physics2D::kLayerCount; ++a)
        for (int b = 0; b < Physics2D::kLayerCount; ++b) Physics2D::IgnoreLayerCollision(a, b, true);
    Physics2D::IgnoreLayerCollision(o.ballLayer, o.wallLayer, false);
    Physics2D::IgnoreLayerCollision(o.ballLayer, o.blockLayer, false);

    auto wall = [&](const char* name, Vec2 size, Vec2 pos) {
        auto go = GameObject::Create(name);
        go->setLayer(o.wallLayer);
        go->transform().setPosition(pos);
        go->AddComponent<BoxCollider2D>()->setSize(size);
        s.walls.push_back(go.get());
    };
    // At the default width of 9.2 the left wall's centre is at -4.65 and its inner face at -4.55.
    // The extra unit of length closes the corners.
    wall("LeftWall", {0.2f, h + 1}, {-(w * 0.5f + 0.05f), 0});
    wall("RightWall", {0.2f, h + 1}, {w * 0.5f + 0.05f, 0});
    wall("UpWall", {w + 1, 0.2f}, {0, h * 0.5f + 0.05f});
    wall("DownWall", {w + 1, 0.2f}, {0, -(h * 0.5f + 0.1f)});

    auto root = GameObject::Create("Blocks");
    s.root = root.get();
    float half = o.cellSize * o.blockFill * 0.5f;
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    int index = 0, triangle = 0;
    for (int r = 0; r < o.filledRows && r < o.rows; ++r) {
        for (int c = 0; c < o.columns; ++c, ++index) {
            // A hole still advances index, so triangles stay tied to cells: with triangleEvery 5
            // they fall on 4, 9, 14. At chance 0 nothing is drawn.
            if (o.holeChance > 0 && unit(rng) < o.holeChance) continue;
            auto go = GameObject::Create("Block");
            go->setLayer(o.blockLayer);
            go->transform().SetParent(&root->transform(), false);
            go->transform().setLocalPosition(
                {(c - (o.columns - 1) * 0.5f) * o.cellSize, h * 0.5f - (r + 0.5f) * o.cellSize});
            if (o.triangleEvery > 0 && index % o.triangleEvery == o.triangleEvery - 1) {
                std::vector<Vec2> path{{-half, -half}, {half, -half}, {-half, half}};
                if (!o.triangles.empty()) {
                    path = o.triangles[static_cast<size_t>(triangle++) % o.triangles.size()];
                    for (Vec2& p : path) p = p * o.cellSize;
                }
                go->AddComponent<PolygonCollider2D>()->SetPath(path);
            } else
                go->AddComponent<BoxCollider2D>()->setSize({2 * half, 2 * half});
            s.blocks.push_back(go.get());
        }
    }

    // Bounciness 1 beats the blocks' default 0, and threshold 0 wins as the smaller, so even slow
    // hits reflect at full speed. ReadBody accepts a ball only with friction 0.
    auto material = std::make_shared<PhysicsMaterial2D>(0.f, 1.f, 0.f);
    std::uniform_int_distribution<int> col(0, o.columns), row(0, o.rows - 1);
    std::uniform_real_distribution<float> angle(0.f, 360.f);
    // A full board has no free row; counting one leaves the balls a strip to start in.
    int freeRows = std::max(o.rows - o.filledRows, 1);
    for (int i = 0; i < o.balls; ++i) {
        auto go = GameObject::Create("Ball");
        go->setLayer(o.ballLayer);
        float x, y;
        if (o.ballsBelowBlocks) {
            x = (unit(rng) - 0.5f) * (w - 4 * o.ballRadius);
            y = -h * 0.5f + 2 * o.ballRadius + unit(rng) * (freeRows * o.cellSize - 4 * o.ballRadius);
        } else {
            // In the gaps between the blocks: on a cell corner column, mid-row.
            x = (col(rng) - o.columns * 0.5f) * o.cellSize;
            // By default column 0 gives -4.5, pulled in to -4.44 so that the ball starts clear of
            // the wall.
            x = std::fmax(-w * 0.5f + o.ballRadius * 2, std::fmin(w * 0.5f - o.ballRadius * 2, x));
            y = h * 0.5f - (row(rng) + 0.5f) * o.cellSize;
        }
        go->transform().setPosition({x, y});
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setMass(0.01f);
        rb->setDrag(0);
        rb->setAngularDrag(0);
        auto* cc = go->AddComponent<CircleCollider2D>();
        cc->setRadius(o.ballRadius);
        cc->setSharedMaterial(material);
        float a = angle(rng) * kDeg2Rad;
        rb->setVelocity({std::cos(a) * o.ballSpeed, std::sin(a) * o.ballSpeed});
        s.balls.push_back(go.get());
    }
    return s;
}

void StepBox2DWorldOnly(float step) { physics_internal::PhysicsWorld::Get().StepBox2DOnly(step); }

// Sets a flag only; bodies change over when SelectBalls next runs.
void SetBallStepEnabled(bool on) { physics_internal::PhysicsWorld::Get().ballStepEnabled = on; }

void SetBox2DContinuousPhysics(bool on) { physics_internal::PhysicsWorld::Get().world().SetContinuousPhysics(on); }

int BallStepCount() { return physics_internal::PhysicsWorld::Get().ballStepCount(); }

}  // namespace engine

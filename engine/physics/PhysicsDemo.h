#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

// A self-contained scene of balls bouncing among blocks inside four walls, for the headless
// demo and the physics benchmark. The board is centred on the origin.
struct PhysicsDemoOptions {
    int columns = 9;
    int rows = 11;
    float cellSize = 1.f;
    float sideGap = 0.1f;
    int filledRows = 11;     // rows of blocks from the top
    float blockFill = 0.7f;  // block edge / cell edge
    int triangleEvery = 5;   // every n-th block is a triangle (0: none)
    // The triangles' corners in cell units, taken in turn; empty: a right triangle at the
    // lower left.
    std::vector<std::vector<Vec2>> triangles;
    float holeChance = 0;  // share of the filled cells left empty
    // Balls start in the rows below the filled ones, anywhere across the board; otherwise in
    // the gaps between the blocks.
    bool ballsBelowBlocks = false;
    int balls = 300;
    float ballRadius = 0.08f;
    float ballSpeed = 10.f;  // units per second
    uint32_t seed = 1;
    int wallLayer = 8;
    int blockLayer = 11;
    int ballLayer = 12;
};

struct PhysicsDemoScene {
    GameObject* root = nullptr;  // parent of the blocks
    std::vector<GameObject*> walls;
    std::vector<GameObject*> blocks;
    std::vector<GameObject*> balls;
    float width = 0, height = 0;  // of the board
};

// Builds the scene and sets the layer matrix so that balls meet walls and blocks only.
PhysicsDemoScene BuildPhysicsDemoScene(const PhysicsDemoOptions& options = {});

// The Box2D world step alone, without the layer's syncing and calls: the baseline the
// benchmark compares Physics2D::Simulate with. Contact bookkeeping stays consistent. Balls in
// the ball step do not move in it (turn the ball step off first).
void StepBox2DWorldOnly(float step);

// Off: balls step in Box2D like any other body (the baseline of the ball step's benchmark).
void SetBallStepEnabled(bool on);
// Off: Box2D steps purely discretely, with no time of impact against static and kinematic
// bodies either. Physics2D::ResetSettings turns it back on.
void SetBox2DContinuousPhysics(bool on);
// Bodies that took the ball step in the last step.
int BallStepCount();

}  // namespace engine

// Cost of a physics step on a full 9 x 11 board of blocks with balls at the game's ball speed:
// the ball step against Box2D's continuous stepping of the same scene, then the layer's own
// cost over Box2D's step alone (balls in Box2D).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDemo.h"
#include "engine/physics/Rigidbody2D.h"
#include "framework/ui_data/VSheetDataCsv.h"

using namespace engine;

namespace {

// Stands in for the contact relays play puts on balls and blocks.
struct ContactCounter : Behaviour {
    ENGINE_TYPE(ContactCounter, Behaviour)
  public:
    int enters = 0;
    void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
};

// A launched ball flies at twice the ball table's `speed` (the launch force over one 0.02 s step).
float GameBallSpeed() {
    std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/assets/tables/BallSheetData.csv");
    std::stringstream text;
    text << in.rdbuf();
    framework::VCsvTable table;
    std::string error;
    if (!framework::VCsvTable::Parse(text.str(), table, &error) || table.records.empty()) {
        std::fprintf(stderr, "BallSheetData.csv unreadable: %s\n", error.c_str());
        std::exit(1);
    }
    for (size_t i = 0; i < table.header.size(); ++i)
        if (table.header[i] == "speed") return 2.f * std::stof(table.records.front().at(i));
    std::fprintf(stderr, "BallSheetData.csv has no speed column\n");
    std::exit(1);
}

const float kSpeed = GameBallSpeed();

PhysicsDemoScene MakeScene(int balls, bool ballStep, bool continuous = false) {
    World::Reset();
    Physics2D::ResetSettings();
    Physics2D::setGravity({0, 0});
    SetBallStepEnabled(ballStep);
    PhysicsDemoOptions o;
    o.balls = balls;
    o.ballSpeed = kSpeed;
    o.filledRows = o.rows;
    PhysicsDemoScene s = BuildPhysicsDemoScene(o);
    for (GameObject* b : s.balls) {
        b->AddComponent<ContactCounter>();
        if (continuous)
            b->GetComponent<Rigidbody2D>()->setCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    }
    for (GameObject* b : s.blocks) b->AddComponent<ContactCounter>();
    for (int i = 0; i < 10; ++i) Physics2D::Simulate(0.02f);  // settle into steady bouncing
    return s;
}

int Enters(const PhysicsDemoScene& s) {
    int n = 0;
    for (GameObject* b : s.balls) n += b->GetComponent<ContactCounter>()->enters;
    return n;
}

struct Figure {
    double msPerStep;
    double hitsPerStep;
    int lost;  // balls inside a block or outside the walls at the end
};

Figure Measure(int balls, bool ballStep, int steps) {
    PhysicsDemoScene s = MakeScene(balls, ballStep, !ballStep);
    int before = Enters(s);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) Physics2D::Simulate(0.02f);
    auto t1 = std::chrono::steady_clock::now();
    Figure f{std::chrono::duration<double, std::milli>(t1 - t0).count() / steps,
             double(Enters(s) - before) / steps, 0};
    if (ballStep && BallStepCount() != balls)
        std::printf("only %d of %d balls took the ball step\n", BallStepCount(), balls);
    // Nothing may end up inside a block or outside the walls.
    for (GameObject* b : s.balls) {
        Vec2 p = b->transform().position().xy();
        if (std::fabs(p.x) > s.width * 0.5f || std::fabs(p.y) > s.height * 0.5f + 0.1f) ++f.lost;
        for (GameObject* block : s.blocks)
            if (Physics2D::OverlapPoint(p, 1 << block->layer()) == block->GetComponent<Collider2D>())
                ++f.lost;
    }
    World::Reset();
    return f;
}

void Report() {
    std::printf("ball speed %.1f units/s (twice the ball table's speed), step 0.02 s, one core\n", kSpeed);
    std::printf("%6s %14s %10s %6s\n", "balls", "ball step ms", "hits/step", "lost");
    Figure full{};
    for (int n : {50, 100, 200, 300, 400, 500}) {
        Figure f = Measure(n, true, 1000);
        std::printf("%6d %14.4f %10.1f %6d\n", n, f.msPerStep, f.hitsPerStep, f.lost);
        if (n == 500) full = f;
    }
    Figure box2d = Measure(500, false, 10);
    std::printf("box2d continuous, 500 balls: %.2f ms per step, %.1f hits/step, %d lost\n", box2d.msPerStep,
                box2d.hitsPerStep, box2d.lost);
    std::printf("ball step, 500 balls: %.4f ms per step\n", full.msPerStep);
    std::printf("ratio %.0f (box2d continuous / ball step)\n", box2d.msPerStep / full.msPerStep);
    std::fflush(stdout);
}

void BM_BallStep(benchmark::State& state) {
    PhysicsDemoScene s = MakeScene(static_cast<int>(state.range(0)), true);
    int before = Enters(s);
    for (auto _ : state) Physics2D::Simulate(0.02f);
    state.counters["ball_contacts_per_step"] =
        benchmark::Counter(double(Enters(s) - before) / double(state.iterations()));
    World::Reset();
}

// Balls in Box2D (discrete): the layer's step against the Box2D step alone.
void BM_Box2DLayerStep(benchmark::State& state) {
    MakeScene(500, false);
    for (auto _ : state) Physics2D::Simulate(0.02f);
    World::Reset();
}

void BM_Box2DStepOnly(benchmark::State& state) {
    MakeScene(500, false);
    for (auto _ : state) StepBox2DWorldOnly(0.02f);
    World::Reset();
}

}  // namespace

BENCHMARK(BM_BallStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2DLayerStep)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_Box2DStepOnly)->Unit(benchmark::kMicrosecond)->Iterations(20);

int main(int argc, char** argv) {
    Report();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetBallStepEnabled(true);
    return 0;
}

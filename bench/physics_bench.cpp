// Cost of a physics step through the engine's layer against the Box2D step alone, on the same
// bodies: 500 balls among a full 9 x 11 board of blocks.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDemo.h"

using namespace engine;

namespace {

// Stands in for the contact relays play puts on balls and blocks.
struct ContactCounter : Behaviour {
    ENGINE_TYPE(ContactCounter, Behaviour)
  public:
    int enters = 0;
    void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
};

PhysicsDemoScene MakeScene() {
    World::Reset();
    Physics2D::ResetSettings();
    Physics2D::setGravity({0, 0});
    PhysicsDemoOptions o;
    o.balls = 500;
    o.filledRows = o.rows;
    PhysicsDemoScene s = BuildPhysicsDemoScene(o);
    for (GameObject* b : s.balls) b->AddComponent<ContactCounter>();
    for (GameObject* b : s.blocks) b->AddComponent<ContactCounter>();
    for (int i = 0; i < 50; ++i) Physics2D::Simulate(0.02f);  // settle into steady bouncing
    return s;
}

int Enters(const PhysicsDemoScene& s) {
    int n = 0;
    for (GameObject* b : s.balls) n += b->GetComponent<ContactCounter>()->enters;
    return n;
}

void BM_LayerStep(benchmark::State& state) {
    PhysicsDemoScene s = MakeScene();
    int before = Enters(s);
    for (auto _ : state) Physics2D::Simulate(0.02f);
    state.counters["ball_contacts_per_step"] =
        benchmark::Counter(double(Enters(s) - before) / double(state.iterations()));
    World::Reset();
}

void BM_Box2DStepOnly(benchmark::State& state) {
    MakeScene();
    for (auto _ : state) StepBox2DWorldOnly(0.02f);
    World::Reset();
}

// Both kinds of step alternate on one scene, so both see the same contact load.
void BM_LayerOverheadInterleaved(benchmark::State& state) {
    MakeScene();
    using clock = std::chrono::steady_clock;
    double layer = 0, raw = 0;
    int64_t pairs = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        Physics2D::Simulate(0.02f);
        auto t1 = clock::now();
        StepBox2DWorldOnly(0.02f);
        auto t2 = clock::now();
        layer += std::chrono::duration<double, std::micro>(t1 - t0).count();
        raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++pairs;
    }
    state.counters["layer_us"] = layer / double(pairs);
    state.counters["box2d_us"] = raw / double(pairs);
    state.counters["overhead_pct"] = raw > 0 ? (layer / raw - 1) * 100 : 0;
    World::Reset();
}

}  // namespace

BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2DStepOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerOverheadInterleaved)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

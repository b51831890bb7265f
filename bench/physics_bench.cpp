// Cost of a physics step in the game's own geometry (ball, block, triangle and wall sizes from
// the packaged templates and tables) at 50 to 2000 balls: the ball step against Box2D with its
// balls as bullets (continuous), against Box2D's default (time of impact against static bodies
// only) and against Box2D purely discrete, each of the last two with the fewest sub-steps that
// loses no ball, all timed over the same steps in interleaved rounds; then the layer's own cost
// over Box2D's step alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDemo.h"
#include "engine/physics/Rigidbody2D.h"
#include "framework/ui_data/VSheetDataCsv.h"

using namespace engine;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "physics_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string ReadAsset(const std::string& path) {
    std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/assets/" + path);
    if (!in) Fail(path + " unreadable");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first record's `field` of a table.
std::string TableField(const std::string& table, const std::string& field) {
    framework::VCsvTable t;
    std::string error;
    if (!framework::VCsvTable::Parse(ReadAsset("tables/" + table), t, &error) || t.records.empty())
        Fail(table + ": " + error);
    for (size_t i = 0; i < t.header.size(); ++i)
        if (t.header[i] == field) return t.records.front().at(i);
    Fail(table + " has no " + field + " column");
}

// The first component of `type` in a template's tree.
const nlohmann::json* FindComponent(const nlohmann::json& node, const std::string& type) {
    if (auto it = node.find("components"); it != node.end())
        for (const auto& c : *it)
            if (c.value("type", "") == type) return &c;
    if (auto it = node.find("children"); it != node.end())
        for (const auto& child : *it)
            if (const nlohmann::json* c = FindComponent(child, type)) return c;
    return nullptr;
}

const nlohmann::json& TemplateComponent(const std::string& path, const std::string& type) {
    static std::vector<std::unique_ptr<nlohmann::json>> kept;
    kept.push_back(std::make_unique<nlohmann::json>(nlohmann::json::parse(ReadAsset(path))));
    const nlohmann::json* c = FindComponent((*kept.back())["root"], type);
    if (!c) Fail(path + " has no " + type);
    return *c;
}

// The play board as the game builds it.
PhysicsDemoOptions GameGeometry() {
    PhysicsDemoOptions o;
    o.columns = std::stoi(TableField("SceneSheetData.csv", "maxContentColumn"));
    o.rows = std::stoi(TableField("SceneSheetData.csv", "maxContentRow"));
    o.cellSize = std::stof(TableField("SceneSheetData.csv", "blockSize"));  // "1,1": the width
    o.sideGap = std::stof(TableField("SceneSheetData.csv", "sideGap"));
    o.ballRadius = TemplateComponent("vmodels/balls/ball_white.json", "CircleCollider2D")["radius"].get<float>();
    // A launched ball flies at twice the ball table's `speed` (the launch force over one 0.02 s step).
    o.ballSpeed = 2.f * std::stof(TableField("BallSheetData.csv", "speed"));
    o.blockFill =
        TemplateComponent("vmodels/blocks/square_block.json", "BoxCollider2D")["size"][0].get<float>() / o.cellSize;
    for (const char* kind : {"bl", "br", "tl", "tr"}) {
        std::vector<Vec2> path;
        for (const auto& p : TemplateComponent(std::string("vmodels/blocks/triangle_") + kind + ".json",
                                               "PolygonCollider2D")["points"])
            path.push_back({p[0].get<float>() / o.cellSize, p[1].get<float>() / o.cellSize});
        o.triangles.push_back(path);
    }
    // A board in mid-level: the upper rows filled with gaps, the balls flying in below them.
    o.filledRows = o.rows - 4;
    o.holeChance = 0.3f;
    o.triangleEvery = 4;
    o.ballsBelowBlocks = true;
    return o;
}

const PhysicsDemoOptions kGame = GameGeometry();

enum class Mode { BallStep, Box2DContinuous, Box2DDefault, Box2DDiscrete };

// Stands in for the contact relays play puts on balls and blocks.
struct ContactCounter : Behaviour {
    ENGINE_TYPE(ContactCounter, Behaviour)
  public:
    int enters = 0;
    void OnCollisionEnter2D(const Collision2D&) override { ++enters; }
};

PhysicsDemoScene MakeScene(int balls, Mode mode) {
    World::Reset();
    Physics2D::ResetSettings();
    Physics2D::setGravity({0, 0});
    SetBallStepEnabled(mode == Mode::BallStep);
    SetBox2DContinuousPhysics(mode != Mode::Box2DDiscrete);
    PhysicsDemoOptions o = kGame;
    o.balls = balls;
    PhysicsDemoScene s = BuildPhysicsDemoScene(o);
    for (GameObject* b : s.balls) {
        b->AddComponent<ContactCounter>();
        if (mode == Mode::Box2DContinuous)
            b->GetComponent<Rigidbody2D>()->setCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    }
    for (GameObject* b : s.blocks) b->AddComponent<ContactCounter>();
    return s;
}

struct Lost {
    int left = 0, right = 0, top = 0, bottom = 0, inBlock = 0;
    int total() const { return left + right + top + bottom + inBlock; }
};

Lost CountLost(const PhysicsDemoScene& s) {
    Lost l;
    const int blockMask = 1 << kGame.blockLayer;
    for (GameObject* b : s.balls) {
        Vec2 p = b->transform().position().xy();
        if (p.x < -s.width * 0.5f) ++l.left;
        else if (p.x > s.width * 0.5f) ++l.right;
        else if (p.y > s.height * 0.5f) ++l.top;
        else if (p.y < -s.height * 0.5f - 0.1f) ++l.bottom;
        else if (Physics2D::OverlapPoint(p, blockMask)) ++l.inBlock;
    }
    return l;
}

void Step(int substeps) {
    for (int i = 0; i < substeps; ++i) Physics2D::Simulate(0.02f / static_cast<float>(substeps));
}

// Steps played before the timed ones: the balls settle into steady bouncing.
constexpr int kSettleSteps = 10;
// A window shorter than this is played again from a fresh scene and the times averaged.
constexpr double kMinWindowSeconds = 0.02;

// Milliseconds per step over steps kSettleSteps .. kSettleSteps + steps of a fresh scene: the
// same steps, from the same start, for every setting.
double TimeWindow(int balls, Mode mode, int substeps, int steps) {
    double seconds = 0;
    int windows = 0;
    do {
        MakeScene(balls, mode);
        for (int i = 0; i < kSettleSteps; ++i) Step(substeps);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i) Step(substeps);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++windows;
        if (mode == Mode::BallStep && BallStepCount() != balls)
            std::printf("only %d of %d balls took the ball step\n", BallStepCount(), balls);
        World::Reset();
    } while (seconds < kMinWindowSeconds);
    return seconds * 1000 / (windows * steps);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Plays `steps` steps only to count the losses.
Lost LostAfter(int balls, Mode mode, int substeps, int steps) {
    PhysicsDemoScene s = MakeScene(balls, mode);
    for (int i = 0; i < steps; ++i) Step(substeps);
    Lost l = CountLost(s);
    World::Reset();
    return l;
}

std::string LostText(const Lost& l) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d/%d/%d", l.left, l.right, l.top, l.bottom, l.inBlock);
    return text;
}

// 5 s of play: every ball meets walls, blocks and triangles dozens of times.
constexpr int kCheckSteps = 250;
constexpr int kSearchBalls = 500;
constexpr int kRounds = 5;
constexpr int kWindowSteps = 20;

// The fewest sub-steps (1, 2, 4, ...) with which `mode` loses none of kSearchBalls balls.
int FewestSubsteps(Mode mode) {
    int sub = 1;
    while (sub < 64 && LostAfter(kSearchBalls, mode, sub, kCheckSteps).total() > 0) sub *= 2;
    return sub;
}

bool Report() {
    std::printf("game geometry: %d x %d cells of %.2f, side gap %.2f, blocks %.2f, ball radius %.3f, "
                "speed %.1f units/s, step 0.02 s, one core\n",
                kGame.columns, kGame.rows, kGame.cellSize, kGame.sideGap, kGame.blockFill * kGame.cellSize,
                kGame.ballRadius, kGame.ballSpeed);
    std::printf("board: top %d rows filled, %.0f%% of their cells empty, every %d-th block a triangle; "
                "lost = left/right/top/bottom/inside a block after %d steps\n",
                kGame.filledRows, kGame.holeChance * 100, kGame.triangleEvery, kCheckSteps);
    const int subDefault = FewestSubsteps(Mode::Box2DDefault), subDiscrete = FewestSubsteps(Mode::Box2DDiscrete);
    std::printf("fewest loss-free sub-steps at %d balls: Box2D default %d, Box2D discrete %d\n", kSearchBalls,
                subDefault, subDiscrete);
    std::printf(
        "times: median of %d rounds; each round times the same %d steps (after %d settling ones) of a "
        "fresh scene in every setting in turn, the order reversed every other round\n",
        kRounds, kWindowSteps, kSettleSteps);
    std::printf("%6s | %8s %17s %10s | %8s %10s | %8s %10s | %8s %10s | %7s %7s\n", "balls", "ball ms",
                "rounds min-max", "lost", "cont ms", "lost", "dflt ms", "lost", "disc ms", "lost", "cont/bs",
                "best/bs");
    bool ok = true;
    const Mode modes[] = {Mode::BallStep, Mode::Box2DContinuous, Mode::Box2DDefault, Mode::Box2DDiscrete};
    const int substeps[] = {1, 1, subDefault, subDiscrete};
    for (int n : {50, 100, 200, 500, 1000, 2000}) {
        // Box2D takes a tenth of a second a step at the largest sizes.
        const int steps = n <= 500 ? kWindowSteps : n <= 1000 ? kWindowSteps / 2 : kWindowSteps / 4;
        // Interleaved, so that a machine slowing down or speeding up meets every setting alike.
        std::vector<double> rounds[4];
        for (int r = 0; r < kRounds; ++r)
            for (int k = 0; k < 4; ++k) {
                int m = r % 2 ? 3 - k : k;
                rounds[m].push_back(TimeWindow(n, modes[m], substeps[m], steps));
            }
        double ms[4];
        Lost lost[4];
        for (int m = 0; m < 4; ++m) {
            ms[m] = Median(rounds[m]);
            lost[m] = LostAfter(n, modes[m], substeps[m], kCheckSteps);
        }
        // The cheapest Box2D setting that lost nothing here.
        double best = 1e300;
        for (int m = 1; m < 4; ++m)
            if (lost[m].total() == 0) best = std::min(best, ms[m]);
        const auto [lo, hi] = std::minmax_element(rounds[0].begin(), rounds[0].end());
        char range[32];
        std::snprintf(range, sizeof range, "%.4f-%.4f", *lo, *hi);
        std::printf("%6d | %8.4f %17s %10s | %8.3f %10s | %8.3f %10s | %8.3f %10s | %7.1f %7.1f\n", n, ms[0],
                    range, LostText(lost[0]).c_str(), ms[1], LostText(lost[1]).c_str(), ms[2],
                    LostText(lost[2]).c_str(), ms[3], LostText(lost[3]).c_str(), ms[1] / ms[0], best / ms[0]);
        std::fflush(stdout);
        ok = ok && lost[0].total() == 0;
        if (n == 500) {
            bool fast = ms[0] <= 0.35, ahead = best / ms[0] >= 25;
            std::printf(
                "verdict 500 balls: %.4f ms per step (goal <= 0.35: %s), %.1fx the cheapest loss-free "
                "Box2D setting (goal >= 25: %s), %d lost (goal 0: %s)\n",
                ms[0], fast ? "met" : "MISSED", best / ms[0], ahead ? "met" : "MISSED", lost[0].total(),
                lost[0].total() == 0 ? "met" : "MISSED");
            ok = ok && fast && ahead;
        }
    }
    std::printf("verdict: %s\n", ok ? "all goals met" : "a goal missed");
    std::fflush(stdout);
    return ok;
}

void BM_BallStep(benchmark::State& state) {
    MakeScene(static_cast<int>(state.range(0)), Mode::BallStep);
    for (auto _ : state) Physics2D::Simulate(0.02f);
    World::Reset();
}

// Balls in Box2D (discrete): the layer's step against the Box2D step alone.
void BM_Box2DLayerStep(benchmark::State& state) {
    MakeScene(500, Mode::Box2DDefault);
    for (auto _ : state) Physics2D::Simulate(0.02f);
    World::Reset();
}

void BM_Box2DStepOnly(benchmark::State& state) {
    MakeScene(500, Mode::Box2DDefault);
    for (auto _ : state) StepBox2DWorldOnly(0.02f);
    World::Reset();
}

}  // namespace

BENCHMARK(BM_BallStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2DLayerStep)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_Box2DStepOnly)->Unit(benchmark::kMicrosecond)->Iterations(20);

// --no-report: the Google Benchmark rows alone (profiling one of them).
int main(int argc, char** argv) {
    bool report = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-report") report = false;
    bool ok = !report || Report();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetBallStepEnabled(true);
    return ok ? 0 : 1;
}

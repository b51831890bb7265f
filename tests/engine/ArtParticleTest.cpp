// The particle emitter of the effect templates: curves, the emission timeline, clocks, template
// fields and drawing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"

using namespace engine;
using nlohmann::json;

namespace {

// Drives particle emitters by hand and checks their counts, states and pixels. Emitters are built
// through a prefab made from JSON, so the template parsing is covered along the way. Most time
// passes through explicit Simulate steps; the clock test calls Update instead, which takes its
// step from the shared Time. World, Time and Random are shared state, so the fixture sets up clock
// and seed before a test and clears World and clock after it.
class ArtParticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        Random::Seed(3);
    }
    void TearDown() override {
        World::Reset();
        // The clock outlives the test, and one test stops it with a time scale of 0.
        Time::Reset();
    }
    // An emitter made from template fields, as an effect template makes it.
    ParticleEmitter* Make(json fields) {
        // fields is a copy, so the caller can change its own and build another emitter from it.
        fields["type"] = "ParticleEmitter";
        std::string error;
        auto prefab = Prefab::FromJson({{"name", "test"}, {"components", {fields}}}, &error);
        EXPECT_TRUE(prefab) << error;
        auto go = prefab ? prefab->Instantiate() : nullptr;
        // The World keeps the object, so the raw pointer stays good after the local handle is
        // gone. If the component is refused the prefab still loads, but its object has no emitter
        // and the result is null.
        return go ? go->GetComponent<ParticleEmitter>() : nullptr;
    }
};

TEST_F(ArtParticleTest, CurvesAndGradientsInterpolateBetweenKeys) {
    FloatCurve curve{{{0.f, 1.f}, {0.5f, 3.f}, {1.f, 0.f}}};
    struct Case {
        float t, value;
    } cases[] = {{-1, 1}, {0, 1}, {0.25f, 2}, {0.5f, 3}, {0.75f, 1.5f}, {1, 0}, {2, 0}};
    // At 0.25 the value is halfway from 1 to 3, so 2; at 0.75 it is halfway from 3 to 0, so 1.5.
    // Times before the first key or after the last hold that key's value.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.value) << c.t;
    // A curve without keys gives 1, so as a factor it changes nothing.
    EXPECT_FLOAT_EQ(FloatCurve{}.Evaluate(0.3f), 1.f);

    ColorGradient g{{{0.f, Color{1, 0, 0, 1}}, {1.f, Color{0, 0, 1, 0}}}};
    // Alpha is blended like the other channels, here from 1 to 0.
    EXPECT_EQ(g.Evaluate(0.5f), (Color{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_EQ(ColorGradient{}.Evaluate(0.5f), Color{});
}

TEST_F(ArtParticleTest, EmissionFollowsBurstsRateLoopAndLifetime) {
    // The steps are fed to Simulate in order, and the last two values are expected after the final
    // one.
    struct Case {
        const char* name;
        json fields;
        std::vector<float> steps;
        int particles;
        bool emitting;
    } cases[] = {
        {"burst at the start",
         {{"bursts", {{{"time", 0}, {"count", 5}}}}, {"lifetime", 10}},
         {0.01f},
         5,
         true},
        {"second burst not yet",
         {{"bursts", {{{"time", 0}, {"count", 2}}, {{"time", 0.5}, {"count", 3}}}}, {"lifetime", 10}},
         {0.4f},
         2,
         true},
        {"second burst due",
         {{"bursts", {{{"time", 0}, {"count", 2}}, {{"time", 0.5}, {"count", 3}}}}, {"lifetime", 10}},
         {0.4f, 0.2f},
         5,
         true},
        {"rate over one cycle",
         {{"rate", 10}, {"duration", 1}, {"lifetime", 10}},
         std::vector<float>(10, 0.1f),
         10,
         false},
        {"looping bursts",
         {{"loop", true}, {"duration", 0.5}, {"bursts", {{{"count", 3}}}}, {"lifetime", 10}},
         std::vector<float>(12, 0.1f),
         9,
         true},
        {"cap on particles",
         {{"maxParticles", 4}, {"bursts", {{{"count", 10}}}}, {"lifetime", 10}},
         {0.01f},
         4,
         true},
        {"particles die",
         {{"duration", 0.1}, {"bursts", {{{"count", 5}}}}, {"lifetime", 0.2}},
         {0.05f, 0.1f, 0.2f},
         0,
         false},
    };
    // With looping, 12 steps of 0.1 reach 1.2, so cycles of 0.5 start at 0, 0.5 and 1.0 and give 3
    // * 3 = 9 particles. A rate of 10 over one cycle of 1 gives 10 and then stops. In the last
    // case the burst lives 0.2 and the steps add up to 0.35, so nothing is left.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEmitter* e = Make(c.fields);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->isEmitting());  // plays on awake
        for (float dt : c.steps) e->Simulate(dt);
        EXPECT_EQ(e->particleCount(), c.particles);
        EXPECT_EQ(e->isEmitting(), c.emitting);
        // An emitter counts as alive while it still emits or still has particles, so a finished
        // one can stay alive until its last particle dies.
        EXPECT_EQ(e->isAlive(), c.emitting || c.particles > 0);
    }
}

TEST_F(ArtParticleTest, UnscaledEmittersRunWhileTheGameClockStands) {
    json fields = {{"rate", 100}, {"lifetime", 5}};
    ParticleEmitter* scaled = Make(fields);
    fields["unscaledTime"] = true;
    ParticleEmitter* unscaled = Make(fields);
    ASSERT_TRUE(scaled && unscaled);
    // Set before the frame begins, so that this frame's scaled time is already 0.
    Time::setTimeScale(0);
    Time::BeginFrame(0.1f);
    scaled->Update();
    unscaled->Update();
    EXPECT_EQ(scaled->particleCount(), 0);
    // 100 particles per second over the unscaled 0.1 seconds make 10, while the scaled emitter saw
    // no time pass.
    EXPECT_EQ(unscaled->particleCount(), 10);
}

// A pooled effect is hidden after use and shown again for the next one.
TEST_F(ArtParticleTest, HiddenEffectDropsItsParticlesAndReplaysWhenShown) {
    ParticleEmitter* e = Make({{"duration", 0.1}, {"bursts", {{{"count", 6}}}}, {"lifetime", 5}});
    ASSERT_TRUE(e);
    // One step runs past the whole duration of 0.1, yet the burst at its start must not be lost.
    // The particles live 5 and outlast the emission.
    e->Simulate(0.2f);
    EXPECT_EQ(e->particleCount(), 6);
    EXPECT_FALSE(e->isEmitting());
    e->gameObject()->SetActive(false);
    // Hiding drops the particles at once, so a reused effect does not show leftovers from its last
    // use.
    EXPECT_EQ(e->particleCount(), 0);
    e->gameObject()->SetActive(true);
    EXPECT_TRUE(e->isEmitting());
    e->Simulate(0.01f);
    // Again 6 and not 12: the timeline starts over at its burst with no old particles.
    EXPECT_EQ(e->particleCount(), 6);

    ParticleEmitter* manual = Make({{"playOnAwake", false}, {"bursts", {{{"count", 2}}}}});
    ASSERT_TRUE(manual);
    manual->Simulate(0.1f);
    // Without playOnAwake time passes with no effect, and the burst is not used up before Play.
    EXPECT_EQ(manual->particleCount(), 0);
    manual->Play();
    manual->Simulate(0.01f);
    EXPECT_EQ(manual->particleCount(), 2);
    manual->Stop(true);
    // Stop(true) must remove the particles as well as end emission, since either one would keep
    // the emitter alive.
    EXPECT_FALSE(manual->isAlive());
}

TEST_F(ArtParticleTest, TemplateFieldsAreReadOrTheComponentIsRefused) {
    ParticleEmitter* e = Make({{"duration", 0.6},
                               {"rate", 5},
                               {"lifetime", {0.3, 0.6}},
                               {"speed", 4},
                               {"angle", 45},
                               {"spread", 30},
                               {"shape", {2, 0.5}},
                               {"gravity", 9},
                               {"drag", 1},
                               {"alignToVelocity", true},
                               {"sortingOrder", 7},
                               {"size", {{0, 0.5}, {1, 0}}},
                               {"color", {1, 0, 0, 1}},
                               {"tint", {0, 1, 0}}});
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->duration, 0.6f);
    EXPECT_FLOAT_EQ(e->lifetime.min, 0.3f);
    EXPECT_FLOAT_EQ(e->lifetime.max, 0.6f);
    // A single number is accepted where a range is expected, as the two-number lifetime above
    // shows for the other form.
    EXPECT_FLOAT_EQ(e->speed.min, 4.f);
    EXPECT_EQ(e->shape, (Vec2{2, 0.5f}));
    EXPECT_TRUE(e->alignToVelocity);
    EXPECT_EQ(e->sortingOrder, 7);
    // Halfway between the keys 0.5 and 0.
    EXPECT_FLOAT_EQ(e->size.Evaluate(0.5f), 0.25f);
    // Four plain numbers instead of a list of keys mean one colour for the whole life.
    EXPECT_EQ(e->color.Evaluate(0.7f), (Color{1, 0, 0, 1}));
    // Three numbers are enough for a colour, and alpha then is 1.
    EXPECT_EQ(e->tint, (Color{0, 1, 0, 1}));

    // Each entry breaks one rule: a wrong type, a negative number, a burst without a count, a list
    // of the wrong length or curve keys out of time order.
    const json bad[] = {
        {{"duration", "long"}},
        {{"rate", -1}},
        {{"loop", 1}},
        {{"bursts", {{{"time", 0}}}}},
        {{"lifetime", {1, 2, 3}}},
        {{"size", {{1, 0.5}, {0, 1}}}},
        {{"color", {{0, {1, 1}}}}},
        {{"shape", {1}}},
        {{"maxParticles", -3}},
    };
    for (const auto& fields : bad) {
        // Made anew for each entry and before the emitter, so a warning from an earlier entry
        // cannot satisfy this one. The name "test" in the message comes from Make.
        LogCapture log;
        EXPECT_EQ(Make(fields), nullptr) << fields.dump();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "particle emitter of \"test\"")) << fields.dump();
    }
}

TEST_F(ArtParticleTest, ParticlesDrawSizedAndColouredByTheirLife) {
    DisplayConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(Display::Open(cfg));
    auto cam = GameObject::Create("Camera");
    cam->transform().setPosition({0, 0, -10});
    Camera* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 4.8f;  // 100 pixels per unit on the 540 x 960 design screen
    camera->backgroundColor = Color::FromRgba8(20, 20, 20);

    // A white texture leaves the colour to the particle. Ten pixels wide but drawn 100 wide, it
    // also shows that size is in world units.
    std::vector<uint8_t> white(10 * 10 * 4, 255);
    ParticleEmitter* e = Make({{"bursts", {{{"count", 1}}}},
                               {"speed", 0},
                               {"lifetime", 10},
                               {"size", 1},
                               {"color", {1, 1, 0, 1}},
                               {"tint", {1, 0.5, 1, 1}}});
    ASSERT_TRUE(e);
    e->sprite = Sprite::Create(Texture::FromPixels(10, 10, std::move(white)));
    // Enough to release the burst. With speed 0 the particle stays at the origin.
    e->Simulate(0.01f);
    Display::RenderFrame();
    // The process id keeps test processes running side by side from overwriting each other's file.
    std::string path =
        (std::filesystem::temp_directory_path() / ("particles-" + std::to_string(::getpid()) + ".png"))
            .string();
    ASSERT_TRUE(Display::SaveScreenshot(path));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(LoadPngPixels(path, w, h, px));
    std::filesystem::remove(path);
    auto at = [&](int x, int y) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // One world unit square at the origin: screen (220..320, 430..530).
    EXPECT_EQ(at(270, 480), (std::vector<int>{255, 128, 0}));
    EXPECT_EQ(at(225, 435), (std::vector<int>{255, 128, 0}));
    // Ten pixels past the square's edge at 530, so the background must show.
    EXPECT_EQ(at(270, 540), (std::vector<int>{20, 20, 20}));
    // This test opened the display itself, so it closes it too, after the objects drawn on it are
    // gone.
    World::Reset();
    Display::Close();
}

}  // namespace

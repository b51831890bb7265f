#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"

using namespace engine;

namespace {

struct Counter : Behaviour {
    ENGINE_TYPE(Counter, Behaviour)
public:
    int fixed = 0, updates = 0, downs = 0, backs = 0, focusLost = 0;
    void FixedUpdate() override { ++fixed; }
    void Update() override {
        ++updates;
        downs += Input::GetMouseButtonDown(0) ? 1 : 0;
        backs += Input::GetKeyDown(KeyCode::Escape) ? 1 : 0;
    }
    void OnApplicationFocus(bool f) override { focusLost += f ? 0 : 1; }
};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Input::Reset();
        Application::ClearQuitRequest();
        counter = GameObject::Create("c")->AddComponent<Counter>();
    }
    void TearDown() override {
        World::Reset();
        Time::Reset();
        Application::ClearQuitRequest();
    }
    Counter* counter = nullptr;
};

}  // namespace

TEST_F(LoopTest, FixedStepsFollowScaledTimeAndAreCapped) {
    struct Case {
        float scale;
        int frames;
        int expectedSteps;
    };
    // 0.1 s per frame is five 0.02 s steps at scale 1.
    for (Case c : {Case{1, 10, 50}, Case{2, 10, 80}, Case{0, 10, 0}, Case{0.5f, 10, 25}}) {
        Loop loop;
        counter->fixed = 0;
        Time::setTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i) loop.RunFrame(0.1f);
        EXPECT_EQ(counter->fixed, c.expectedSteps) << "scale " << c.scale;
    }
}

TEST_F(LoopTest, ScriptFeedsPointerKeysFocusAndQuitOnTheirFrames) {
    InputScript script;
    std::string err;
    ASSERT_TRUE(script.Parse("# comment\n2 down 10 20\n3 up 10 20\n3 key escape down\n4 key escape up\n"
                             "5 focus 0\n6 quit\n",
                             err))
        << err;
    Loop loop;
    loop.script = &script;
    LoopOptions opt;
    opt.headless = true;
    opt.maxFrames = 100;
    EXPECT_EQ(loop.Run(opt), 0);
    EXPECT_EQ(Time::frameCount(), 6);
    EXPECT_EQ(counter->downs, 1);
    EXPECT_EQ(counter->backs, 1);
    EXPECT_EQ(counter->focusLost, 1);
}

TEST(InputScriptTest, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    for (Case c : {Case{"x down 1 2", "line 1"}, Case{"1 down 1", "line 1"}, Case{"1 move 1 2\n2 key space down", "line 2"},
                   Case{"1 focus 2", "line 1"}, Case{"1 up 1 2 3", "line 1"}}) {
        InputScript s;
        std::string err;
        EXPECT_FALSE(s.Parse(c.text, err)) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    }
}

TEST(WallClockTest, FixedStartAdvancesWithUnscaledTime) {
    Time::Reset();
    WallClock::TimePoint start;
    ASSERT_TRUE(WallClock::ParseLocal("2026-12-31 23:59:58", start));
    WallClock::SetStart(start);
    Time::setTimeScale(0);  // scaled time frozen; the wall clock is not
    Time::BeginFrame(3.0f);
    EXPECT_EQ(WallClock::FormatLocal(WallClock::Now()), "2027-01-01 00:00:01");
    WallClock::TimePoint bad;
    EXPECT_FALSE(WallClock::ParseLocal("2026-13-01 00:00:00", bad));
    EXPECT_FALSE(WallClock::ParseLocal("2026-12-01", bad));
    WallClock::UseSystemClock();
    Time::Reset();
}

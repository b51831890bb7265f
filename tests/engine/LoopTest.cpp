/*
 * Drives the frame loop and checks what behaviours see of time and input. Input enters from a
 * parsed script or from the loop's callbacks, reaches objects through Input and
 * OnApplicationFocus, and is counted or written down there for comparison. One test records input
 * fed by the callbacks, replays the file as a script and expects the same trace. Time, Input, the
 * quit request and the world are shared by the whole process, so the fixture resets them around
 * its tests, while each run gets a new Loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/InputRecorder.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"

using namespace engine;

namespace {

// Tallies engine callbacks so that a test can compare totals after a run. A frame adds at most one
// to downs and one to backs, however many presses arrived in it.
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
    // The shared clock, input and quit request are put back before the counter exists, so a quit
    // left by an earlier test cannot end this one's run early.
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
    // At scale 2 a frame holds 0.2 s, or ten steps, yet 80 over 10 frames is eight a frame: the
    // cap drops the rest. At 0.5 a frame holds 0.05 s, two and a half steps, so reaching 25 needs
    // the half step carried into the next frame.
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
    // Far above the script's last frame, so stopping at frame 6 proves that the quit line ended
    // the run and not this limit.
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
    // Covers a frame that is no number, a missing coordinate, an unknown key, a focus value other
    // than 0 or 1, an extra field and a text event without text. The third case has a good first
    // line, so the number must point at the failing one.
    for (Case c : {Case{"x down 1 2", "line 1"}, Case{"1 down 1", "line 1"}, Case{"1 move 1 2\n2 key space down", "line 2"},
                   Case{"1 focus 2", "line 1"}, Case{"1 up 1 2 3", "line 1"}, Case{"1 text", "line 1"}}) {
        InputScript s;
        std::string err;
        EXPECT_FALSE(s.Parse(c.text, err)) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
    }
}

TEST(InputScriptTest, TextLinesKeepTheRestOfTheLineAsTyped) {
    InputScript s;
    std::string err;
    ASSERT_TRUE(s.Parse("5 text GIFT CODE-1 \n2 text 兑换码\n", err)) << err;
    // Events come out ordered by frame, not as typed: the frame 2 line is second in the script but
    // first here. The trailing space of the other text must survive.
    ASSERT_EQ(s.events().size(), 2u);
    EXPECT_EQ(s.events()[0].kind, InputScript::Event::Kind::Text);
    EXPECT_EQ(s.events()[0].text, "兑换码");
    EXPECT_EQ(s.events()[1].text, "GIFT CODE-1 ");
}

TEST(WallClockTest, FixedStartAdvancesWithUnscaledTime) {
    Time::Reset();
    WallClock::TimePoint start;
    ASSERT_TRUE(WallClock::ParseLocal("2026-12-31 23:59:58", start));
    WallClock::SetStart(start);
    Time::setTimeScale(0);  // scaled time frozen; the wall clock is not
    // Three unscaled seconds from 23:59:58 cross midnight into the new year, which also checks the
    // date carry.
    Time::BeginFrame(3.0f);
    EXPECT_EQ(WallClock::FormatLocal(WallClock::Now()), "2027-01-01 00:00:01");
    WallClock::TimePoint bad;
    EXPECT_FALSE(WallClock::ParseLocal("2026-13-01 00:00:00", bad));
    EXPECT_FALSE(WallClock::ParseLocal("2026-12-01", bad));
    // The fixed start is shared state and would otherwise outlive this test.
    WallClock::UseSystemClock();
    Time::Reset();
}

namespace {

// What the game can read of the input in each frame.
struct InputTrace : Behaviour {
    ENGINE_TYPE(InputTrace, Behaviour)
public:
    // Updates and focus changes go into one list, so comparing two traces also compares their
    // order.
    std::vector<std::string> frames;
    void Update() override {
        char buf[160];
        Vec2 p = Input::mousePosition();
        // Nine significant digits tell any two floats apart, so equal strings mean equal
        // positions, without rounding hiding a loss in the recorded file.
        std::snprintf(buf, sizeof buf, "%lld %.9g %.9g %d%d%d %d%d", static_cast<long long>(Time::frameCount()),
                      p.x, p.y, Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
                      Input::GetKey(KeyCode::Escape), Input::GetKeyDown(KeyCode::Escape));
        frames.push_back(buf);
    }
    void OnApplicationFocus(bool f) override { frames.push_back(f ? "focus 1" : "focus 0"); }
};

}  // namespace

TEST_F(LoopTest, RecordedWindowInputReplaysFrameForFrame) {
    const std::string path = ::testing::TempDir() + "bounce_recorded_input.txt";
    // A window's event pump as a player drives it: several moves in a frame, a press and its
    // release in one frame, positions that are not whole pixels, the back key, focus and a close.
    auto windowFrame = [](int64_t frame, std::vector<bool>& focus) {
        switch (frame) {
            case 2: Input::FeedPointerMove({10.25f, 20.5f}); break;
            case 3:
                Input::FeedPointerDown({100.123456f, 700.654321f});
                Input::FeedPointerMove({101.5f, 690.f});
                Input::FeedPointerMove({103.75f, 650.333f});
                break;
            case 5: Input::FeedPointerUp({104.f, 640.f}); break;
            case 6:
                // Press and release fall in one frame, so the button may never read as held; the
                // trace prints the down and up flags separately to keep both.
                Input::FeedPointerDown({5.f, 6.f});
                Input::FeedPointerUp({5.f, 6.f});
                Input::FeedKey(KeyCode::Escape, true);
                break;
            case 7: Input::FeedKey(KeyCode::Escape, false); focus.push_back(false); break;
            case 8: focus.push_back(true); break;
            case 9: Application::Quit(); break;
            default: break;
        }
    };
    auto* live = GameObject::Create("live")->AddComponent<InputTrace>();
    {
        // The recorder lives only in this block, so it is destroyed before the file is loaded
        // below.
        InputRecorder rec;
        std::string err;
        ASSERT_TRUE(rec.Start(path, "test session\nsecond line", err)) << err;
        std::vector<bool> pending;
        Loop loop;
        loop.recorder = &rec;
        loop.pumpEvents = [&] { windowFrame(Time::frameCount(), pending); };
        // Hands over the pending changes and leaves the list empty, so each one is delivered once.
        loop.takeFocusChanges = [&] { return std::exchange(pending, {}); };
        LoopOptions opt;
        opt.headless = true;
        opt.maxFrames = 50;
        loop.Run(opt);
        EXPECT_EQ(Time::frameCount(), 9);
    }
    // Copied before World::Reset, after which live is no longer used.
    std::vector<std::string> recorded = live->frames;
    ASSERT_FALSE(recorded.empty());

    World::Reset();
    Time::Reset();
    Input::Reset();
    Application::ClearQuitRequest();
    auto* replay = GameObject::Create("replay")->AddComponent<InputTrace>();
    InputScript script;
    std::string err;
    ASSERT_TRUE(script.Load(path, err)) << err;
    // Moves of one frame are kept once: only the last position counts.
    EXPECT_EQ(std::count_if(script.events().begin(), script.events().end(),
                            [](const InputScript::Event& e) { return e.frame == 3; }),
              2);
    Loop loop;
    loop.script = &script;
    LoopOptions opt;
    opt.headless = true;
    opt.maxFrames = 50;
    loop.Run(opt);
    // The replay may run to 50 frames, so equality also needs the recorded close to end it on the
    // same frame as the live run.
    EXPECT_EQ(replay->frames, recorded);
}

// A window whose present claims vsync: when it returns at once the loop paces itself, when it
// waits for the refresh the loop leaves pacing to it.
TEST_F(LoopTest, AVsyncPresentThatDoesNotWaitIsPacedByTheClock) {
    using clock = std::chrono::steady_clock;
    struct Case {
        double presentS;  // how long the present blocks
        bool paces;
    };
    constexpr int kRefresh = 240;
    for (Case c : {Case{0, false}, Case{1.0 / kRefresh, true}}) {
        Time::Reset();
        LogCapture log;
        Loop loop;
        loop.render = [&] { std::this_thread::sleep_for(std::chrono::duration<double>(c.presentS)); };
        LoopOptions opt;
        opt.vsync = true;
        opt.refreshRate = kRefresh;
        // 60 frames for the check plus 12 after it; those 12 have 11 gaps between them, which
        // gives the 11/60 s, about 0.18 s, below.
        opt.maxFrames = 72;
        const auto t0 = clock::now();
        loop.Run(opt);
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        EXPECT_EQ(loop.vsyncPaces(), c.paces) << c.presentS;
        EXPECT_EQ(log.Contains(LogLevel::Info, "frames are paced by the clock"), !c.paces);
        // Past the check's 60 frames, the rest come no faster than 60 a second.
        if (!c.paces) {
            // Only a lower bound is tested, since a busy machine can make the run longer but not
            // shorter.
            EXPECT_GE(s, 11.0 / 60);
        }
    }
}

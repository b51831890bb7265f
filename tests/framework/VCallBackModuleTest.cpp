#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Time.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VTimer.h"

using namespace framework;
using engine::Time;

namespace {

class CallBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        module = std::make_shared<VCallBackModule>();
        VCallBackModule::SetCurrent(module);
    }
    void TearDown() override {
        if (!module->isDestroyed()) module->DoDestroy();
        Time::Reset();
    }
    // One frame: the clock advances, then the module updates.
    void Frame(float dt = 0.25f) {
        Time::BeginFrame(dt);
        module->DoUpdate();
    }
    // Registers a callback that appends name to the journal when it runs.
    uint32_t Add(float delay, const std::string& name) {
        return module->AddCallBack(delay, [this, name](const ObjectArray&) { ran.push_back(name); });
    }

    std::shared_ptr<VCallBackModule> module;
    std::vector<std::string> ran;
};

TEST_F(CallBackTest, IdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(Add(0, "a"), 1u);
    EXPECT_EQ(Add(1, "b"), 2u);
    module->RemoveCallBack(2);
    Frame();  // 1 fires and is dropped next update
    Frame();
    EXPECT_EQ(Add(0, "c"), 3u);
}

// A driver updated before the module in the frame (as the game machine is) registers; one
// updated after it (a late pass) registers too.
TEST_F(CallBackTest, DelayZeroRunsInModulesNextUpdate) {
    struct Driver : VLogic {
        std::function<void()> work;
        void DoUpdate() override { work(); }
    };
    auto gameMachine = std::make_shared<Driver>();
    int frame = 0;
    gameMachine->work = [&] {
        if (frame != 1) return;
        Add(0, "early1");
        Add(0, "early2");
    };
    for (frame = 1; frame <= 2; ++frame) {
        Time::BeginFrame(0.25f);
        gameMachine->DoUpdate();
        module->DoUpdate();
        if (frame == 1) {
            EXPECT_EQ(ran, (std::vector<std::string>{"early1", "early2"}));
            Add(0, "late");
            EXPECT_EQ(ran.size(), 2u);
        }
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"early1", "early2", "late"}));
}

struct DelayCase {
    const char* name;
    float startAt;      // game time of registration
    float delay;
    float timeScale;    // applied after registration
    float dt;           // real seconds per frame
    int frames;
    int firstRunFrame;  // 0: never within frames
};

class CallBackDelay : public CallBackTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(CallBackDelay, RunsOnceInFirstUpdateAfterDelay) {
    const auto& c = GetParam();
    if (c.startAt > 0) Frame(c.startAt);
    Add(c.delay, "x");
    Time::setTimeScale(c.timeScale);
    int firstRun = 0;
    for (int f = 1; f <= c.frames; ++f) {
        Frame(c.dt);
        if (!ran.empty() && firstRun == 0) firstRun = f;
    }
    EXPECT_EQ(firstRun, c.firstRunFrame);
    EXPECT_LE(ran.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallBackDelay,
    ::testing::Values(DelayCase{"Zero", 0, 0, 1, 0.25f, 4, 1},
                      DelayCase{"QuarterAtTen", 10, 0.25f, 1, 0.125f, 4, 2},
                      DelayCase{"ScaledUp", 0, 1, 4, 0.125f, 4, 2},
                      DelayCase{"FrozenClock", 0, 0.5f, 0, 0.25f, 40, 0},
                      DelayCase{"FrozenClockZeroDelay", 0, 0, 0, 0.25f, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallBackTest, FrozenClockResumesWhenScaleRaised) {
    Add(0.5f, "x");
    Time::setTimeScale(0);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(ran.empty());
    Time::setTimeScale(1);
    Frame();
    EXPECT_TRUE(ran.empty());
    Frame();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(CallBackTest, ArgumentsAndHandlersInOrder) {
    RegisterEvent ev([&](const ObjectArray& a) { ran.push_back("first:" + std::any_cast<std::string>(a.at(0))); });
    ev.Add([&](const ObjectArray& a) { ran.push_back("second:" + std::to_string(std::any_cast<int>(a.at(1)))); });
    module->AddCallBack(0, ev, {std::string("s"), 5});
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"first:s", "second:5"}));
}

TEST_F(CallBackTest, Cancelling) {
    uint32_t pending = Add(0.5f, "pending");
    uint32_t victim = 0, later = 0;
    // Sits in an earlier slot than victim, so it runs first in the update where both fall due.
    module->AddCallBack(0, [&](const ObjectArray&) {
        module->RemoveCallBack(victim);  // already due in this update: still runs
        module->RemoveCallBack(later);   // not due yet: never runs
    });
    victim = Add(0, "victim");
    later = Add(1, "later");
    module->RemoveCallBack(pending);
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"victim"}));
    module->RemoveCallBack(victim);  // already ran: harmless
    module->RemoveCallBack(999);
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"victim"}));
}

// Callbacks falling due in one update run in slot order.
TEST_F(CallBackTest, WalkOrderFollowsSlotReuse) {
    for (bool dropA : {false, true}) {
        SCOPED_TRACE(dropA);
        ran.clear();
        module->DoDestroy();
        module = std::make_shared<VCallBackModule>();
        uint32_t a = Add(1, "A");
        Add(1, "B");
        if (dropA) module->RemoveCallBack(a);
        Frame(0.5f);
        Add(0.5f, "C");  // due in the same update as B
        Frame(0.5f);
        const std::vector<std::string> expected =
            dropA ? std::vector<std::string>{"C", "B"} : std::vector<std::string>{"A", "B", "C"};
        EXPECT_EQ(ran, expected);
    }
}

TEST_F(CallBackTest, CallbackRegisteredByCallbackWaitsForNextUpdate) {
    module->AddCallBack(0, [&](const ObjectArray&) {
        ran.push_back("outer");
        Add(0, "inner");
    });
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer"}));
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(CallBackTest, DestroyForgetsPendingCallbacks) {
    Add(0, "a");
    Add(0.5f, "b");
    EXPECT_EQ(VCallBackModule::Current(), module);
    module->DoDestroy();
    EXPECT_EQ(VCallBackModule::Current(), nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(ran.empty());

    // A fresh module numbers from 1 again.
    auto next = std::make_shared<VCallBackModule>();
    EXPECT_EQ(next->AddCallBack(0, [](const ObjectArray&) {}), 1u);
    next->DoDestroy();
}

// Another thread registers while this thread keeps updating and registering.
TEST_F(CallBackTest, RegistrationFromAnotherThread) {
    constexpr int kEach = 400;
    const auto mainThread = std::this_thread::get_id();
    std::vector<uint32_t> threadIds;
    std::atomic<bool> go{false}, done{false};
    int runs = 0, offMain = 0;
    auto count = [&](const ObjectArray&) {
        ++runs;
        if (std::this_thread::get_id() != mainThread) ++offMain;
    };
    std::thread sdk([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kEach; ++i) {
            threadIds.push_back(module->AddCallBack(i % 3 == 0 ? 0.f : 0.25f, count));
            if (i % 16 == 0) std::this_thread::yield();
        }
        done = true;
    });
    std::vector<uint32_t> mainIds;
    go = true;
    for (int i = 0; i < kEach || !done; ++i) {
        if (i < kEach) mainIds.push_back(module->AddCallBack(0, count));
        Frame(0.125f);
    }
    sdk.join();
    for (int i = 0; i < 4; ++i) Frame(0.125f);

    EXPECT_EQ(runs, 2 * kEach);
    EXPECT_EQ(offMain, 0);
    std::set<uint32_t> all(threadIds.begin(), threadIds.end());
    all.insert(mainIds.begin(), mainIds.end());
    EXPECT_EQ(all.size(), 2u * kEach);
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(*all.rbegin(), 2u * kEach);
}

TEST_F(CallBackTest, HandedOverCallbackCanBeCancelled) {
    uint32_t id = 0;
    std::thread([&] { id = module->AddCallBack(0, [&](const ObjectArray&) { ran.push_back("x"); }); }).join();
    module->RemoveCallBack(id);
    Frame();
    Frame();
    EXPECT_TRUE(ran.empty());
}

// ---- VTimer ----

// A multicast calls its handlers in the order they were added; what handlers add or remove
// while it runs counts from the next call, and a handler may remove itself as it runs.
TEST(MulticastTest, OrderHandlesAndChangesWhileRunning) {
    std::vector<std::string> ran;
    VMulticast<int> ev;
    std::map<std::string, int> handles;
    auto add = [&](const std::string& name) {
        handles[name] = ev.Add([&ran, name](int v) { ran.push_back(name + std::to_string(v)); });
    };
    struct Step {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"none", [] {}, {}},
        {"one", [&] { add("a"); }, {"a1"}},
        {"two", [&] { add("b"); }, {"a2", "b2"}},
        {"three", [&] { add("c"); }, {"a3", "b3", "c3"}},
        {"the first removed", [&] { EXPECT_TRUE(ev.Remove(handles["a"])); }, {"b4", "c4"}},
        {"a middle one removed",
         [&] {
             add("d");
             EXPECT_TRUE(ev.Remove(handles["c"]));
         },
         {"b5", "d5"}},
        {"removed twice", [&] { EXPECT_FALSE(ev.Remove(handles["c"])); }, {"b6", "d6"}},
        {"the last removed", [&] { EXPECT_TRUE(ev.Remove(handles["d"])); }, {"b7"}},
        {"all removed", [&] { EXPECT_TRUE(ev.Remove(handles["b"])); }, {}},
        {"added again", [&] { add("e"); }, {"e9"}},
        {"cleared", [&] { ev.Clear(); }, {}},
    };
    // Call i is made with i, after step i's change.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.label);
        step.change();
        ran.clear();
        ev(static_cast<int>(i));
        EXPECT_EQ(ran, step.expected);
        EXPECT_EQ(static_cast<bool>(ev), !step.expected.empty());
        EXPECT_EQ(ev.empty(), step.expected.empty());
    }
    EXPECT_EQ(ev.Add(nullptr), 0) << "a null handler is not added";
    EXPECT_TRUE(ev.empty());
    EXPECT_FALSE(ev.Remove(0));

    // A lone handler that removes itself and adds another, as a destroyed block does.
    ran.clear();
    int self = 0;
    self = ev.Add([&](int v) {
        ran.push_back("self" + std::to_string(v));
        ev.Remove(self);
        add("late");
    });
    ev(1);
    ev(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"self1", "late2"}));

    // With several, each call walks the list as it was when the call began.
    ev.Clear();
    ran.clear();
    int first = ev.Add([&](int v) {
        ran.push_back("first" + std::to_string(v));
        ev.Remove(first);
        ev.Remove(handles["second"]);
        add("third");
    });
    add("second");
    ev(1);
    ev(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"first1", "second1", "third2"}));
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void TearDown() override { Time::Reset(); }
    void Advance(float seconds) { Time::BeginFrame(seconds); }
};

TEST_F(TimerTest, StoppedUntilSet) {
    VTimer timer(-1);
    Advance(100);
    EXPECT_FALSE(timer.IsExpired(true));
    EXPECT_EQ(timer.remaindTime(), 0);
    EXPECT_EQ(timer.intervalTime(), 0);
    timer.SetTimer(5);
    EXPECT_EQ(timer.lastTime(), 0);
    EXPECT_EQ(timer.remaindTime(), 5);
    Advance(2);
    EXPECT_EQ(timer.lastTime(), 2);
    Advance(4);
    EXPECT_EQ(timer.remaindTime(), 0);
    EXPECT_EQ(timer.lastTime(), 5);
    EXPECT_TRUE(timer.IsExpired(false));
    EXPECT_TRUE(timer.IsExpired(false));  // without restart it stays expired
}

TEST_F(TimerTest, RestartCountsFromTheMomentOfExpiry) {
    VTimer timer(45);
    Advance(44.5f);
    EXPECT_FALSE(timer.IsExpired(true));
    Advance(1.5f);  // polled first at 46, one second late
    EXPECT_TRUE(timer.IsExpired(true));
    EXPECT_FALSE(timer.IsExpired(true));
    Advance(44.5f);  // 90.5: an expiry kept from the old schedule would be 90
    EXPECT_FALSE(timer.IsExpired(true));
    Advance(0.5f);
    EXPECT_TRUE(timer.IsExpired(true));
}

TEST_F(TimerTest, AddTimerMovesExpiry) {
    VTimer timer(10);
    timer.AddTimer(5);
    EXPECT_EQ(timer.remaindTime(), 15);
    EXPECT_EQ(timer.intervalTime(), 10);
    timer.AddTimer(-12);
    Advance(3);
    EXPECT_TRUE(timer.IsExpired(false));
}

TEST_F(TimerTest, FrozenClockFreezesTimer) {
    VTimer timer(1);
    Time::setTimeScale(0);
    for (int i = 0; i < 10; ++i) Advance(1);
    EXPECT_FALSE(timer.IsExpired(false));
    EXPECT_EQ(timer.remaindTime(), 1);
    Time::setTimeScale(2);
    Advance(0.5f);
    EXPECT_TRUE(timer.IsExpired(false));
}

}  // namespace

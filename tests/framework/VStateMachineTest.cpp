/*
 * Checks how VStateMachine enters, merges, leaves and destroys states, and when the outcome
 * becomes visible. Enter and Leave change the trunk state at once, but the enter and leave events
 * wait for the machine's next update. Completion reports go through the current VCallBackModule
 * and arrive when that is updated. Frame updates the machine first and the callback module second,
 * and the expected frame counts rest on that order. TestState lets a test choose each answer a
 * state gives and records the calls in a journal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VStateMachine.h"

using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::Time;
using Strings = std::vector<std::string>;

namespace {

// A state whose answers the test sets; it writes what happens to it into a journal.
struct TestState : VState {
    ENGINE_TYPE(TestState, VState)
public:
    TestState(const std::shared_ptr<VStateMachine>& m, Strings* journal, std::string name)
        : VState(m), journal(journal), name(std::move(name)) {}
    Strings* journal;
    std::string name;
    bool merge = false;
    bool refuseEnter = false;
    bool refuseLeave = false;
    // Empty means that an update leaves the phase as it is.
    EStatePhase finishInUpdate = EStatePhase::Empty;
    int destroyed = 0;

    // Sets the phase from outside, as if the state had ended its work; the machine notices at its
    // next update.
    void Finish(EStatePhase p) { _phase = p; }
    // A refusing state skips the base call, so it has to report the failure for its arguments
    // itself. The cast holds because the states entered in these tests all derive from TestState.
    bool DoEnter(const VStatePtr& pre, const VStateArgsPtr& args) override {
        if (refuseEnter) {
            DoComplete(args, false);
            return false;
        }
        journal->push_back("enter:" + name + "<-" + (pre ? static_cast<TestState*>(pre.get())->name : "null"));
        return VState::DoEnter(pre, args);
    }
    // Answering true makes a second entry into the running state count as absorbed, with no leave
    // and no new enter.
    bool DoMerge(const VStateArgsPtr&) override { return merge; }
    bool DoLeave(const VStatePtr& next) override {
        if (refuseLeave) {
            journal->push_back("refused:" + name);
            return false;
        }
        return VState::DoLeave(next);
    }
    // The tag is written before the phase changes, so the update in which a state finishes still
    // shows in the journal.
    void DoUpdate() override {
        journal->push_back("update:" + name);
        if (finishInUpdate != EStatePhase::Empty) _phase = finishInUpdate;
    }
    void DoDestroy() override {
        // Counted before the base call sets the mark, so a call on an already destroyed state does
        // not raise the number.
        if (!isDestroyed()) ++destroyed;
        VState::DoDestroy();
    }
};

// The machine registers and finds states by type, so each state needs a type of its own. The
// fixture registers StateA, StateB and StateX in that order and leaves StateUnregistered out.
#define TEST_STATE(Name)                  \
    struct Name : TestState {             \
        ENGINE_TYPE(Name, TestState)      \
    public:                               \
        using TestState::TestState;       \
    };
TEST_STATE(StateA)
TEST_STATE(StateB)
TEST_STATE(StateX)
TEST_STATE(StateUnregistered)

// Counts the hooks a derived machine can override.
struct CountingMachine : VStateMachine {
    ENGINE_TYPE(CountingMachine, VStateMachine)
public:
    int enters = 0;
    int idleUpdates = 0;
    using VStateMachine::Enter;
    // Overriding one overload hides the others by name, which is why the using declaration above
    // is needed for Enter<T>. The typed form ends in this virtual call, and the counter proves it.
    bool Enter(Type t, const VStateArgsPtr& args) override {
        ++enters;
        return VStateMachine::Enter(t, args);
    }
    void WhileThunkStateIsNull() override { ++idleUpdates; }
};

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        callBacks = std::make_shared<VCallBackModule>();
        // Made current before any state runs, so that the reports scheduled by the machine reach
        // the instance that Frame updates.
        VCallBackModule::SetCurrent(callBacks);
        machine = std::make_shared<CountingMachine>();
        // Events are recorded by the type they carry, which need not be the type of the state
        // involved.
        machine->onEnterState.Add([this](VModule::Type t) { events.push_back(std::string("E:") + t->name); });
        machine->onLeaveState.Add([this](VModule::Type t) { events.push_back(std::string("L:") + t->name); });
        // The order of registration matters: a query for the base TestState resolves to the first
        // one, StateA.
        a = Make<StateA>("A");
        b = Make<StateB>("B");
        x = Make<StateX>("X");
    }
    void TearDown() override {
        // Some tests destroy the machine themselves, hence the check. The callback module goes
        // last because destroying a machine with a trunk state schedules a final report there.
        if (!machine->isDestroyed()) machine->DoDestroy();
        callBacks->DoDestroy();
        Time::Reset();
    }
    template <class T>
    std::shared_ptr<T> Make(const char* name) {
        auto s = std::make_shared<T>(machine, &journal, name);
        EXPECT_TRUE(machine->RegistState(s));
        return s;
    }
    // The root machine is updated before the modules in a frame.
    void Frame() {
        Time::BeginFrame(0.02f);
        // A report scheduled in this update is delivered by the line after it, in the same frame.
        // Swapping the two would delay such reports by one frame.
        machine->DoUpdate();
        callBacks->DoUpdate();
    }
    VStateArgsPtr Args(const std::string& name) {
        return std::make_shared<VStateArgs>([this, name](bool ok) { reports.push_back(name + (ok ? ":true" : ":false")); });
    }

    std::shared_ptr<VCallBackModule> callBacks;
    std::shared_ptr<CountingMachine> machine;
    std::shared_ptr<StateA> a;
    std::shared_ptr<StateB> b;
    std::shared_ptr<StateX> x;
    Strings journal, events, reports;
};

TEST_F(StateMachineTest, UnregisteredTypeFailsLater) {
    LogCapture log;
    EXPECT_FALSE(machine->Enter<StateUnregistered>(Args("u")));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "进入一个未注册的状态!"));
    // The failure is known at once from the return value, but the callback must not run inside
    // Enter.
    EXPECT_TRUE(reports.empty());
    Frame();
    EXPECT_EQ(reports, Strings{"u:false"});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(machine->enters, 1);  // the typed form went through the override
}

struct FinishCase {
    EStatePhase phase;
    const char* report;
};
std::string PhaseName(const ::testing::TestParamInfo<FinishCase>& info) {
    // The result becomes part of the test name, which must be unique within the suite and hold
    // only letters and digits.
    switch (info.param.phase) {
        case EStatePhase::Empty: return "Empty";
        case EStatePhase::Doing: return "Doing";
        case EStatePhase::Break: return "Break";
        case EStatePhase::Complete: return "Complete";
    }
    return "Unknown";
}
class StateFinish : public StateMachineTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(StateFinish, MachineLeavesFinishedStateAndReportsLater) {
    a->finishInUpdate = GetParam().phase;
    ASSERT_TRUE(machine->Enter<StateA>(Args("a")));
    EXPECT_EQ(machine->trunkState(), a);
    EXPECT_TRUE(events.empty());  // raised at the next update, not inside Enter

    Frame();  // entry raised; A runs and finishes
    EXPECT_EQ(events, Strings{"E:StateA"});
    EXPECT_TRUE(reports.empty());

    Frame();  // left; the report arrives through the callback service in this frame
    EXPECT_EQ(machine->trunkState(), nullptr);
    EXPECT_EQ(reports, Strings{GetParam().report});
    // The machine raises its queued events before it checks for a finished state, so the leave
    // event queued in this update waits for the next one.
    EXPECT_EQ(events, Strings{"E:StateA"});
    // The finished phase is handled before the state would be updated, so A is updated once
    // although it was still the trunk state when the second frame began.
    EXPECT_EQ(journal, (Strings{"enter:A<-null", "update:A"}));

    Frame();
    EXPECT_EQ(events, (Strings{"E:StateA", "L:StateA"}));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(a->phase(), EStatePhase::Empty);
    EXPECT_FALSE(a->isDestroyed());
    EXPECT_EQ(machine->GetState<StateA>(), a);  // still registered, can be entered again
}

INSTANTIATE_TEST_SUITE_P(Phases, StateFinish,
                         ::testing::Values(FinishCase{EStatePhase::Complete, "a:true"},
                                           FinishCase{EStatePhase::Break, "a:false"}),
                         PhaseName);

TEST_F(StateMachineTest, ReenteringWithoutMergeLeavesAndEntersAgain) {
    machine->Enter<StateA>(Args("a1"));
    Frame();
    events.clear();
    journal.clear();
    EXPECT_TRUE(machine->Enter<StateA>(Args("a2")));
    // The state is its own predecessor here. Its first run was cut short, so a1 is reported as
    // false, while a2 is still pending.
    EXPECT_EQ(journal, Strings{"enter:A<-A"});
    EXPECT_TRUE(reports.empty());
    Frame();
    EXPECT_EQ(events, (Strings{"L:StateA", "E:StateA"}));
    EXPECT_EQ(reports, Strings{"a1:false"});
    EXPECT_EQ(machine->trunkState(), a);
}

TEST_F(StateMachineTest, MergedEntryChangesNothing) {
    a->merge = true;
    machine->Enter<StateA>(Args("a1"));
    Frame();
    events.clear();
    EXPECT_TRUE(machine->Enter<StateA>(Args("a2")));
    // Two frames give a wrongly queued event or report time to show up. The first entry is still
    // running, so a1 is not reported either.
    Frame();
    Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(a->phase(), EStatePhase::Doing);
}

TEST_F(StateMachineTest, TwoEntriesInOneFrameQueueEveryEvent) {
    machine->Enter<StateX>(Args("x"));
    Frame();
    events.clear();
    EXPECT_TRUE(machine->Enter<StateA>(Args("a")));
    EXPECT_TRUE(machine->Enter<StateB>(Args("b")));
    EXPECT_TRUE(events.empty());
    Frame();
    // Each Enter queues a leave and then an enter event. StateA was replaced before it was ever
    // updated, but both of its events are still raised, in order, and its arguments are reported
    // as false.
    EXPECT_EQ(events, (Strings{"L:StateX", "E:StateA", "L:StateA", "E:StateB"}));
    EXPECT_EQ(reports, (Strings{"x:false", "a:false"}));
    EXPECT_EQ(machine->trunkState(), b);
}

TEST_F(StateMachineTest, LeaveByBaseTypeAndIsInState) {
    EXPECT_FALSE(machine->isInState<StateA>());
    EXPECT_FALSE(machine->isInState<TestState>());
    machine->Enter<StateA>(Args("a"));
    EXPECT_TRUE(machine->isInState<StateA>());
    // TestState resolves to the first registered type derived from it: StateA.
    EXPECT_TRUE(machine->isInState<TestState>());
    EXPECT_FALSE(machine->isInState<StateB>());
    EXPECT_FALSE(machine->isInState<StateUnregistered>());
    Frame();
    events.clear();

    // StateB is registered but is not the trunk state, so there is nothing to leave and A keeps
    // running.
    EXPECT_FALSE(machine->Leave<StateB>());
    EXPECT_TRUE(machine->Leave<TestState>());
    EXPECT_EQ(machine->trunkState(), nullptr);
    EXPECT_FALSE(machine->isInState<StateA>());
    Frame();
    // The event carries the type passed to Leave, not the type of the state that was left.
    EXPECT_EQ(events, Strings{"L:TestState"});
    EXPECT_EQ(reports, Strings{"a:false"});
    EXPECT_FALSE(machine->Leave<StateA>());

    machine->Enter<StateB>(nullptr);
    EXPECT_FALSE(machine->isInState<TestState>());  // resolves to StateA, not the trunk's type
}

TEST_F(StateMachineTest, StateRefusingToLeaveIsAskedAtEveryUpdate) {
    a->refuseLeave = true;
    machine->Enter<StateA>(Args("a"));
    Frame();
    a->Finish(EStatePhase::Complete);
    journal.clear();
    Frame();
    Frame();
    EXPECT_EQ(machine->trunkState(), a);
    // In each frame the machine first asks the finished state to leave and, when refused, updates
    // it as usual. Two frames therefore give the same pair twice.
    EXPECT_EQ(journal, (Strings{"refused:A", "update:A", "refused:A", "update:A"}));
    EXPECT_TRUE(reports.empty());

    a->refuseLeave = false;
    Frame();
    EXPECT_EQ(machine->trunkState(), nullptr);
    // The refusals did not alter the result: the phase was still Complete when A finally left, so
    // the report is true.
    EXPECT_EQ(reports, Strings{"a:true"});
}

TEST_F(StateMachineTest, RefusedEntries) {
    machine->Enter<StateA>(Args("a"));
    Frame();
    events.clear();

    a->refuseLeave = true;  // the trunk state will not be interrupted
    // The trunk state is asked before anything is changed or queued, so a refusal leaves A in
    // place and produces no events, only a late false for b1.
    EXPECT_FALSE(machine->Enter<StateB>(Args("b1")));
    EXPECT_EQ(machine->trunkState(), a);
    EXPECT_TRUE(reports.empty());
    Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(reports, Strings{"b1:false"});

    a->refuseLeave = false;
    b->refuseEnter = true;  // the target will not enter: the machine is left empty
    EXPECT_FALSE(machine->Enter<StateB>(Args("b2")));
    EXPECT_EQ(machine->trunkState(), nullptr);
    Frame();
    EXPECT_EQ(events, Strings{"L:StateA"});
    // A had already been left when B refused, so A's report comes before b2's. There is no enter
    // event for B because it never became the trunk state.
    EXPECT_EQ(reports, (Strings{"b1:false", "a:false", "b2:false"}));
}

TEST_F(StateMachineTest, ArgsWithoutCallbackReportNothing) {
    machine->Enter<StateA>(nullptr);
    machine->Enter<StateB>(std::make_shared<VStateArgs>());
    machine->Enter<StateUnregistered>(nullptr);
    machine->Leave<StateB>();
    Frame();
    EXPECT_TRUE(reports.empty());
    // Nothing was scheduled with the callback service either.
    EXPECT_EQ(callBacks->AddCallBack(0, [](const ObjectArray&) {}), 1u);
}

// The launch chain: a finished state's completion enters the next state.
TEST_F(StateMachineTest, CompletionEntersNextStateInSameFrameForRootMachine) {
    a->finishInUpdate = EStatePhase::Complete;
    int frame = 0;
    // The frame counter is captured by reference, so the report carries the frame in which it was
    // delivered.
    auto args = std::make_shared<VStateArgs>([&](bool ok) {
        reports.push_back("a:" + std::to_string(ok) + "@" + std::to_string(frame));
        machine->Enter<StateB>(nullptr);
    });
    machine->Enter<StateA>(args);
    // In frame 1 A is updated and completes. In frame 2 the machine leaves A, and the callback
    // module then delivers the report, which enters B with no predecessor. In frame 3 both queued
    // events are raised and B gets its first update.
    for (frame = 1; frame <= 3; ++frame) Frame();
    EXPECT_EQ(reports, Strings{"a:1@2"});
    EXPECT_EQ(journal, (Strings{"enter:A<-null", "update:A", "enter:B<-null", "update:B"}));
    EXPECT_EQ(events, (Strings{"E:StateA", "L:StateA", "E:StateB"}));
}

TEST_F(StateMachineTest, HandlersMayQueueEventsRaisedInSamePass) {
    machine->onEnterState.Add([this](VModule::Type t) {
        // The handler enters B while the machine is raising events, so the queue grows during the
        // pass. The new leave and enter events must still be raised in that pass, which is why one
        // Frame is enough.
        if (t == StateA::StaticType()) machine->Enter<StateB>(nullptr);
    });
    machine->Enter<StateA>(nullptr);
    Frame();
    EXPECT_EQ(events, (Strings{"E:StateA", "L:StateA", "E:StateB"}));
    EXPECT_EQ(machine->trunkState(), b);
}

TEST_F(StateMachineTest, IdleHookRunsOnlyWithoutTrunkState) {
    Frame();
    Frame();
    EXPECT_EQ(machine->idleUpdates, 2);
    machine->Enter<StateA>(nullptr);
    Frame();
    EXPECT_EQ(machine->idleUpdates, 2);
    a->Finish(EStatePhase::Complete);
    Frame();  // left in this update, so the hook runs in it
    EXPECT_EQ(machine->idleUpdates, 3);
}

class StateDestroy : public StateMachineTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(StateDestroy, ReportsTrunkAndDestroysEachStateOnce) {
    machine->Enter<StateA>(Args("a"));
    Frame();
    // Doing stands for a state that is still at work when the machine goes away; only Complete is
    // reported as true.
    a->Finish(GetParam().phase);
    machine->DoDestroy();
    EXPECT_EQ(a->destroyed, 1);
    // B and X were never entered. They are destroyed because they are registered with the machine.
    EXPECT_EQ(b->destroyed, 1);
    EXPECT_EQ(x->destroyed, 1);
    EXPECT_EQ(a->machine(), nullptr);
    EXPECT_TRUE(reports.empty());
    // The callback module is updated on its own because the machine is already destroyed. The
    // pending report must be delivered even so.
    callBacks->DoUpdate();
    EXPECT_EQ(reports, Strings{GetParam().report});
}

// Doing is included here, unlike in the StateFinish suite, because a machine leaves a state by
// itself only once it has finished, while destruction also ends a running one.
INSTANTIATE_TEST_SUITE_P(Phases, StateDestroy,
                         ::testing::Values(FinishCase{EStatePhase::Doing, "a:false"},
                                           FinishCase{EStatePhase::Break, "a:false"},
                                           FinishCase{EStatePhase::Complete, "a:true"}),
                         PhaseName);

}  // namespace

/*
 * Tracks one state's phase and reports how each entry ended. DoEnter keeps the arguments and moves
 * to Doing, a subclass later sets Complete or Break, and DoLeave turns that phase into the flag
 * passed to onComplete.
 */
#include "framework/core/VState.h"

#include "engine/runtime/Log.h"
#include "framework/core/VStateMachine.h"

namespace framework {

VState::VState(const std::shared_ptr<VStateMachine>& machine) : _machine(machine) {}

bool VState::DoEnter(const VStatePtr& /*preState*/, const VStateArgsPtr& stateArgs) {
    // A second entry while Doing is refused and only its own arguments are told false; the running
    // entry keeps its _wStateArgs.
    if (!machine() || _phase == EStatePhase::Doing) {
        DoComplete(stateArgs, false);
        return false;
    }
    _phase = EStatePhase::Doing;
    _wStateArgs = stateArgs;
    return true;
}

bool VState::DoMerge(const VStateArgsPtr& /*stateArgs*/) { return false; }

bool VState::DoLeave(const VStatePtr& /*nextState*/) {
    // Empty means not entered, so a repeated leave does not report the same entry twice.
    if (_phase == EStatePhase::Empty) return false;
    const bool complete = _phase == EStatePhase::Complete;
    _phase = EStatePhase::Empty;
    DoComplete(_wStateArgs, complete);
    return true;
}

void VState::DoDestroy() {
    _machine.reset();
    _phase = EStatePhase::Empty;
    VLogic::DoDestroy();
}

void VState::DoComplete(const VStateArgsPtr& stateArgs, bool isComplete) {
    if (!stateArgs || !stateArgs->onComplete) return;
    auto callBacks = VCallBackModule::Current();
    if (!callBacks) {
        engine::Log::Error("state completion dropped: no callback module");
        return;
    }
    // The callback is captured by copy, so it can still run after the arguments and the state are
    // gone.
    callBacks->AddCallBack(0, [onComplete = stateArgs->onComplete, isComplete](const ObjectArray&) {
        onComplete(isComplete);
    });
}

}  // namespace framework

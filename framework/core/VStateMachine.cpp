/*
 * Switches between registered states and tells listeners about it one step later. Enter leaves the
 * current trunk state first, then enters the target; both changes go into two parallel lists that
 * DoUpdate drains. DoUpdate also leaves a trunk state that has set itself to Complete or Break.
 */
#include "framework/core/VStateMachine.h"

#include "engine/runtime/Log.h"

namespace framework {

bool VStateMachine::RegistState(const VStatePtr& state) { return AddLogic(state, true); }

VStatePtr VStateMachine::GetState(Type type) const { return LogicCast<VState>(GetLogic(type)); }

void VStateMachine::Queue(Type type, bool enter) {
    _changeStateList.push_back(type);
    _stateMarkList.push_back(enter);
}

bool VStateMachine::Enter(Type targetType, const VStateArgsPtr& stateArgs) {
    VStatePtr state = GetState(targetType);
    if (!state) {
        engine::Log::Warning("进入一个未注册的状态!");
        VState::DoComplete(stateArgs, false);
        return false;
    }
    VStatePtr preState = _trunkState;
    // Re-entering the current state without a merge falls through: it is left and entered again,
    // and both events are queued.
    if (state == preState && state->DoMerge(stateArgs)) return true;
    if (preState) {
        if (!preState->DoLeave(state)) {
            VState::DoComplete(stateArgs, false);
            return false;
        }
        _trunkState = nullptr;
        RemoveFromDirveList({preState}, false, false);
        Queue(preState->GetType(), false);
    }
    // The previous state is already gone here, so a refusal leaves the machine without a trunk
    // state.
    if (!state->DoEnter(preState, stateArgs)) return false;
    _trunkState = state;
    AddToDirveList(state);
    Queue(state->GetType(), true);
    return true;
}

bool VStateMachine::Leave(Type targetType) {
    if (!_trunkState || !_trunkState->GetType()->IsOrDerivesFrom(targetType)) return false;
    VStatePtr trunk = _trunkState;
    if (!trunk->DoLeave(nullptr)) return false;
    Queue(targetType, false);
    RemoveFromDirveList({trunk}, false, false);
    _trunkState = nullptr;
    return true;
}

void VStateMachine::DoUpdate() {
    while (!_changeStateList.empty()) {
        Type type = _changeStateList.front();
        bool enter = _stateMarkList.front();
        // The entry is removed before the event is raised, so a handler may call Enter or Leave;
        // what it queues is raised in this same loop.
        _changeStateList.erase(_changeStateList.begin());
        _stateMarkList.erase(_stateMarkList.begin());
        (enter ? onEnterState : onLeaveState)(type);
    }
    if (_trunkState) {
        EStatePhase phase = _trunkState->phase();
        // This runs after the queue was drained, so the leave event waits for the next update.
        if (phase == EStatePhase::Complete || phase == EStatePhase::Break) Leave(_trunkState->GetType());
    }
    if (!_trunkState) WhileThunkStateIsNull();
    VModule::DoUpdate();
}

void VStateMachine::DoDestroy() {
    if (_trunkState) {
        // The member is emptied before the state is left and destroyed. Clearing the lists below
        // means this leave raises no event, while its completion still goes to the callback
        // service.
        VStatePtr trunk = std::move(_trunkState);
        _trunkState = nullptr;
        trunk->DoLeave(nullptr);
        if (!trunk->isDestroyed()) trunk->DoDestroy();
    }
    onEnterState.Clear();
    onLeaveState.Clear();
    _changeStateList.clear();
    _stateMarkList.clear();
    VModule::DoDestroy();
}

}  // namespace framework

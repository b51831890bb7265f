/*
 * Ties a logic object to an optional state machine and gives that machine's states a time limit.
 * The object creates the machine in Init or on first request, forwards its update passes to it and
 * hears of state changes through two handlers, which it removes before destroying the machine.
 */
#include "framework/core/VGameObject.h"

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/VGameObjectMachine.h"
#include "framework/core/VLogSwitch.h"

namespace framework {

engine::Transform* VGameObject::transform() const {
    engine::GameObject* go = _gameobject.get();
    return go ? &go->transform() : nullptr;
}

const std::shared_ptr<VGameObjectMachine>& VGameObject::machine() const {
    // A deferred machine is built by the first caller to ask for it. The update passes read the
    // member directly, so they don't trigger this.
    if (_machineDeferred && !isDestroyed()) const_cast<VGameObject*>(this)->MakeMachine();
    return _machine;
}

void VGameObject::Init() {
    _machineDeferred = DefersMachine();
    if (!_machineDeferred) MakeMachine();
}

void VGameObject::MakeMachine() {
    // Cleared first, so a call to machine() during creation doesn't start a second one.
    _machineDeferred = false;
    _machine = CreateMachine();
    if (!_machine) return;
    _machine->Initialize();
    // The handlers hold the object weakly; a shared pointer would form a cycle through the machine
    // and keep both alive.
    std::weak_ptr<VLogic> weak = weak_from_this();
    _enterHandle = _machine->onEnterState.Add([weak](Type t) {
        if (auto self = std::static_pointer_cast<VGameObject>(weak.lock())) self->OnEnterState(t);
    });
    _leaveHandle = _machine->onLeaveState.Add([weak](Type t) {
        if (auto self = std::static_pointer_cast<VGameObject>(weak.lock())) self->OnLeaverState(t);
    });
}

void VGameObject::DoUpdate() {
    VLogic::DoUpdate();
    // The local copy keeps the machine alive if one of its states destroys this object during the
    // update.
    if (auto m = _machine) m->DoUpdate();
}

void VGameObject::DoFixedUpdate() {
    VLogic::DoFixedUpdate();
    if (auto m = _machine) m->DoFixedUpdate();
}

void VGameObject::DoLateUpdate() {
    VLogic::DoLateUpdate();
    if (auto m = _machine) m->DoLateUpdate();
}

void VGameObject::DoOnGUI() {
    VLogic::DoOnGUI();
    if (auto m = _machine) m->DoOnGUI();
}

void VGameObject::DoDestroy() {
    if (!isDestroyed() && _machine) {
        std::shared_ptr<VGameObjectMachine> m = std::move(_machine);
        _machine = nullptr;
        // With the handlers gone, states left during the machine's teardown no longer call back
        // into this object.
        m->onEnterState.Remove(_enterHandle);
        m->onLeaveState.Remove(_leaveHandle);
        if (!m->isDestroyed()) m->DoDestroy();
    }
    VLogic::DoDestroy();
}

// ---- machine and states ----

void VGameObjectMachine::OnAnimatorNormalizedUpdate(bool inTransition, int layer, float normalizedTime) {
    if (auto state = LogicCast<VGameObjectState>(trunkState()))
        state->OnAnimatorNormalizedUpdate(inTransition, layer, normalizedTime);
}

bool VGameObjectState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    if (!gameObjectMachine()) {
        DoComplete(stateArgs, false);
        return false;
    }
    if (!VState::DoEnter(preState, stateArgs)) return false;
    _enterDT = engine::WallClock::Now();
    return true;
}

bool VGameObjectState::DoMerge(const VStateArgsPtr& stateArgs) {
    if (!VState::DoMerge(stateArgs)) return false;
    // A merge restarts the time limit, as a fresh entry does.
    _enterDT = engine::WallClock::Now();
    return true;
}

void VGameObjectState::DoUpdate() {
    VLogic::DoUpdate();
    // A limit of -1 means none. With 500, a state still in progress is completed once 501 whole
    // milliseconds have passed on the wall clock, and it leaves in this same update.
    const int limit = _exitMillSecond();
    if (limit != -1 && _phase == EStatePhase::Doing) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(engine::WallClock::Now() - _enterDT).count();
        if (elapsed > limit) {
            LogInfo("state time out " + std::to_string(limit) + " millsecond");
            _phase = EStatePhase::Complete;
        }
    }
    if (_phase == EStatePhase::Complete)
        if (auto m = machine()) m->Leave(GetType());
}

}  // namespace framework

#pragma once
#include <chrono>
#include <memory>

#include "framework/core/VState.h"
#include "framework/core/VStateMachine.h"

namespace framework {

class VGameObject;

// The state machine of one wrapped scene object.
class VGameObjectMachine : public VStateMachine {
    ENGINE_TYPE(VGameObjectMachine, VStateMachine)
public:
    explicit VGameObjectMachine(const std::shared_ptr<VGameObject>& owner) : _gameobject(owner) {}

    std::shared_ptr<VGameObject> gameobject() const { return _gameobject.lock(); }
    template <class T>
    std::shared_ptr<T> GetGameObject() const {
        return LogicCast<T>(std::static_pointer_cast<VLogic>(gameobject()));
    }

protected:
    // Animator progress for the entered state, when it is a VGameObjectState.
    void OnAnimatorNormalizedUpdate(bool inTransition, int layer, float normalizedTime);

private:
    std::weak_ptr<VGameObject> _gameobject;  // the owner holds the machine
};

// A state of a VGameObjectMachine, optionally ending itself after a wall-clock time limit.
class VGameObjectState : public VState {
    ENGINE_TYPE(VGameObjectState, VState)
public:
    using VState::VState;

    std::shared_ptr<VGameObjectMachine> gameObjectMachine() const { return LogicCast<VGameObjectMachine>(machine()); }

    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
    bool DoMerge(const VStateArgsPtr& stateArgs) override;
    void DoUpdate() override;

    // -1: no time limit.
    virtual int _exitMillSecond() const { return -1; }
    virtual void OnAnimatorNormalizedUpdate(bool /*inTransition*/, int /*layer*/, float /*normalizedTime*/) {}

protected:
    std::chrono::system_clock::time_point _enterDT;
};

}  // namespace framework

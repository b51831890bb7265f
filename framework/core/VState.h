#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/VLogic.h"
#include "framework/core/VStateArgs.h"

namespace framework {

enum class EStatePhase : int32_t { Empty = 0, Doing = 1, Break = 2, Complete = 3 };

class VStateMachine;
class VState;
using VStatePtr = std::shared_ptr<VState>;

// A state of a VStateMachine. A state ends itself by setting _phase to Complete or Break;
// its machine leaves it at the machine's next update.
class VState : public VLogic {
    ENGINE_TYPE(VState, VLogic)
public:
    explicit VState(const std::shared_ptr<VStateMachine>& machine);

    // Null once the state is destroyed or the machine is gone.
    std::shared_ptr<VStateMachine> machine() const { return _machine.lock(); }
    virtual EStatePhase phase() const { return _phase; }

    virtual bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs);
    // True absorbs a new entry request while already entered.
    virtual bool DoMerge(const VStateArgsPtr& stateArgs);
    virtual bool DoLeave(const VStatePtr& nextState);
    void DoDestroy() override;

    // Delivers stateArgs->onComplete(isComplete) from the next update of the timed-callback
    // service, never from inside the caller.
    static void DoComplete(const VStateArgsPtr& stateArgs, bool isComplete);

protected:
    // Weak: the machine owns its states.
    std::weak_ptr<VStateMachine> _machine;
    EStatePhase _phase = EStatePhase::Empty;
    VStateArgsPtr _wStateArgs;
};

}  // namespace framework

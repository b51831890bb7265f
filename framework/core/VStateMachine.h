#pragma once
#include <memory>
#include <vector>

#include "framework/core/VModule.h"
#include "framework/core/VState.h"

namespace framework {

// A module whose registered logic objects are states; holds at most one entered (trunk) state.
// Enter and leave events are queued and raised at the machine's next update; completion reports
// go through the timed-callback service. A subclass that overrides the untyped Enter or Leave
// should add `using VStateMachine::Enter;` (or Leave) to keep the typed forms visible.
class VStateMachine : public VModule {
    ENGINE_TYPE(VStateMachine, VModule)
public:
    using TypeEvent = VMulticast<Type>;

    // Raised with the type of each entered state, and for each left state with the type the
    // leave was asked for (the state's own type when it was replaced).
    TypeEvent onEnterState;
    TypeEvent onLeaveState;

    bool RegistState(const VStatePtr& state);
    VStatePtr GetState(Type type) const;
    template <class T>
    std::shared_ptr<T> GetState() const {
        return LogicCast<T>(GetState(T::StaticType()));
    }
    template <class T>
    bool isInState() const {
        VStatePtr resolved = GetState(T::StaticType());
        return resolved && _trunkState && _trunkState->GetType() == resolved->GetType();
    }
    const VStatePtr& trunkState() const { return _trunkState; }

    virtual bool Enter(Type targetType, const VStateArgsPtr& stateArgs);
    template <class T>
    bool Enter(const VStateArgsPtr& stateArgs) {
        return Enter(T::StaticType(), stateArgs);
    }
    virtual bool Leave(Type targetType);
    template <class T>
    bool Leave() {
        return Leave(T::StaticType());
    }
    // Called at every update that ends without a trunk state.
    virtual void WhileThunkStateIsNull() {}

    void DoUpdate() override;
    void DoDestroy() override;

private:
    void Queue(Type type, bool enter);

    std::vector<Type> _changeStateList;
    std::vector<bool> _stateMarkList;  // true: entry, false: leave; parallel to _changeStateList
    VStatePtr _trunkState;
};

}  // namespace framework

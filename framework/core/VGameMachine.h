#pragma once
#include "framework/core/VStateMachine.h"

namespace framework {

// The game state machine: the entry object drives it before every module in each pass.
class VGameMachine : public VStateMachine {
    ENGINE_TYPE(VGameMachine, VStateMachine)
public:
    // Registers the packaged-asset cache state, the content-server cache state and the loading
    // state, in that order.
    void Initialize() override;
};

}  // namespace framework

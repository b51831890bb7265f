#pragma once
#include "framework/core/VStateMachine.h"

namespace framework {

// The game state machine: the entry object drives it before every module in each pass.
// Its own states (launch, asset-cache, loading) register in Initialize once they exist.
class VGameMachine : public VStateMachine {
    ENGINE_TYPE(VGameMachine, VStateMachine)
public:
    void Initialize() override;
};

}  // namespace framework

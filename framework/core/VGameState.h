#pragma once
#include <memory>

#include "framework/core/VState.h"
#include "framework/core/VStateArgs.h"

namespace framework {

class VGameMachine;

// Entry arguments of a game state: a completion callback and the state's share of the loading
// bar. The free argument array stays empty.
class VGameStateArgs : public VStateArgs {
public:
    VGameStateArgs(CompleteCallback onComplete, float progressStart, float progressEnd);

    float progressStart = 0;
    float progressEnd = 1;
    float progressTotal = 1;
};

using VGameStateArgsPtr = std::shared_ptr<VGameStateArgs>;

// A state of the game machine; the loading panels show its progress while it is the trunk state.
class VGameState : public VState {
    ENGINE_TYPE(VGameState, VState)
public:
    using VState::VState;

    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
    // 0..1, what the loading panel shows for this state.
    virtual float progress() const { return 0; }
    // True while the state cannot go on until a server answers; the loading panel says so.
    virtual bool waitingForNetwork() const { return false; }

    // The owning machine when it is a game machine, else null.
    std::shared_ptr<VGameMachine> gameMachine() const;
    float progressStart() const { return _gameStateArgs ? _gameStateArgs->progressStart : 0.f; }
    float progressEnd() const { return _gameStateArgs ? _gameStateArgs->progressEnd : 1.f; }
    float progressTotal() const { return _gameStateArgs ? _gameStateArgs->progressTotal : 1.f; }

protected:
    VGameStateArgsPtr _gameStateArgs;
};

}  // namespace framework

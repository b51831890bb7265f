/*
 * Checks and stores the loading-bar share a game state is entered with, refusing entry arguments
 * of another kind.
 */
#include "framework/core/VGameState.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "framework/core/VGameMachine.h"

namespace framework {

VGameStateArgs::VGameStateArgs(CompleteCallback onComplete, float start, float end)
    : VStateArgs(std::move(onComplete)) {
    progressStart = std::clamp(start, 0.f, 1.f);
    // The end is never below the start: 0.6 and 0.4 give 0.6 and 0.6, a total of 0.
    progressEnd = std::clamp(end, progressStart, 1.f);
    progressTotal = progressEnd - progressStart;
}

bool VGameState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    auto gameArgs = std::dynamic_pointer_cast<VGameStateArgs>(stateArgs);
    // Null arguments are allowed and leave the accessors at 0, 1 and 1; a wrong type is reported
    // as failed before entry is refused.
    if (stateArgs && !gameArgs) {
        engine::Log::Error("参数错误");
        DoComplete(stateArgs, false);
        return false;
    }
    if (!VState::DoEnter(preState, stateArgs)) return false;
    _gameStateArgs = gameArgs;
    return true;
}

std::shared_ptr<VGameMachine> VGameState::gameMachine() const { return LogicCast<VGameMachine>(machine()); }

}  // namespace framework

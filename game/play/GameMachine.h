#pragma once
#include "framework/core/VGameMachine.h"
#include "framework/core/VGameState.h"

// A game state with nothing added; registered by the game machine, never entered.
class GamingState : public framework::VGameState {
    ENGINE_TYPE(GamingState, framework::VGameState)
  public:
    using framework::VGameState::VGameState;
};

// The game's root state machine: the framework's states plus the play state.
class GameMachine : public framework::VGameMachine {
    ENGINE_TYPE(GameMachine, framework::VGameMachine)
  public:
    void Initialize() override;
};

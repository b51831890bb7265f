/*
 * Adds GamingState after the framework's own setup; the machine must already be shared_ptr-owned.
 */
#include "game/play/GameMachine.h"

void GameMachine::Initialize() {
    framework::VGameMachine::Initialize();
    auto self = std::static_pointer_cast<framework::VStateMachine>(shared_from_this());
    RegistState(std::make_shared<GamingState>(self));
}

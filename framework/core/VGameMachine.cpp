/*
 * Registers the launch states; the machine must already be owned by a shared_ptr, or
 * shared_from_this throws, as each state is handed one.
 */
#include "framework/core/VGameMachine.h"

#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VLoadingState.h"

namespace framework {

void VGameMachine::Initialize() {
    auto self = std::static_pointer_cast<VStateMachine>(shared_from_this());
    RegistState(std::make_shared<VPackAssetsCacheState>(self));
    RegistState(std::make_shared<VCDNAssetsCacheState>(self));
    RegistState(std::make_shared<VLoadingState>(self));
}

}  // namespace framework

#include "framework/core/VGameMachine.h"

namespace framework {

void VGameMachine::Initialize() {}

}  // namespace framework

#pragma once
#include "framework/core/VLogic.h"

namespace framework {

// A message-handle logic object, registered and driven by VMsgHandleModule.
class VMsgHandle : public VLogic {
    ENGINE_TYPE(VMsgHandle, VLogic)
};

}  // namespace framework

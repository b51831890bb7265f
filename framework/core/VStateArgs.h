#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "framework/core/VCallBackModule.h"

namespace framework {

// Arguments of one entry into a state. Derived records add their own fields.
class VStateArgs {
public:
    using CompleteCallback = std::function<void(bool)>;

    explicit VStateArgs(CompleteCallback onComplete = nullptr, ObjectArray args = {})
        : onComplete(std::move(onComplete)), args(std::move(args)) {}
    virtual ~VStateArgs() = default;

    // Called once when the entry ends: true only when the state reached Complete.
    CompleteCallback onComplete;
    ObjectArray args;
};

using VStateArgsPtr = std::shared_ptr<VStateArgs>;

}  // namespace framework

#pragma once
#include <memory>

#include "framework/core/VModule.h"
#include "framework/core/VMsgHandle.h"

namespace framework {

// A module whose registered handles are also driven at once.
class VMsgHandleModule : public VModule {
    ENGINE_TYPE(VMsgHandleModule, VModule)
public:
    bool AddLogic(const VLogicPtr& logic, bool replaceParent) override;

    std::shared_ptr<VMsgHandle> GetMsgHandle(Type t) const;
    template <class T>
    std::shared_ptr<T> GetMsgHandle() const {
        return GetLogic<T>();
    }
};

}  // namespace framework

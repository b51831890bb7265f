#pragma once
#include <memory>

#include "engine/core/Object.h"

namespace framework {

// Finds the handles of one live object in long lists: handles are compared by their shared
// count alone, so none is locked and the objects they name are not visited. A null or
// destroyed object is named by no handle, as a handle of it reads as null.
class HandleMatch {
public:
    explicit HandleMatch(const engine::Object* object) {
        if (object && !object->isDestroyed()) _identity = object->weak_from_this();
    }

    template <class T>
    bool operator()(const engine::Ref<T>& ref) const {
        return !_identity.expired() && !ref.weak().owner_before(_identity) &&
               !_identity.owner_before(ref.weak());
    }

private:
    std::weak_ptr<const engine::Object> _identity;
};

}  // namespace framework

#pragma once
#include <memory>
#include <string>

#include "framework/core/VGameObject.h"
#include "framework/core/VMultInstancePool.h"

namespace framework {

// A wrapper that has its object at once: taken from a pool by short path, an empty object
// from the transform pool, or an object its creator gives.
class VSyncGamObject : public VGameObject {
    ENGINE_TYPE(VSyncGamObject, VGameObject)
public:
    // The path's template must already be in the pool: taking at once never loads.
    VSyncGamObject(std::string syncBundlePath, std::shared_ptr<VMultInstancePool> syncPool)
        : _syncPool(std::move(syncPool)), _syncBundlePath(std::move(syncBundlePath)), _byPath(true) {}
    // The given object stays untouched; without one an empty pooled object is used.
    explicit VSyncGamObject(engine::GameObject* specifyGameObject) : _specifyGameObject(specifyGameObject) {}

    virtual std::shared_ptr<VMultInstancePool> pool() const { return _syncPool; }
    engine::GameObject* specifyGameObject() const { return _specifyGameObject.get(); }

    void DoDestroy() override;

protected:
    void Init() override;
    // Name, zero world position and rotation, unit scale, layer 0 throughout.
    void ResetTaken();

    std::shared_ptr<VMultInstancePool> _syncPool;
    std::string _syncBundlePath;
    engine::Ref<engine::GameObject> _specifyGameObject;

private:
    // The transform pool an empty object came from, to give it back to the same one.
    std::weak_ptr<VMultInstancePool> _transformPool;
    bool _byPath = false;
    bool _hadSpecify = false;
};

}  // namespace framework

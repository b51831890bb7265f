#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "framework/core/V.h"
#include "framework/core/VModule.h"
#include "framework/core/VNoneInstancePool.h"

namespace framework {

// Owns every asset pool: creates them when it initialises, drives them each frame in
// registration order, finds them by type and cleans them up when a scene load starts.
class VPoolModule : public VModule {
    ENGINE_TYPE(VPoolModule, VModule)
public:
    static constexpr const char* POOL_GAMEOBJECT_NAME = "Pool";

    // Finds the group root left by an earlier run, or makes it; it survives scene loads.
    VPoolModule();

    engine::GameObject* poolGroupRoot() const { return _poolGroupRoot.get(); }

    void Initialize() override;
    bool AddLogic(const VLogicPtr& logic, bool replaceParent) override;

    VNoneInstancePoolPtr GetPool(Type type) const;
    template <class T>
    std::shared_ptr<T> GetPool() const {
        return LogicCast<T>(GetPool(T::StaticType()));
    }
    // Every pool's clean-up without force, in registration order.
    void GC();

    // The pool of the running entry object's pool module, or null.
    template <class T>
    static std::shared_ptr<T> Find() {
        auto module = V::Module<VPoolModule>();
        return module ? module->GetPool<T>() : nullptr;
    }

private:
    engine::Ref<engine::GameObject> _poolGroupRoot;
};

}  // namespace framework

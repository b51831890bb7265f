/*
 * Builds the fixed set of pools and gathers their root objects under one group object that
 * outlives scene changes. AddLogic is the single way in: it registers the pool, puts it on the
 * drive list and attaches its root, so Initialize only has to list the pools in the order they
 * should run.
 */
#include "framework/core/VPoolModule.h"

#include "engine/core/World.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VMainfestPool.h"
#include "framework/core/VPools.h"
#include "framework/core/VShaderPool.h"
#include "framework/core/VTransformPool.h"
#include "framework/ui_data/VSheetDataPool.h"

namespace framework {

VPoolModule::VPoolModule() {
    engine::GameObject* root = engine::World::Find(POOL_GAMEOBJECT_NAME);
    // Find may return an object of the same name nested inside a scene; only one without a parent
    // is reused, otherwise a new root is made.
    if (!root || root->transform().parent() != nullptr) root = engine::GameObject::Create(POOL_GAMEOBJECT_NAME).get();
    engine::World::DontDestroyOnLoad(root);
    _poolGroupRoot = engine::Ref<engine::GameObject>(root);
}

void VPoolModule::Initialize() {
    VModule::Initialize();
    VAtlas::RegisterComponent();
    AddLogic(std::make_shared<VMainfestPool>(), true);
    AddLogic(std::make_shared<VSheetDataPool>(), true);
    AddLogic(std::make_shared<VShaderPool>(), true);
    AddLogic(std::make_shared<VTransformPool>(), true);
    AddLogic(std::make_shared<VTexturePool>(), true);
    AddLogic(std::make_shared<VAudioPool>(), true);
    AddLogic(std::make_shared<VComponentPool>(), true);
    AddLogic(std::make_shared<VPanelPool>(), true);
    AddLogic(std::make_shared<VAtlasPool>(), true);
    AddLogic(std::make_shared<VPrefabPool>(), true);
    AddLogic(std::make_shared<VEffectPool>(), true);
    AddLogic(std::make_shared<VUIEffectPool>(), true);
}

bool VPoolModule::AddLogic(const VLogicPtr& logic, bool replaceParent) {
    // A logic refused by the base is neither driven nor attached.
    if (!VModule::AddLogic(logic, replaceParent)) return false;
    AddToDirveList(logic);
    // Logics that aren't pools are still driven, but have no root to attach.
    if (auto pool = LogicCast<VNoneInstancePool>(logic)) {
        engine::GameObject* root = pool->assetRoot();
        if (root && _poolGroupRoot) root->transform().SetParent(&_poolGroupRoot->transform(), false);
    }
    return true;
}

VNoneInstancePoolPtr VPoolModule::GetPool(Type type) const { return LogicCast<VNoneInstancePool>(GetLogic(type)); }

void VPoolModule::GC() {
    // Walks a copy, as callbacks run during unloading may change the module's list; a pool
    // destroyed by an earlier one's callbacks is skipped below.
    const std::vector<VLogicPtr> all = allLogicList();
    for (const auto& logic : all)
        if (auto pool = LogicCast<VNoneInstancePool>(logic))
            if (!pool->isDestroyed()) pool->GC(false);
}

}  // namespace framework

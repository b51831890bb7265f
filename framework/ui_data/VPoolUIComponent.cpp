/*
 * Borrows an instance of a component template from the pool, places it under the parent with a
 * neutral transform, and hands it back on destruction. If the pool or the instance is missing, the
 * component wraps null and the placement is skipped.
 */
#include "framework/ui_data/VPoolUIComponent.h"

#include "framework/core/V.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VUIModule.h"

namespace framework {

VPoolUIComponent::VPoolUIComponent(std::string prefabName, engine::Transform* parent)
    : _prefabName(std::move(prefabName)) {
    auto ui = V::UIModule();
    const std::string shortPath = ui ? ui->GetUIAssetShortPath(_prefabName, EUIAsset::Component)
                                     : VUIModule::UIAssetShortPath(_prefabName, EUIAsset::Component);
    auto pool = VPoolModule::Find<VComponentPool>();
    Wrap(pool ? pool->GetInstance(shortPath) : nullptr);

    engine::GameObject* go = gameobject();
    if (!go) return;
    if (parent) {
        go->SetLayerRecursively(parent->gameObject()->layer());
        if (go->transform().parent() != parent) go->transform().SetParent(parent, true);
    } else if (go->transform().parent() != nullptr) {
        go->transform().SetParent(nullptr, true);
    }
    if (engine::RectTransform* rt = recttransform()) {
        // Reset after parenting, so the values are relative to the new parent and replace whatever
        // the instance carried. An object without a RectTransform is neither reset nor activated
        // here.
        rt->setAnchoredPosition3D({0, 0, 0});
        go->transform().setLocalScale({1, 1, 1});
        go->transform().setLocalRotation(0);
        go->SetActive(true);
    }
}

void VPoolUIComponent::DoDestroy() {
    // Keeps a second destroy from handing the same object to the pool twice.
    if (isDestroyed()) return;
    if (engine::GameObject* go = gameobject())
        if (auto pool = VPoolModule::Find<VComponentPool>()) pool->RetrieveInstance(go, destroyInstance());
    VUIComponent::DoDestroy();
}

}  // namespace framework

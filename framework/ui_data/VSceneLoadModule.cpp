/*
 * Runs one loader at a time and ties it to the loading state through the callbacks of a
 * VLoadingHost. Initialize installs those callbacks, EnterLoading leaves the open scene and makes
 * a loader current, and DoLateUpdate lets go of it once its progress is 1. DoDestroy puts an empty
 * host in place, but only if Initialize had installed one.
 */
#include "framework/ui_data/VSceneLoadModule.h"

#include "framework/core/V.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VScene.h"
#include "framework/ui_data/VSceneModule.h"

namespace framework {

VSceneLoadModule::VSceneLoadModule() : VSceneLoadModule(nullptr) {}

VSceneLoadModule::VSceneLoadModule(VLaunchLoaderPtr launchLoader)
    : _launchLoader(launchLoader ? std::move(launchLoader) : std::make_shared<VLaunchLoader>()) {}

void VSceneLoadModule::Initialize() {
    VModule::Initialize();
    std::weak_ptr<VLogic> weak = weak_from_this();
    // The installed host can outlive this module, so its callbacks hold a weak pointer and lock it
    // on each call; a shared one would keep the module alive.
    auto self = [weak] { return std::static_pointer_cast<VSceneLoadModule>(weak.lock()); };
    VLoadingHost host;
    host.EnterLoading = [self](const VMultBatchLoaderPtr& loader) {
        auto module = self();
        return module && !module->isDestroyed() && module->EnterLoading(loader);
    };
    host.currentLoader = [self]() -> VMultBatchLoaderPtr {
        auto module = self();
        return module ? module->currentLoader() : nullptr;
    };
    host.IsSceneLoader = [](const VMultBatchLoaderPtr& loader) { return LogicCast<VSceneLoader>(loader) != nullptr; };
    host.SceneLoadFailed = [](const VMultBatchLoaderPtr& loader) {
        auto sceneLoader = LogicCast<VSceneLoader>(loader);
        return sceneLoader && sceneLoader->sceneLoadFailed();
    };
    host.EnterScene = [](const VLogicPtr& scene) {
        if (auto module = V::SceneMudule()) module->EnterScene(LogicCast<VScene>(scene));
    };
    VLoadingHost::Install(std::move(host));
    _hosting = true;
}

bool VSceneLoadModule::EnterLoading(const VMultBatchLoaderPtr& loader) {
    if (!loader) return false;
    // The current loader passes this check once its progress is 1, and is then entered again.
    if (loader == _currentLoader && loader->progress() != 1) return true;
    // Comes before Enter, so the scene is gone even if the loader then refuses; _currentLoader
    // stays as it was in that case.
    if (auto sceneModule = V::SceneMudule()) sceneModule->LeaveCurrent();
    if (auto poolModule = V::PoolModule()) poolModule->GC();
    if (!loader->Enter()) return false;
    if (_currentLoader && _currentLoader != loader) RemoveFromDirveList({_currentLoader}, false, true);
    _currentLoader = loader;
    AddToDirveList(loader);
    return true;
}

void VSceneLoadModule::DoLateUpdate() {
    VModule::DoLateUpdate();
    if (!_currentLoader || _currentLoader->progress() != 1) return;
    // Archives are read when the launch loader finishes, not after scene loaders.
    if (LogicCast<VLaunchLoader>(_currentLoader)) {
        if (auto archive = V::ArchiveModule()) archive->ReadAll();
    }
    // A finished loader stays with whoever made it.
    RemoveFromDirveList({_currentLoader}, false, false);
    _currentLoader = nullptr;
}

void VSceneLoadModule::DoDestroy() {
    // A torn-down module hands loading back to nobody.
    if (_hosting) VLoadingHost::Install({});
    _hosting = false;
    _currentLoader = nullptr;
    VModule::DoDestroy();
}

}  // namespace framework

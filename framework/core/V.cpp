/*
 * Answers requests for the program's shared services by way of the one entry object. Module
 * getters go through Cached, which reuses a weak reference and asks the entry again once the
 * module is gone or destroyed. The functions ending in Logic hand out the same objects as
 * VLogicPtr: the conversion needs complete module types, which are included here, so the header's
 * typed templates can cast the result with forward declarations alone.
 */
#include "framework/core/V.h"

#include "framework/core/VLoadModule.h"
#include "framework/core/VLoadingState.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VScene.h"
#include "framework/ui_data/VSceneLoadModule.h"
#include "framework/ui_data/VSceneModule.h"

#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VUIModule.h"

namespace framework {

std::shared_ptr<VGameMachine> V::GameMachine() {
    VEntry* entry = VEntry::instance();
    return entry ? entry->gameMachine() : nullptr;
}

// The pointer leads into the entry object itself, so it must not be kept beyond the entry's life;
// callers fetch it again instead of storing it.
VConfig* V::GameConfig() {
    VEntry* entry = VEntry::instance();
    return entry ? &entry->config() : nullptr;
}

std::shared_ptr<VCallBackModule> V::CallBackModule() { return Cached<VCallBackModule>(_callBackModule); }

namespace {
std::weak_ptr<VLoadModule> g_loadModule;
std::weak_ptr<VPoolModule> g_poolModule;
std::weak_ptr<VSceneModule> g_sceneModule;
std::weak_ptr<VSceneLoadModule> g_sceneLoaderModule;
}  // namespace

std::shared_ptr<VLoadModule> V::LoadModule() { return Cached<VLoadModule>(g_loadModule); }

std::shared_ptr<VPoolModule> V::PoolModule() { return Cached<VPoolModule>(g_poolModule); }

VLogicPtr V::PoolModuleLogic() { return PoolModule(); }

std::shared_ptr<VNoneInstancePool> V::Pool(const engine::TypeInfo* t) {
    auto module = PoolModule();
    return module ? module->GetPool(t) : nullptr;
}

VLogicPtr V::PoolLogic(const engine::TypeInfo* t) { return Pool(t); }

std::shared_ptr<VSceneModule> V::SceneMudule() { return Cached<VSceneModule>(g_sceneModule); }

VLogicPtr V::SceneModuleLogic() { return SceneMudule(); }

std::shared_ptr<VSceneLoadModule> V::SceneLoaderModule() { return Cached<VSceneLoadModule>(g_sceneLoaderModule); }

VLogicPtr V::SceneLoaderModuleLogic() { return SceneLoaderModule(); }

void V::Launch2Scene(const std::shared_ptr<VSceneLoader>& loader, const std::shared_ptr<VScene>& scene,
                     std::function<void(bool)> callBack) {
    VEntry* entry = VEntry::instance();
    auto machine = GameMachine();
    // Without an entry or a machine no state is entered, and callBack is dropped without being
    // called.
    if (!entry || !machine) return;
    // The launch shares add up to the point the bar has already reached: shares of 0.1, 0.2 and
    // 0.3 start the loading state at 0.6 and leave it the last 0.4.
    const float start =
        entry->packAssetProgressTotal() + entry->cdnAssetProgressTotal() + entry->launchLoaderProgressTotal();
    auto args = std::make_shared<LoadingStateArgs>(loader, scene, std::move(callBack), start, 1.0f);
    machine->Enter<VLoadingState>(args);
}

namespace {
std::weak_ptr<VUIModule> g_uiModule;
}

std::shared_ptr<VUIModule> V::UIModule() { return Cached<VUIModule>(g_uiModule); }

VLogicPtr V::UIModuleLogic() { return UIModule(); }

// The panel is looked up in the current UI module on each call, so a module replaced after a
// restart is followed.
VLogicPtr V::PanelLogic(const engine::TypeInfo* t) {
    auto module = UIModule();
    return module ? module->GetPanel(t) : nullptr;
}

namespace {
std::weak_ptr<VArchiveModule> g_archiveModule;
std::weak_ptr<VAudioModule> g_audioModule;
}  // namespace

std::shared_ptr<VArchiveModule> V::ArchiveModule() { return Cached<VArchiveModule>(g_archiveModule); }

VLogicPtr V::ArchiveModuleLogic() { return ArchiveModule(); }

std::shared_ptr<VAudioModule> V::AudioModule() { return Cached<VAudioModule>(g_audioModule); }

std::shared_ptr<VMsgHandleModule> V::MsgHandleModule() { return Cached<VMsgHandleModule>(_msgHandleModule); }

std::shared_ptr<VMsgHandle> V::MsgHandle(const engine::TypeInfo* t) {
    auto module = MsgHandleModule();
    return module ? module->GetMsgHandle(t) : nullptr;
}

}  // namespace framework

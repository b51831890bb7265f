#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/TypeInfo.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VConfig.h"
#include "framework/core/VEntry.h"
#include "framework/core/VGameMachine.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VMsgHandleModule.h"

namespace framework {

class VArchiveModule;
class VAudioModule;
class VLoadModule;
class VPoolModule;
class VNoneInstancePool;
class VSheetDataPool;
class VSceneModule;
class VSceneLoadModule;
class VSceneLoader;
class VScene;
class VUIModule;

// Static locator of the entry object's services. Module references are cached weakly and
// fetched again from the entry object whenever the cached one is gone or destroyed, so the
// locator stays valid across a restart. Main thread only. Without an entry object every
// answer is null.
class V {
public:
    V() = delete;

    // The framework's log switch.
    static bool logEnable() { return IsShowLog(); }
    static void setLogEnable(bool on) { SetShowLog(on); }

    static std::shared_ptr<VGameMachine> GameMachine();
    template <class T>
    static std::shared_ptr<T> GameMachine() {
        return LogicCast<T>(GameMachine());
    }

    static VConfig* GameConfig();
    template <class T>
    static T* GameConfig() {
        return engine::TypeCast<T>(GameConfig());
    }

    static std::shared_ptr<VCallBackModule> CallBackModule();

    static std::shared_ptr<VLoadModule> LoadModule();

    static std::shared_ptr<VPoolModule> PoolModule();
    template <class T>
    static std::shared_ptr<T> PoolModule() {
        return LogicCast<T>(PoolModuleLogic());
    }
    // The pool module's pool of that type.
    static std::shared_ptr<VNoneInstancePool> Pool(const engine::TypeInfo* t);
    template <class T>
    static std::shared_ptr<T> Pool() {
        return LogicCast<T>(PoolLogic(T::StaticType()));
    }
    // The loaded table of row type T (see VSheetDataPool::SheetData); callers include
    // framework/ui_data/VSheetDataPool.h.
    template <class T, class Pool = VSheetDataPool>
    static std::shared_ptr<T> SheetData(const std::string& xlsxName = "") {
        return Pool::template SheetData<T>(xlsxName);
    }

    static std::shared_ptr<VSceneModule> SceneMudule();
    template <class T>
    static std::shared_ptr<T> SceneMudule() {
        return LogicCast<T>(SceneModuleLogic());
    }
    static std::shared_ptr<VSceneLoadModule> SceneLoaderModule();
    template <class T>
    static std::shared_ptr<T> SceneLoaderModule() {
        return LogicCast<T>(SceneLoaderModuleLogic());
    }
    // Enters the loading state with the loader and the scene, the bar running from the end of
    // the launch shares to 1; no panel is opened.
    static void Launch2Scene(const std::shared_ptr<VSceneLoader>& loader, const std::shared_ptr<VScene>& scene,
                             std::function<void(bool)> callBack);

    static std::shared_ptr<VUIModule> UIModule();
    template <class T>
    static std::shared_ptr<T> UIModule() {
        return LogicCast<T>(UIModuleLogic());
    }
    // The UI module's registered panel of that type.
    template <class T>
    static std::shared_ptr<T> Panel() {
        return LogicCast<T>(PanelLogic(T::StaticType()));
    }

    static std::shared_ptr<VArchiveModule> ArchiveModule();
    template <class T>
    static std::shared_ptr<T> ArchiveModule() {
        return LogicCast<T>(ArchiveModuleLogic());
    }

    static std::shared_ptr<VAudioModule> AudioModule();

    // No entry object registers a message-handle module, so these answer null in this program.
    static std::shared_ptr<VMsgHandleModule> MsgHandleModule();
    template <class T>
    static std::shared_ptr<T> MsgHandleModule() {
        return Cached<T>(_msgHandleModule);
    }
    static std::shared_ptr<VMsgHandle> MsgHandle(const engine::TypeInfo* t);
    template <class T>
    static std::shared_ptr<T> MsgHandle() {
        auto module = MsgHandleModule();
        return module ? module->GetMsgHandle<T>() : nullptr;
    }

    // Fetched on every call, never cached.
    template <class T>
    static std::shared_ptr<T> Module() {
        VEntry* entry = VEntry::instance();
        return entry ? entry->GetModule<T>() : nullptr;
    }

private:
    static VLogicPtr PoolModuleLogic();
    static VLogicPtr PoolLogic(const engine::TypeInfo* t);
    static VLogicPtr SceneModuleLogic();
    static VLogicPtr SceneLoaderModuleLogic();
    static VLogicPtr ArchiveModuleLogic();
    static VLogicPtr UIModuleLogic();
    static VLogicPtr PanelLogic(const engine::TypeInfo* t);

    // The cache holds the family's module; a typed form answers it only when it is a T, and
    // replaces it only when it is gone or destroyed.
    template <class T, class C>
    static std::shared_ptr<T> Cached(std::weak_ptr<C>& cache) {
        std::shared_ptr<C> module = cache.lock();
        if (!module || module->isDestroyed()) {
            module = Module<T>();
            cache = module;
        }
        if constexpr (std::is_same_v<T, C>)
            return module;  // already checked when it was looked up
        else
            return LogicCast<T>(module);
    }

    static inline std::weak_ptr<VCallBackModule> _callBackModule;
    static inline std::weak_ptr<VMsgHandleModule> _msgHandleModule;
};

}  // namespace framework

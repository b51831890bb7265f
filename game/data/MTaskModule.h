#pragma once
#include <memory>

#include "engine/runtime/Log.h"
#include "framework/core/VModule.h"
#include "game/data/MTask.h"

// Owns the five daily task chains, registered in the order the task panel lists them.
class MTaskModule : public framework::VModule {
    ENGINE_TYPE(MTaskModule, framework::VModule)
  public:
    void Initialize() override;
    // Initialises every chain; the launch loader calls it once the data tables are in.
    void DoInitAllTask();

    // The registered chain of type T, initialised first when it is not yet; null with an error
    // when no such chain is registered.
    template <class T>
    std::shared_ptr<T> GetTask() {
        auto task = GetLogic<T>();
        if (!task) {
            engine::Log::Error("无法获取未注册的任务类");
            return nullptr;
        }
        if (!task->IsInited()) task->DoInitTask();
        return task;
    }
    template <class T>
    void DoInitTask() {
        if (auto task = GetLogic<T>()) task->DoInitTask();
    }

    std::shared_ptr<MAddStarsTask> GetAddStarsTask() { return Cached(_mAddStarsTask); }
    std::shared_ptr<MPassLevelTask> GetPassLevelTask() { return Cached(_mPassLevelTask); }
    std::shared_ptr<MUsePropTask> GetUsePropTask() { return Cached(_mUsePropTask); }
    std::shared_ptr<MUnlockSkinTask> GetUnlockSkinTask() { return Cached(_mUnlockSkinTask); }
    std::shared_ptr<MBreakBlockTask> GetBreakBlockTask() { return Cached(_mBreakBlockTask); }

  private:
    template <class T>
    std::shared_ptr<T> Cached(std::weak_ptr<T>& cache) {
        auto task = cache.lock();
        if (task && !task->isDestroyed()) return task;
        task = GetTask<T>();
        cache = task;
        return task;
    }

    std::weak_ptr<MBreakBlockTask> _mBreakBlockTask;
    std::weak_ptr<MPassLevelTask> _mPassLevelTask;
    std::weak_ptr<MUnlockSkinTask> _mUnlockSkinTask;
    std::weak_ptr<MAddStarsTask> _mAddStarsTask;
    std::weak_ptr<MUsePropTask> _mUsePropTask;
};

using MTaskModulePtr = std::shared_ptr<MTaskModule>;

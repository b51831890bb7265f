#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "framework/core/VLogic.h"

namespace framework {

class VBundle;
using VBundlePtr = std::shared_ptr<VBundle>;

// One weighted stage of a multi-batch loader: its load action asks the pools for assets, the
// bundles the load module creates meanwhile are collected, and once they have all loaded the
// initialisation step and then the completion step run.
class VBatchLoader : public VLogic {
    ENGINE_TYPE(VBatchLoader, VLogic)
public:
    using LoadAction = std::function<void()>;

    // `actionKey` names the action for duplicate checks (e.g. the member operation it runs);
    // without one an action is unlike every other.
    VBatchLoader(float totalProgress, LoadAction loadAction, const void* actionKey = nullptr);

    float totalProgress() const { return _totalProgress; }
    const LoadAction& loadAction() const { return _loadAction; }
    // Tells stages apart when their actions are compared (two stages without action are equal).
    const void* loadActionKey() const { return _loadActionKey; }
    bool complete() const { return _doneComplete; }

    void DoUpdate() override;

    virtual float progress() const;
    virtual void StartLoad();
    virtual void AddBundle(const VBundlePtr& bundle);
    virtual float loadProgress() const { return _loadProgress; }
    virtual void InitAsset() {}
    virtual float initProgress() const { return 1; }
    virtual void LoadComplete() {}

private:
    float _totalProgress;
    LoadAction _loadAction;
    const void* _loadActionKey = nullptr;
    float _loadProgress = 0;
    VBundlePtr _updateBundle;
    bool _beginAdd = false;
    std::vector<VBundlePtr> _bundleList;
    bool _doneInitAsset = false;
    bool _doneComplete = false;
};

using VBatchLoaderPtr = std::shared_ptr<VBatchLoader>;

// The first stage of a scene load: the empty transit scene replaces the open scenes, then the
// load module frees every bundle nobody uses any more.
class VEmptySceneBatchLoader : public VBatchLoader {
    ENGINE_TYPE(VEmptySceneBatchLoader, VBatchLoader)
public:
    VEmptySceneBatchLoader(float totalProgress, LoadAction loadAction, const void* actionKey = nullptr);
    const std::string& sceneName() const { return _sceneName; }

    void InitAsset() override;
    float initProgress() const override;
    void LoadComplete() override;

private:
    std::shared_ptr<engine::AsyncOperation> _asyncOperation;
    std::string _sceneName;
};

enum class EWMultBatchLoaderState { Waiting = 0, Loading = 1, Complete = 2 };

// Runs its stages one after the other and reports one progress 0..1, the weighted sum of
// its stages. Runs once: completion clears the stages.
class VMultBatchLoader : public VLogic {
    ENGINE_TYPE(VMultBatchLoader, VLogic)
public:
    void AddBatchLoader(const VBatchLoaderPtr& batchLoader);
    void AddBundle(const VBundlePtr& bundle);

    float progress() const { return _progress; }
    EWMultBatchLoaderState currentState() const { return _currentState; }
    const VBatchLoaderPtr& currentBatch() const { return _currentBatch; }
    const std::vector<VBatchLoaderPtr>& allBatchLoader() const { return _allBatchLoader; }

    void DoUpdate() override;

    virtual bool Enter();
    virtual void LoadComplete() {}

private:
    std::vector<VBatchLoaderPtr> _allBatchLoader;
    EWMultBatchLoaderState _currentState = EWMultBatchLoaderState::Waiting;
    VBatchLoaderPtr _currentBatch;
    float _progress = 0;
};

using VMultBatchLoaderPtr = std::shared_ptr<VMultBatchLoader>;

// What loading needs of the scene layer (the scene-loading module and the scene module),
// which installs it when it exists. Until then nothing can run a loader: EnterLoading is
// refused and no batch is current.
struct VLoadingHost {
    // Starts driving the loader once per frame; false when it is refused.
    std::function<bool(const VMultBatchLoaderPtr& loader)> EnterLoading;
    // The loader being driven, or null.
    std::function<VMultBatchLoaderPtr()> currentLoader;
    // Whether the loader brings in a scene bundle (a scene loader).
    std::function<bool(const VMultBatchLoaderPtr& loader)> IsSceneLoader;
    // Whether the scene loader finished without a usable scene bundle.
    std::function<bool(const VMultBatchLoaderPtr& loader)> SceneLoadFailed;
    // Enters the scene object that came with the loading state's arguments.
    std::function<void(const VLogicPtr& scene)> EnterScene;

    static VLoadingHost& Current();
    // An empty host takes the scene layer away again.
    static void Install(VLoadingHost host);
};

}  // namespace framework

/*
 * Drives a load as weighted stages, one at a time, and reports one progress figure.
 * VMultBatchLoader accepts stages while Waiting; after Enter, its updates advance the current
 * stage, start the next when that one is complete, and add up the weighted progress. A stage runs
 * its load action once, averages the progress of the bundles passed to AddBundle during that call,
 * then calls InitAsset and waits on initProgress. The stage weights have to add up to 1, since the
 * loader finishes only when the sum reaches it.
 */
#include "framework/core/VBatchLoader.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/VBundle.h"
#include "framework/core/VLoadModule.h"

namespace framework {

namespace {
const char* StateName(EWMultBatchLoaderState s) {
    switch (s) {
        case EWMultBatchLoaderState::Waiting: return "Waiting";
        case EWMultBatchLoaderState::Loading: return "Loading";
        case EWMultBatchLoaderState::Complete: return "Complete";
    }
    return "";
}

// The transit scene is an empty scene of the package: loading it only replaces the open scenes.
class TransitSceneLoad : public engine::AsyncOperation {
    ENGINE_TYPE(TransitSceneLoad, engine::AsyncOperation)
public:
    explicit TransitSceneLoad(std::string sceneName) : _sceneName(std::move(sceneName)) {}

private:
    bool Execute() override {
        engine::World::Get().ChangeScene(_sceneName);
        return true;
    }
    std::string _sceneName;
};

// "Ostrel/Empty" loaded by path; the scene takes the file name.
constexpr const char* kTransitScenePath = "Ostrel/Empty";
// With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string is kept.
// "Ostrel/Empty" gives "Empty".
std::string FileNameWithoutExtension(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    return name;
}
}  // namespace

VBatchLoader::VBatchLoader(float totalProgress, LoadAction loadAction, const void* actionKey)
    : _totalProgress(totalProgress), _loadAction(std::move(loadAction)) {
    _loadActionKey = _loadAction ? (actionKey ? actionKey : this) : nullptr;
}

// The factors multiply: a stage of weight 0.4 with its bundles loaded and its initialisation at
// 0.5 counts 1 * 0.5 * 0.4 = 0.2.
float VBatchLoader::progress() const { return loadProgress() * initProgress() * _totalProgress; }

void VBatchLoader::StartLoad() {
    if (!_loadAction) return;
    // Moved out first so that the action runs once. The explicit null is needed because a
    // moved-from std::function has an unspecified state, and DoUpdate takes an empty _loadAction
    // as the sign that the stage may proceed.
    LoadAction action = std::move(_loadAction);
    _loadAction = nullptr;
    _beginAdd = true;
    action();
    _beginAdd = false;
}

void VBatchLoader::AddBundle(const VBundlePtr& bundle) {
    // Bundles are accepted only while StartLoad is inside the action; one reported later is
    // refused and not waited for.
    if (!_beginAdd) {
        engine::Log::Error("逻辑异常……");
        return;
    }
    if (!bundle || std::find(_bundleList.begin(), _bundleList.end(), bundle) != _bundleList.end()) return;
    _bundleList.push_back(bundle);
}

void VBatchLoader::DoUpdate() {
    VLogic::DoUpdate();
    if (_loadAction) return;
    if (_loadProgress != 1) {
        float sum = 0;
        for (size_t i = 0; i < _bundleList.size();) {
            _updateBundle = _bundleList[i];
            const float p = _updateBundle->progress();
            // The exact comparison works because a bundle reports exactly 1 once it has finished
            // and its callbacks have run, and less before. Finished bundles leave the list, so two
            // bundles at 1 and 0.5 give 0.5, not 0.75.
            if (p == 1) {
                _bundleList.erase(_bundleList.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                sum += p;
                ++i;
            }
        }
        _updateBundle = nullptr;
        _loadProgress = _bundleList.empty() ? 1.f : sum / static_cast<float>(_bundleList.size());
    }
    // InitAsset and LoadComplete fall in different updates, so initProgress is first tested one
    // update after InitAsset could start its work.
    if (!_doneInitAsset) {
        if (loadProgress() == 1) {
            _doneInitAsset = true;
            InitAsset();
        }
    } else if (!_doneComplete) {
        if (initProgress() == 1) {
            _doneComplete = true;
            LoadComplete();
        }
    }
}

VEmptySceneBatchLoader::VEmptySceneBatchLoader(float totalProgress, LoadAction loadAction, const void* actionKey)
    : VBatchLoader(totalProgress, std::move(loadAction), actionKey),
      _sceneName(FileNameWithoutExtension(kTransitScenePath)) {}

void VEmptySceneBatchLoader::InitAsset() {
    _asyncOperation = std::make_shared<TransitSceneLoad>(_sceneName);
    engine::AssetSystem::Enqueue(_asyncOperation);
}

float VEmptySceneBatchLoader::initProgress() const {
    // No operation means it has not begun or LoadComplete has released it; 1 then leaves the
    // stage's progress to the other factors.
    if (!_asyncOperation) return 1;
    if (!_asyncOperation->isDone()) return std::clamp(_asyncOperation->progress(), 0.f, 1.f);
    // A finished operation is not enough: until the world reports the transit scene as open the
    // value stays at 0.99, and DoUpdate, which waits for exactly 1, does not complete the stage.
    return engine::World::Get().sceneName() == _sceneName ? 1.f : 0.99f;
}

void VEmptySceneBatchLoader::LoadComplete() {
    _asyncOperation = nullptr;
    if (auto loadModule = VLoadModule::Current()) loadModule->GC();
}

void VMultBatchLoader::AddBatchLoader(const VBatchLoaderPtr& batchLoader) {
    if (_currentState != EWMultBatchLoaderState::Waiting) {
        engine::Log::Error(std::string(StateName(_currentState)) + " 状态下不能再追加加载请求," +
                           (batchLoader ? batchLoader->GetType()->name : "null"));
        return;
    }
    if (!batchLoader) return;
    // The newcomer's weight is counted first: with 0.3 and 0.5 queued, another 0.3 gives 1.1 and
    // is refused. A stage already in the list is ignored without a message.
    float total = batchLoader->totalProgress();
    for (const auto& b : _allBatchLoader) {
        if (b == batchLoader) return;
        if (b->loadActionKey() == batchLoader->loadActionKey()) {
            engine::Log::Error("重复的加载需求!");
            return;
        }
        total += b->totalProgress();
    }
    if (total > 1.f) {
        engine::Log::Error("总进度大于1,当前不可追加下载任务!");
        return;
    }
    _allBatchLoader.push_back(batchLoader);
}

void VMultBatchLoader::AddBundle(const VBundlePtr& bundle) {
    if (_currentBatch) _currentBatch->AddBundle(bundle);
}

bool VMultBatchLoader::Enter() {
    if (_currentState != EWMultBatchLoaderState::Waiting) return false;
    _currentState = EWMultBatchLoaderState::Loading;
    return true;
}

void VMultBatchLoader::DoUpdate() {
    VLogic::DoUpdate();
    switch (_currentState) {
        case EWMultBatchLoaderState::Complete:
            _allBatchLoader.clear();
            _currentBatch = nullptr;
            _progress = 1;
            // The state is still Complete during this call, so AddBatchLoader and Enter are
            // refused from inside it; stages are accepted again only after it returns.
            LoadComplete();
            _currentState = EWMultBatchLoaderState::Waiting;
            return;
        case EWMultBatchLoaderState::Loading: {
            if (_currentBatch) {
                // A finished stage is dropped here and the loop below starts the next one in the
                // same update.
                if (_currentBatch->complete())
                    _currentBatch = nullptr;
                else
                    _currentBatch->DoUpdate();
            }
            _progress = 0;
            // Held: a stage's action may add bundles, which reach the stage through currentBatch.
            const std::vector<VBatchLoaderPtr> stages = _allBatchLoader;
            for (const auto& stage : stages) {
                if (!_currentBatch && !stage->complete()) {
                    _currentBatch = stage;
                    stage->StartLoad();
                }
                // Summed anew from 0 on each Loading update: with weights 0.3 and 0.7, a finished
                // first stage and a half-done second give 0.3 + 0.35 = 0.65.
                _progress += stage->progress();
            }
            if (_progress >= 1) {
                // Held just below the end: 1 is reported only by the Complete branch on the next
                // update, right before LoadComplete runs.
                _progress = 0.99f;
                _currentState = EWMultBatchLoaderState::Complete;
            }
            return;
        }
        case EWMultBatchLoaderState::Waiting:
            return;
    }
}

VLoadingHost& VLoadingHost::Current() {
    static VLoadingHost host;
    return host;
}

void VLoadingHost::Install(VLoadingHost host) { Current() = std::move(host); }

}  // namespace framework

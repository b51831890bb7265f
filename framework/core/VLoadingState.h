#pragma once
#include <memory>

#include "framework/core/VBatchLoader.h"
#include "framework/core/VGameState.h"

namespace framework {

// Entry arguments of the loading state: the loader to run and, optionally, the scene object to
// enter once it has finished.
class LoadingStateArgs : public VGameStateArgs {
public:
    LoadingStateArgs(VMultBatchLoaderPtr loader, VLogicPtr scene, CompleteCallback onComplete, float progressStart,
                     float progressEnd);
    LoadingStateArgs(VMultBatchLoaderPtr loader, VLogicPtr scene);
    LoadingStateArgs(VMultBatchLoaderPtr loader, CompleteCallback onComplete, float progressStart, float progressEnd);

    VMultBatchLoaderPtr loader;
    VLogicPtr scene;
};

using LoadingStateArgsPtr = std::shared_ptr<LoadingStateArgs>;

// Runs one multi-batch loader through the scene-loading module and, once it has finished,
// enters the scene that came with the arguments. It cannot be left before its loader is at 1.
class VLoadingState : public VGameState {
    ENGINE_TYPE(VLoadingState, VGameState)
public:
    using VGameState::VGameState;

    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
    void DoUpdate() override;
    bool DoLeave(const VStatePtr& nextState) override;
    float progress() const override;

private:
    LoadingStateArgsPtr _loadingStateArgs;
    bool _startloader = false;
};

}  // namespace framework

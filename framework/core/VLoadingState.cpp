/*
 * Hands a loader to the hooks of VLoadingHost, polls it once per update and, when it is finished,
 * enters the scene given with the arguments. Entry stores the arguments, the first update starts
 * the loader, and later updates move the phase to Complete or Break. That phase, together with the
 * loader's progress, then decides whether the state may be left.
 */
#include "framework/core/VLoadingState.h"

#include <typeinfo>

#include "engine/runtime/Log.h"

namespace framework {

LoadingStateArgs::LoadingStateArgs(VMultBatchLoaderPtr loader, VLogicPtr scene, CompleteCallback onComplete,
                                   float progressStart, float progressEnd)
    : VGameStateArgs(std::move(onComplete), progressStart, progressEnd),
      loader(std::move(loader)),
      scene(std::move(scene)) {}

// Without a callback or a range of its own, the load covers the whole span from 0 to 1.
LoadingStateArgs::LoadingStateArgs(VMultBatchLoaderPtr loader, VLogicPtr scene)
    : LoadingStateArgs(std::move(loader), std::move(scene), nullptr, 0, 1) {}

LoadingStateArgs::LoadingStateArgs(VMultBatchLoaderPtr loader, CompleteCallback onComplete, float progressStart,
                                   float progressEnd)
    : LoadingStateArgs(std::move(loader), nullptr, std::move(onComplete), progressStart, progressEnd) {}

bool VLoadingState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    // Exactly this type: a derived record may carry what this state cannot honour.
    auto args = (stateArgs && typeid(*stateArgs) == typeid(LoadingStateArgs))
                    ? std::static_pointer_cast<LoadingStateArgs>(stateArgs)
                    : nullptr;
    // The caller is answered with failure before the refusal is returned, so a wrong argument type
    // does not leave it waiting.
    if (!args || !args->loader) {
        engine::Log::Error("Loading状态参数异常，无法进入Loading!");
        DoComplete(stateArgs, false);
        return false;
    }
    // The fields change only after the base has accepted the entry.
    if (!VGameState::DoEnter(preState, stateArgs)) return false;
    _loadingStateArgs = args;
    // Assets nothing references are freed with their last holder, so there is nothing to
    // unload here.
    _startloader = false;
    return true;
}

void VLoadingState::DoUpdate() {
    VGameState::DoUpdate();
    if (_phase != EStatePhase::Doing || !_loadingStateArgs) return;
    const VMultBatchLoaderPtr& loader = _loadingStateArgs->loader;
    VLoadingHost& host = VLoadingHost::Current();
    // The flag is raised before the hook runs, so the loader is handed over once per entry even
    // when the hook fails.
    if (!_startloader) {
        _startloader = true;
        if (!host.EnterLoading || !host.EnterLoading(loader)) {
            engine::Log::Error(std::string("进入 ") + loader->GetType()->name + " 失败……");
            // Nothing was loaded: the caller must take its failure path.
            _phase = EStatePhase::Break;
        }
        // Progress is first read in the next update, even if the loader is already at 1.
        return;
    }
    if (loader->progress() != 1) return;
    if (const VLogicPtr& scene = _loadingStateArgs->scene) {
        // A missing hook counts as a refusal here, while a missing SceneLoadFailed hook below
        // counts as no failure.
        if (!host.IsSceneLoader || !host.IsSceneLoader(loader)) {
            engine::Log::Error("只有使用WSceneLoader加载的资源才可以进入VScene……");
            // The scene asked for was never entered.
            _phase = EStatePhase::Break;
            return;
        }
        if (host.SceneLoadFailed && host.SceneLoadFailed(loader)) {
            engine::Log::Error("场景资源加载失败,无法进入 " + std::string(scene->GetType()->name));
            _phase = EStatePhase::Break;
            return;
        }
        // The phase is Complete before the scene is entered, so code run by EnterScene already
        // sees a finished state.
        _phase = EStatePhase::Complete;
        if (host.EnterScene) host.EnterScene(scene);
        return;
    }
    _phase = EStatePhase::Complete;
}

bool VLoadingState::DoLeave(const VStatePtr& nextState) {
    // A failed hand-over never started the loader, so it cannot hold the state.
    if (_phase != EStatePhase::Break && _loadingStateArgs && _loadingStateArgs->loader &&
        _loadingStateArgs->loader->progress() != 1)
        return false;
    // The arguments are released only once the base agrees to leave; a refused leave keeps the
    // state able to go on updating.
    if (!VGameState::DoLeave(nextState)) return false;
    _startloader = false;
    _loadingStateArgs = nullptr;
    return true;
}

// Maps the loader's own 0 to 1 onto the range of the arguments: with start 0.2, end 0.6 and the
// loader at 0.5 the result is 0.4. Without arguments it is 0, not the start value.
float VLoadingState::progress() const {
    if (!_loadingStateArgs || !_loadingStateArgs->loader) return 0;
    return progressStart() + _loadingStateArgs->loader->progress() * (progressEnd() - progressStart());
}

}  // namespace framework

#pragma once
#include <memory>

#include "framework/core/VLaunchLoader.h"
#include "framework/core/VModule.h"

namespace framework {

// Runs one multi-batch loader at a time: the launch loader at start-up, then scene loaders.
// Starting a loader first leaves the current scene and cleans the pools. While initialised it
// is what the loading state hands its loader to.
class VSceneLoadModule : public VModule {
    ENGINE_TYPE(VSceneLoadModule, VModule)
public:
    // Without a launch loader a plain one is made.
    VSceneLoadModule();
    explicit VSceneLoadModule(VLaunchLoaderPtr launchLoader);

    const VLaunchLoaderPtr& launchLoader() const { return _launchLoader; }
    const VMultBatchLoaderPtr& currentLoader() const { return _currentLoader; }

    // False for a null loader or one that refuses to enter; true (and nothing changes) for
    // the loader already running.
    bool EnterLoading(const VMultBatchLoaderPtr& loader);

    void Initialize() override;
    void DoLateUpdate() override;
    void DoDestroy() override;

private:
    VLaunchLoaderPtr _launchLoader;
    VMultBatchLoaderPtr _currentLoader;
    bool _hosting = false;
};

using VSceneLoadModulePtr = std::shared_ptr<VSceneLoadModule>;

}  // namespace framework

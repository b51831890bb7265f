#include "framework/ui_data/VSceneLoader.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VBundle.h"
#include "framework/core/VLoadModule.h"

namespace framework {

namespace {
// Keys naming the stage actions, so a second stage with the same action is refused.
const char kSceneStage = 0;
const char kOtherStage = 0;
}  // namespace

VSceneLoader::VSceneLoader(std::string sceneBundlePath) : _sceneBundlePath(std::move(sceneBundlePath)) {
    AddBatchLoader(std::make_shared<VEmptySceneBatchLoader>(0.1f, nullptr));
    AddBatchLoader(std::make_shared<VBatchLoader>(0.65f, [this] { LoadScene(); }, &kSceneStage));
    // Through the virtual operation, so a derived loader's override runs.
    AddBatchLoader(std::make_shared<VBatchLoader>(0.25f, [this] { LoadOther(); }, &kOtherStage));
}

void VSceneLoader::LoadScene() {
    auto loadModule = V::LoadModule();
    if (!loadModule) {
        engine::Log::Error("场景资源加载失败 " + _sceneBundlePath + ",没有加载模块");
        _sceneLoadFailed = true;
        return;
    }
    std::weak_ptr<VLogic> weak = weak_from_this();
    const std::string path = _sceneBundlePath;
    auto bundle = loadModule->LoadAsset(path, [weak, path](const VBundlePtr& b) {
        // The stage completes either way; a failed scene is only kept from being entered.
        if (b && !b->inValidBundle() && b->GetAsset()) return;
        engine::Log::Error("场景资源加载失败 " + path);
        if (auto self = std::static_pointer_cast<VSceneLoader>(weak.lock())) self->_sceneLoadFailed = true;
    });
    if (!bundle) {
        engine::Log::Error("场景资源加载失败 " + path);
        _sceneLoadFailed = true;
    }
}

}  // namespace framework

#pragma once
#include <memory>
#include <string>

#include "framework/core/VBatchLoader.h"

namespace framework {

// Brings in one scene bundle in three stages: the transit scene replaces the open scenes (0.1),
// the scene bundle is loaded and its scene replaces the transit scene (0.65), then whatever
// LoadOther asks the pools for (0.25). Only derived loaders are made.
class VSceneLoader : public VMultBatchLoader {
    ENGINE_TYPE(VSceneLoader, VMultBatchLoader)
public:
    const std::string& sceneBundlePath() const { return _sceneBundlePath; }

    // The scene bundle was refused or held no scene; its scene must not be entered.
    bool sceneLoadFailed() const { return _sceneLoadFailed; }

    void LoadScene();
    // Overrides ask the pools for what the scene needs and call this.
    virtual void LoadOther() {}

protected:
    explicit VSceneLoader(std::string sceneBundlePath);

private:
    std::string _sceneBundlePath;
    bool _sceneLoadFailed = false;
};

using VSceneLoaderPtr = std::shared_ptr<VSceneLoader>;

// Adds nothing to its base.
class VSingleSceneLoader : public VSceneLoader {
    ENGINE_TYPE(VSingleSceneLoader, VSceneLoader)
public:
    explicit VSingleSceneLoader(std::string sceneBundlePath) : VSceneLoader(std::move(sceneBundlePath)) {}
};

}  // namespace framework

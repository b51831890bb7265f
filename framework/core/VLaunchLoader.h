#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/VBatchLoader.h"

namespace framework {

class VMainfestPool;

// Loads, once per run, what the game needs before its first scene, in four stages weighted
// 0.1, 0.3, 0.4 and 0.2: the manifests, the shaders, every data table, then the shader warm-up
// and the spare empty objects.
class VLaunchLoader : public VMultBatchLoader {
    ENGINE_TYPE(VLaunchLoader, VMultBatchLoader)
public:
    // Where the stages send their requests. Empty members fall back to the pool module's pools;
    // the engine's shader warm-up has no fallback, so until its layer installs it that step
    // does nothing.
    struct Pools {
        std::function<std::shared_ptr<VMainfestPool>()> manifestPool;
        // Shader pool / data-table pool: the asset at the short path, without callback.
        std::function<void(const std::string& shortPath)> loadShader;
        std::function<void(const std::string& shortPath)> loadStaticData;
        // The engine's warm-up of every shader.
        std::function<void()> warmupAllShaders;
        // Transform pool: `count` idle empty objects made ahead.
        std::function<void(uint32_t count)> preInstanceTransforms;
    };
    static Pools& pools();
    static constexpr uint32_t kSpareObjectCount = 200;

    // The last two stages call the virtual operations when they run, so a derived loader's
    // overrides are what runs.
    VLaunchLoader();

    void LoadAllMainfest();
    void LoadAllShader();
    virtual void LoadAllStaticData();
    virtual void LoadOtherAssets();

    static bool warmupAllShaders() { return _warmupAllShaders; }

private:
    static inline bool _warmupAllShaders = false;
};

using VLaunchLoaderPtr = std::shared_ptr<VLaunchLoader>;

}  // namespace framework

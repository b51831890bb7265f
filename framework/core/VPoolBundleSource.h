#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace framework {

// What the pools need of the load module: a main asset by short path, answered in a later
// frame with the bundle's configuration path and its asset (null when it delivered nothing),
// and the give-back of one bundle use.
class VPoolBundleSource {
public:
    using LoadBack = std::function<void(const std::string& configPath, const std::shared_ptr<engine::Object>& asset)>;

    virtual ~VPoolBundleSource() = default;
    virtual void LoadAsset(const std::string& shortPath, LoadBack completion) = 0;
    virtual void UnLoadBundle(const std::string& shortPath) = 0;

    // The load module of the running entry object, unless another source was put in its place.
    static VPoolBundleSource& Current();
    // Null puts the load module back.
    static void SetOverride(std::shared_ptr<VPoolBundleSource> source);
};

}  // namespace framework

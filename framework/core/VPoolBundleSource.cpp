#include "framework/core/VPoolBundleSource.h"

#include "engine/runtime/Log.h"
#include "framework/core/VCallBackModule.h"

namespace framework {

namespace {
// Stands in while no load module is reachable: every load is answered with no asset at the
// timed-callback service's next update, so no pool waits for ever.
class NoLoadModuleSource : public VPoolBundleSource {
public:
    void LoadAsset(const std::string& shortPath, LoadBack completion) override {
        engine::Log::Error("没有加载模块,无法加载 " + shortPath);
        if (!completion) return;
        if (auto callBacks = VCallBackModule::Current())
            callBacks->AddCallBack(0, [completion, shortPath](const ObjectArray&) { completion(shortPath, nullptr); });
    }
    void UnLoadBundle(const std::string& /*shortPath*/) override {}
};

std::shared_ptr<VPoolBundleSource>& Override() {
    static std::shared_ptr<VPoolBundleSource> source;
    return source;
}
}  // namespace

VPoolBundleSource& VPoolBundleSource::Current() {
    if (auto& o = Override()) return *o;
    static NoLoadModuleSource fallback;
    return fallback;
}

void VPoolBundleSource::SetOverride(std::shared_ptr<VPoolBundleSource> source) { Override() = std::move(source); }

}  // namespace framework

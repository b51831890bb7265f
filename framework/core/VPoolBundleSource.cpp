#include "framework/core/VPoolBundleSource.h"

#include "engine/runtime/Log.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLoadModule.h"

namespace framework {

namespace {
// Stands in while no load module is alive: every load is answered with no asset at the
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

// The load module that was initialised last; bundle callbacks become pool completions.
class LoadModuleSource : public VPoolBundleSource {
public:
    void LoadAsset(const std::string& shortPath, LoadBack completion) override {
        auto module = VLoadModule::Current();
        if (!module) {
            missing.LoadAsset(shortPath, std::move(completion));
            return;
        }
        module->LoadAsset(shortPath, [completion](const VBundlePtr& bundle) {
            if (completion) completion(bundle->configPath(), bundle->GetAsset());
        });
    }
    void UnLoadBundle(const std::string& shortPath) override {
        if (auto module = VLoadModule::Current()) module->UnLoadBundle(shortPath);
    }

private:
    NoLoadModuleSource missing;
};

std::shared_ptr<VPoolBundleSource>& Override() {
    static std::shared_ptr<VPoolBundleSource> source;
    return source;
}
}  // namespace

VPoolBundleSource& VPoolBundleSource::Current() {
    if (auto& o = Override()) return *o;
    static LoadModuleSource loadModule;
    return loadModule;
}

void VPoolBundleSource::SetOverride(std::shared_ptr<VPoolBundleSource> source) { Override() = std::move(source); }

}  // namespace framework

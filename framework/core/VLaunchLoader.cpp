/*
 * Fills the launch loader's four stages and turns them into requests to the asset pools. The
 * manifests must be there before the shader and data-table stages run, because those two pick what
 * to request from the manifest contents and request nothing when there is none. Asset and
 * spare-object requests go to the hook in pools() when one is installed, otherwise to the pool
 * found through the pool module. They carry no callback, so a stage does not itself learn when an
 * asset has arrived.
 */
#include "framework/core/VLaunchLoader.h"

#include "framework/core/VMainfestPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VShaderPool.h"
#include "framework/core/VTransformPool.h"
#include "framework/ui_data/VSheetDataPool.h"

namespace framework {

namespace {
bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first, since the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Keys naming the stage actions, so a second stage with the same action is refused.
const char kManifestStage = 0;
const char kShaderStage = 0;
const char kStaticDataStage = 0;
const char kOtherAssetsStage = 0;

std::shared_ptr<VMainfestPool> ManifestPool() {
    auto& getter = VLaunchLoader::pools().manifestPool;
    if (getter) return getter();
    auto pool = VPoolModule::Find<VMainfestPool>();
    return pool ? pool : VMainfestPool::Current();
}

void LoadShader(const std::string& shortPath) {
    if (auto& hook = VLaunchLoader::pools().loadShader) return hook(shortPath);
    if (auto pool = VPoolModule::Find<VShaderPool>()) pool->GetAsset(shortPath, VNoneInstancePool::AssetCallBack{});
}

void PreInstanceTransforms(uint32_t count) {
    if (auto& hook = VLaunchLoader::pools().preInstanceTransforms) return hook(count);
    if (auto pool = VPoolModule::Find<VTransformPool>()) pool->PreInstances("", count, VNoneInstancePool::LoadCallBack{});
}

// Data-table pool: the table asset at the short path, without callback.
void LoadStaticData(const std::string& shortPath) {
    if (auto& hook = VLaunchLoader::pools().loadStaticData) return hook(shortPath);
    if (auto pool = VPoolModule::Find<VSheetDataPool>()) pool->GetAsset(shortPath, VNoneInstancePool::AssetCallBack{});
}
}  // namespace

VLaunchLoader::Pools& VLaunchLoader::pools() {
    static Pools p;
    return p;
}

VLaunchLoader::VLaunchLoader() {
    // The weights add up to 1. The actions hold a bare this, so they must not run after the loader
    // is gone.
    AddBatchLoader(std::make_shared<VBatchLoader>(0.1f, [this] { LoadAllMainfest(); }, &kManifestStage));
    AddBatchLoader(std::make_shared<VBatchLoader>(0.3f, [this] { LoadAllShader(); }, &kShaderStage));
    AddBatchLoader(std::make_shared<VBatchLoader>(0.4f, [this] { LoadAllStaticData(); }, &kStaticDataStage));
    AddBatchLoader(std::make_shared<VBatchLoader>(0.2f, [this] { LoadOtherAssets(); }, &kOtherAssetsStage));
}

void VLaunchLoader::LoadAllMainfest() {
    if (auto pool = ManifestPool()) pool->GetAllManifest();
}

void VLaunchLoader::LoadAllShader() {
    auto pool = ManifestPool();
    if (!pool) return;
    for (const auto& [project, manifest] : pool->project2ManifestDict()) {
        if (!manifest) continue;
        // Names are looked up by the manifest's address; a manifest without an entry there is
        // skipped.
        auto names = pool->manifest2allbundlenames().find(manifest.get());
        if (names == pool->manifest2allbundlenames().end()) continue;
        const std::string prefix = VTools::GetAssetPathPrefix(project);
        for (const std::string& name : names->second)
            if (EndsWith(name, ".shader")) LoadShader(prefix + "/" + name);
    }
}

void VLaunchLoader::LoadAllStaticData() {
    auto pool = ManifestPool();
    if (!pool) return;
    auto found = pool->project2ManifestDict().find(EProject::Resources);
    if (found == pool->project2ManifestDict().end() || !found->second) return;
    const std::string prefix = VTools::GetAssetPathPrefix(EProject::Resources);
    for (const std::string& name : found->second->GetAllAssetBundles())
        if (name.find("assets/vxlsxassets") != std::string::npos && EndsWith(name, ".asset"))
            LoadStaticData(prefix + "/" + name);
}

void VLaunchLoader::LoadOtherAssets() {
    if (!_warmupAllShaders) {
        // The flag is static and set whether or not a hook is installed, so the warm-up is tried
        // once per run, while the spare objects are requested on each call.
        _warmupAllShaders = true;
        if (pools().warmupAllShaders) pools().warmupAllShaders();
    }
    PreInstanceTransforms(kSpareObjectCount);
}

}  // namespace framework

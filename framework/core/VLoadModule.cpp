/*
 * Creates, shares, counts and releases asset bundles, keyed by project and bundle name. A short
 * path is resolved to that key; CreateBundle returns the bundle already held or makes it together
 * with its direct dependencies, and puts new ones in the loading list. DoUpdate watches that list,
 * reports the average progress and raises the enter and exit notifications. UnLoadBundle only
 * lowers a count, and GC later drops loaded bundles whose count is zero. Initialize makes the
 * module current and installs a source through which the pools reach it; DoDestroy removes that
 * source.
 */
#include "framework/core/VLoadModule.h"

#include <algorithm>

#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VBatchLoader.h"
#include "framework/core/VMainfestPool.h"
#include "framework/core/VPoolBundleSource.h"

namespace framework {

namespace {
std::weak_ptr<VLoadModule>& CurrentModule() {
    static std::weak_ptr<VLoadModule> module;
    return module;
}

// The pools reach bundles through this while the module lives.
class LoadModuleSource : public VPoolBundleSource {
public:
    explicit LoadModuleSource(std::weak_ptr<VLoadModule> module) : _module(std::move(module)) {}
    void LoadAsset(const std::string& shortPath, LoadBack completion) override {
        auto module = _module.lock();
        // A request after the module is gone is dropped, and its completion is not called.
        if (!module || module->isDestroyed() || !completion) return;
        module->LoadAsset(shortPath, [completion = std::move(completion)](const VBundlePtr& bundle) {
            completion(bundle->configPath(), bundle->GetAsset());
        });
    }
    void UnLoadBundle(const std::string& shortPath) override {
        if (auto module = _module.lock(); module && !module->isDestroyed()) module->UnLoadBundle(shortPath);
    }
    // Lets DoDestroy leave the source of a newer module in place.
    bool serves(const VLoadModule* m) const { return _module.lock().get() == m; }

private:
    std::weak_ptr<VLoadModule> _module;
};

std::shared_ptr<LoadModuleSource>& InstalledSource() {
    static std::shared_ptr<LoadModuleSource> source;
    return source;
}

constexpr const char* kUriKeep = ":/?#[]@!$&'()*+,;=";
}  // namespace

std::shared_ptr<VLoadModule> VLoadModule::Current() {
    auto module = CurrentModule().lock();
    return (module && !module->isDestroyed()) ? module : nullptr;
}

VConfig& VLoadModule::AssetConfig() {
    if (VConfig* config = V::GameConfig()) return *config;
    static VConfig defaults;
    return defaults;
}

std::string VLoadModule::FullUrl(const std::string& configPath) {
    VConfig& config = AssetConfig();
    const bool remote = VAssetsCacheState::preFullAssetsIsRemote() && !config.server_asset_root_path().empty();
    const std::string& root = remote ? config.server_asset_root_path() : config.pack_asset_root_path();
    std::string url = root + configPath;
    if (url.find("http") != std::string::npos) url = VTools::EscapeUri(url, kUriKeep);
    return url;
}

engine::Hash128 VLoadModule::ManifestHash() {
    const int pre = engine::PlayerPrefs::GetInt(EPlayerPrefsName(EPlayerPrefs::Pre_manifest_version_code), 0);
    // The valid version code wins, then the pre code, then 0: with only pre saved, as 7, the hash
    // is made of 7, 0, 0, 0.
    const int code = engine::PlayerPrefs::GetInt(EPlayerPrefsName(EPlayerPrefs::Valid_full_manifest_version_code), pre);
    return engine::Hash128(static_cast<uint32_t>(code), 0, 0, 0);
}

void VLoadModule::Initialize() {
    VModule::Initialize();
    // shared_from_this needs the module to be owned by a shared_ptr already, so Initialize cannot
    // be called from a constructor.
    auto self = std::static_pointer_cast<VLoadModule>(shared_from_this());
    CurrentModule() = self;
    InstalledSource() = std::make_shared<LoadModuleSource>(self);
    VPoolBundleSource::SetOverride(InstalledSource());
}

VBundlePtr VLoadModule::FindBundle(EProject project, const std::string& bundleName) const {
    auto p = _project2BundleName2BundleDict.find(project);
    if (p == _project2BundleName2BundleDict.end()) return nullptr;
    auto b = p->second.find(bundleName);
    return b == p->second.end() ? nullptr : b->second;
}

// The list holds a bundle once, but the current batch is told on each call, so a batch that began
// later hears of the bundle as well.
void VLoadModule::AddToLoading(const VBundlePtr& bundle) {
    if (std::find(_loadingBundleList.begin(), _loadingBundleList.end(), bundle) == _loadingBundleList.end())
        _loadingBundleList.push_back(bundle);
    VLoadingHost& host = VLoadingHost::Current();
    if (!host.currentLoader) return;
    if (auto loader = host.currentLoader(); loader && loader->currentBatch()) loader->currentBatch()->AddBundle(bundle);
}

VBundlePtr VLoadModule::CreateBundle(EProject project, const std::string& folder, const std::string& bundleName,
                                     VBundle::BundleCallBack callBack) {
    if (VBundlePtr existing = FindBundle(project, bundleName)) {
        // A further request adds a dependency, which UnLoadBundle takes away again.
        existing->Depend();
        return existing;
    }
    VBundlePtr bundle;
    auto manifestPool = VMainfestPool::Current();
    // Without an entry for the project the bundle itself is loaded as a manifest bundle. A null
    // manifest under an existing entry still gives an asset bundle, with no dependencies.
    if (manifestPool && manifestPool->project2ManifestDict().count(project)) {
        const auto& manifest = manifestPool->project2ManifestDict().at(project);
        std::vector<VBundlePtr> dependList;
        // Dependencies are made first and shared. If A needs B and C, and B needs C, then C is
        // made along with B, and A's own request finds it and adds a dependency. The graph must
        // have no cycle, since a bundle is registered only after this recursion.
        if (manifest)
            for (const std::string& d : manifest->GetDirectDependencies(bundleName))
                dependList.push_back(CreateBundle(project, folder, d, nullptr));
        bundle = std::make_shared<VAssetBundle>(manifest, std::move(dependList), folder, bundleName);
    } else {
        bundle = std::make_shared<VManifestBundle>(folder, bundleName);
    }
    if (callBack) bundle->LoadBundle(std::move(callBack));
    _project2BundleName2BundleDict[project][bundleName] = bundle;
    AddToDirveList(bundle);
    AddToLoading(bundle);
    return bundle;
}

VBundlePtr VLoadModule::LoadAsset(const std::string& shortPath, VBundle::BundleCallBack callBack) {
    if (!callBack) return nullptr;
    const EProject project = VTools::GetProjectTypeByShortPath(shortPath);
    const std::string folder = VTools::GetAssetPathPrefix(project);
    VBundlePtr bundle = CreateBundle(project, folder, VTools::GetBundleNameByShortPath(shortPath), nullptr);
    bundle->AsyncLoadAsset(std::move(callBack));
    // A shared bundle may have left the loading list before; it goes back on unless its asset is
    // already there.
    if (bundle->GetAsset()) return bundle;
    AddToLoading(bundle);
    return bundle;
}

VBundlePtr VLoadModule::LoadBundle(const std::string& shortPath, VBundle::BundleCallBack callBack) {
    const EProject project = VTools::GetProjectTypeByShortPath(shortPath);
    return CreateBundle(project, VTools::GetAssetPathPrefix(project), VTools::GetBundleNameByShortPath(shortPath),
                        std::move(callBack));
}

void VLoadModule::UnLoadBundle(const std::string& shortPath) {
    const EProject project = VTools::GetProjectTypeByShortPath(shortPath);
    VBundlePtr bundle = FindBundle(project, VTools::GetBundleNameByShortPath(shortPath));
    // The count is not taken below 0. The bundle stays in the table until GC, so a request before
    // then reuses it.
    if (bundle && bundle->refCount() > 0) bundle->RemoveDepend();
}

void VLoadModule::GC() {
    std::vector<EProject> projects;
    // Keys are copied and looked up again because the tables change during the walk.
    for (const auto& [project, bundles] : _project2BundleName2BundleDict) projects.push_back(project);
    for (EProject project : projects) {
        auto& bundles = _project2BundleName2BundleDict[project];
        std::vector<std::string> names;
        for (const auto& [name, bundle] : bundles) names.push_back(name);
        for (const std::string& name : names) {
            auto it = bundles.find(name);
            if (it == bundles.end()) continue;
            VBundlePtr bundle = it->second;
            // An unfinished bundle stays even with a count of 0. One whose count reaches 0 after
            // its turn waits for the next GC.
            if (bundle->refCount() != 0 || bundle->progress() != 1) continue;
            bundles.erase(it);
            RemoveFromDirveList({bundle}, false, true);
        }
    }
}

void VLoadModule::DoUpdate() {
    // A progress of 1 means idle, so onEnterLoading is raised once, for the first bundles after a
    // quiet time.
    if (!_loadingBundleList.empty() && _progress == 1) {
        _progress = 0;
        onEnterLoading();
    }
    VModule::DoUpdate();
    if (_loadingBundleList.empty()) return;
    float sum = 0;
    for (size_t i = 0; i < _loadingBundleList.size();) {
        updateBundle = _loadingBundleList[i];
        const float p = updateBundle->progress();
        if (p == 1) {
            _loadingBundleList.erase(_loadingBundleList.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            sum += p;
            ++i;
        }
    }
    updateBundle = nullptr;
    // Finished bundles leave the average: 1, 0.5 and 0.1 give 0.6 / 2 = 0.3. The value can
    // therefore fall from one update to the next; an emptied list gives 1.
    _progress = _loadingBundleList.empty() ? 1.f : sum / static_cast<float>(_loadingBundleList.size());
    onLoadingProgress(_progress);
    if (_progress == 1) onExitLoading();
}

void VLoadModule::DoDestroy() {
    if (isDestroyed()) return;
    _project2BundleName2BundleDict.clear();
    _loadingBundleList.clear();
    // Only when the installed source is this module's own. serves() locks a weak pointer, so a
    // shared owner must still exist at this point.
    if (auto& source = InstalledSource(); source && source->serves(this)) {
        VPoolBundleSource::SetOverride(nullptr);
        source = nullptr;
    }
    onEnterLoading.Clear();
    onLoadingProgress.Clear();
    onExitLoading.Clear();
    VModule::DoDestroy();
}

}  // namespace framework

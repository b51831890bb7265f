#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Hash128.h"
#include "framework/core/VBundle.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VConfig.h"
#include "framework/core/VModule.h"
#include "framework/core/VTools.h"

namespace framework {

// Turns short paths into loaded bundles and main assets, shares each bundle among its users by
// a use count, creates the bundles a bundle depends on, fetches them through the versioned
// download cache from the package or the content server, and frees unused ones when asked.
// The registry is one per process and is cleared when the module is destroyed.
class VLoadModule : public VModule {
    ENGINE_TYPE(VLoadModule, VModule)
public:
    // The module that was initialised last, while it lives.
    static std::shared_ptr<VLoadModule> Current();

    // The run configuration; without an entry object (tools, tests) the built-in defaults.
    static VConfig& AssetConfig();
    // Where a bundle of that configuration path is fetched from: the root of the recorded
    // valid set (the server's when it came from there, else the package's) + the path.
    static std::string FullUrl(const std::string& configPath);
    // The version of a manifest bundle: the recorded valid set's code, else the latest one.
    static engine::Hash128 ManifestHash();

    // The callback runs once the main asset is loaded or the bundle is invalid, never in the
    // frame of the request. A null callback does nothing and answers null.
    VBundlePtr LoadAsset(const std::string& shortPath, VBundle::BundleCallBack callBack);
    VBundlePtr LoadBundle(const std::string& shortPath, VBundle::BundleCallBack callBack);
    // Gives back one use; never destroys anything itself.
    void UnLoadBundle(const std::string& shortPath);
    VBundlePtr CreateBundle(EProject project, const std::string& folder, const std::string& bundleName,
                            VBundle::BundleCallBack callBack);
    // Destroys every bundle that has no user and is fully loaded.
    void GC();

    float progress() const { return _progress; }
    static const std::vector<VBundlePtr>& loadingBundleList() { return _loadingBundleList; }
    // An entry dropped with its scene, as a test's world reset does, never destroys its module,
    // so the process-wide registry outlives it.
    static void ForgetRegistryForTests() {
        _project2BundleName2BundleDict.clear();
        _loadingBundleList.clear();
    }

    VMulticast<> onEnterLoading;
    VMulticast<float> onLoadingProgress;
    VMulticast<> onExitLoading;

    void Initialize() override;
    void DoUpdate() override;
    void DoDestroy() override;

private:
    VBundlePtr FindBundle(EProject project, const std::string& bundleName) const;
    void AddToLoading(const VBundlePtr& bundle);

    static inline std::map<EProject, std::map<std::string, VBundlePtr>> _project2BundleName2BundleDict;
    static inline std::vector<VBundlePtr> _loadingBundleList;
    float _progress = 1;
    VBundlePtr updateBundle;
};

}  // namespace framework

#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/BundleManifest.h"
#include "framework/core/VNoneInstancePool.h"
#include "framework/core/VTools.h"

namespace framework {

// Loads each project's manifest and keeps it, with the list of all its bundle names, for the
// whole run: its one request counts one user that nobody gives back.
class VMainfestPool : public VNoneInstancePool {
    ENGINE_TYPE(VMainfestPool, VNoneInstancePool)
public:
    using ManifestPtr = std::shared_ptr<engine::BundleManifest>;

    VMainfestPool();

    // The pool that asked for the manifests last, while it lives; the load module reads the
    // manifests from it.
    static std::shared_ptr<VMainfestPool> Current();

    // The manifest's short path per project.
    static const std::map<EProject, std::string>& project2ManifestPathDict();
    // The loaded manifest per project; null when the manifest bundle held none.
    const std::map<EProject, ManifestPtr>& project2ManifestDict() const { return _project2ManifestDict; }
    const std::map<const engine::BundleManifest*, std::vector<std::string>>& manifest2allbundlenames() const {
        return _manifest2allbundlenames;
    }

    void GetAllManifest();
    bool IsMainfestBundlesPath(const std::string& shortPath) const;
    bool IsExistedBundleName(const std::string& bundleName) const;
    bool IsValidShortPath(const std::string& shortPath) const;

    void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) override;
    void DoDestroy() override;

private:
    void MakeCurrent();

    std::map<EProject, ManifestPtr> _project2ManifestDict;
    std::map<const engine::BundleManifest*, std::vector<std::string>> _manifest2allbundlenames;
};

}  // namespace framework

/*
 * Requests the manifests through the base pool, records each one as its load comes back, and
 * answers from the recorded bundle names whether a path can be loaded. GetAllManifest must have
 * run and the load must have returned before the name checks can succeed; until then only the
 * manifest paths themselves count as valid.
 */
#include "framework/core/VMainfestPool.h"

#include <algorithm>

namespace framework {

namespace {
std::weak_ptr<VMainfestPool>& CurrentPool() {
    static std::weak_ptr<VMainfestPool> pool;
    return pool;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

VMainfestPool::VMainfestPool() : VNoneInstancePool("Manifest") {}

std::shared_ptr<VMainfestPool> VMainfestPool::Current() {
    auto pool = CurrentPool().lock();
    return (pool && !pool->isDestroyed()) ? pool : nullptr;
}

// Needs an object already owned by a shared pointer, so it cannot be called from the constructor.
void VMainfestPool::MakeCurrent() { CurrentPool() = std::static_pointer_cast<VMainfestPool>(shared_from_this()); }

// Built on the first call and unchanged afterwards. A prefix of "res" would give the path
// "res/res".
const std::map<EProject, std::string>& VMainfestPool::project2ManifestPathDict() {
    static const std::map<EProject, std::string> paths = [] {
        const std::string prefix = VTools::GetAssetPathPrefix(EProject::Resources);
        return std::map<EProject, std::string>{{EProject::Resources, prefix + "/" + prefix}};
    }();
    return paths;
}

void VMainfestPool::GetAllManifest() {
    MakeCurrent();
    for (const auto& [project, path] : project2ManifestPathDict()) GetAsset(path, AssetCallBack{});
}

void VMainfestPool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    VNoneInstancePool::OnAssetLoadBack(shortPath, asset);
    MakeCurrent();
    for (const auto& [project, path] : project2ManifestPathDict()) {
        // The first answer for a project stands, even when it was null; later ones are ignored.
        if (path != shortPath || _project2ManifestDict.count(project)) continue;
        ManifestPtr manifest = (asset && engine::TypeCast<engine::BundleManifest>(asset.get()))
                                   ? std::static_pointer_cast<engine::BundleManifest>(asset)
                                   : nullptr;
        _project2ManifestDict[project] = manifest;
        // The raw pointer is a valid key because the map filled just above keeps the manifest
        // alive.
        if (manifest) _manifest2allbundlenames[manifest.get()] = manifest->GetAllAssetBundles();
    }
}

// Compares only the end of the path, so a manifest path with a longer root in front of it matches
// too.
bool VMainfestPool::IsMainfestBundlesPath(const std::string& shortPath) const {
    for (const auto& [project, path] : project2ManifestPathDict())
        if (EndsWith(shortPath, path)) return true;
    return false;
}

bool VMainfestPool::IsExistedBundleName(const std::string& bundleName) const {
    for (const auto& [manifest, names] : _manifest2allbundlenames)
        if (std::find(names.begin(), names.end(), bundleName) != names.end()) return true;
    return false;
}

bool VMainfestPool::IsValidShortPath(const std::string& shortPath) const {
    // The manifest has to pass before any bundle name is known, since the names come out of it.
    if (IsMainfestBundlesPath(shortPath)) return true;
    const std::string bundleName = VTools::GetBundleNameByShortPath(shortPath);
    return !bundleName.empty() && IsExistedBundleName(bundleName);
}

void VMainfestPool::DoDestroy() {
    // A repeated call ends here quietly and does not reach the base.
    if (isDestroyed()) return;
    VNoneInstancePool::DoDestroy();
    _project2ManifestDict.clear();
    _manifest2allbundlenames.clear();
}

}  // namespace framework

#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Hash128.h"
#include "engine/core/Object.h"

namespace engine {

// The manifest bundle's name (also its file name in "bundle_resources/") and the name of the
// manifest asset inside it.
inline constexpr const char* kManifestBundleName = "bundle_resources";
inline constexpr const char* kManifestAssetName = "manifest";

struct ManifestEntry {
    std::string name;      // lower-case bundle name, e.g. "assets/ui/test_panel.prefab"
    Hash128 hash;          // version in the download cache
    std::string digest;    // MD5 of the bundle file, upper-case hex
    std::vector<std::string> dependencies;  // direct ones
};

// Every bundle of a package with its version, content digest and direct dependencies.
class BundleManifest : public Object {
    ENGINE_TYPE(BundleManifest, Object)
public:
    // Refuses (null, `error`) malformed entries, bad hashes and dependencies on unlisted bundles.
    static std::shared_ptr<BundleManifest> FromJson(const nlohmann::json& j, std::string* error = nullptr);
    nlohmann::json ToJson() const;

    void Add(ManifestEntry entry);
    const ManifestEntry* Find(const std::string& bundleName) const;

    std::vector<std::string> GetAllAssetBundles() const;
    // Zero hash / empty digest / no dependencies for an unlisted bundle.
    Hash128 GetAssetBundleHash(const std::string& bundleName) const;
    std::string GetAssetBundleDigest(const std::string& bundleName) const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundleName) const;
    // Every bundle reachable through dependencies, each once, nearest first.
    std::vector<std::string> GetAllDependencies(const std::string& bundleName) const;

private:
    std::map<std::string, ManifestEntry> entries_;
};

}  // namespace engine

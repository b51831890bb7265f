#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Hash128.h"

namespace engine {

class AssetBundle;

// The versioned download cache in the data folder: each bundle is kept under its name and
// version hash. Only whole bundles whose digest matches get in, so a corrupt or truncated
// download is a failed attempt, never a cached bundle.
class BundleCache {
public:
    // <persistentDataPath>/bundle_cache
    static std::string Root();
    static bool IsCached(const std::string& bundleName, const Hash128& hash);
    // Keeps `bytes` as version `hash` of `bundleName` when they are a whole bundle and, unless
    // `expectedDigest` is empty (the manifest bundle, whose digest nobody knows beforehand),
    // their MD5 equals it (either case). Written atomically; false and `error` otherwise.
    static bool Put(const std::string& bundleName, const Hash128& hash, std::string_view bytes,
                    std::string_view expectedDigest, std::string* error = nullptr);
    // The checks Put makes before it writes: `bytes` are a whole bundle and, unless
    // `expectedDigest` is empty, their MD5 equals it. False and `error` otherwise.
    static bool Verify(const std::string& bundleName, std::string_view bytes, std::string_view expectedDigest,
                       std::string* error = nullptr);
    // The cached bytes, checked again as a whole bundle and, unless `expectedDigest` is empty,
    // against the manifest's digest; nullopt when absent, and a damaged or changed copy is
    // removed so that it is fetched again.
    static std::optional<std::string> Read(const std::string& bundleName, const Hash128& hash,
                                           std::string_view expectedDigest = {});
    // Opens the cached version as a bundle; null when it is not cached (checked as Read does).
    static std::shared_ptr<AssetBundle> Load(const std::string& bundleName, const Hash128& hash,
                                             std::string_view expectedDigest = {});
    // Removes every cached bundle; false when something could not be removed.
    static bool ClearCache();

    // The cache name of a bundle fetched from `url`: what follows the last "bundle_resources/",
    // else the last path segment; any query is dropped.
    static std::string NameFromUrl(std::string_view url);
};

}  // namespace engine

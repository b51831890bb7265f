#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Hash128.h"
#include "framework/core/VBundle.h"
#include "framework/core/VGameState.h"
#include "framework/core/VTools.h"

namespace framework {

// Fills the versioned download cache with a complete, consistent set of bundles from one asset
// root: the manifest first, under a fresh version code, then every bundle it lists that the
// cache lacks in that version, several at a time, each with a bounded number of attempts.
// A complete set is recorded in the preference store as the valid one. The entry reports
// true only when the whole set got into the cache.
class VAssetsCacheState : public VGameState {
    ENGINE_TYPE(VAssetsCacheState, VGameState)
public:
    enum class ECheckState { CachingManifest = 0, CachingAssets = 1, Complete = 2 };

    // One bundle to bring into the cache.
    class CacheUnit {
    public:
        CacheUnit(EProject project, std::string assetName, std::string bundleName, std::string url,
                  engine::Hash128 hash128, std::string digest);
        ~CacheUnit();

        void DoCahe();
        bool isDone() const { return webRequest && webRequest->isDone(); }
        bool HasBundle();
        template <class T>
        std::shared_ptr<T> GetAsset() {
            return HasBundle() ? _bundle->LoadAsset<T>(assetName) : nullptr;
        }
        float progress() const;
        void Dispose();

        EProject project;
        std::string assetName;
        std::string bundleName;
        std::string url;
        engine::Hash128 hash128;
        // The manifest's digest of the bundle; empty for the manifest bundle itself.
        std::string digest;
        std::unique_ptr<VBundleRequest> webRequest;
        int cacheCount = 0;
        // Attempts that ended without a bundle.
        int failures = 0;
        // Unscaled time before which a failed unit is not tried again.
        double retryAt = 0;

    private:
        std::shared_ptr<engine::AssetBundle> _bundle;
    };
    using CacheUnitPtr = std::shared_ptr<CacheUnit>;

    VAssetsCacheState(const std::shared_ptr<VStateMachine>& machine);

    // The recorded valid set came from the content server.
    static bool preFullAssetsIsRemote();
    // The next read goes to the preference store again, as at the start of a run.
    static void ForgetPreFullAssetsIsRemote() { _preFullAssetsIsRemote = -1; }
    static uint32_t pre_manifest_version_code() { return _pre_manifest_version_code; }

    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
    void DoUpdate() override;
    bool DoLeave(const VStatePtr& nextState) override;
    float progress() const override;

    // Failed attempts at one unit after which the state counts as waiting for the network.
    static constexpr int kFailuresBeforeWaitingNotice = 3;
    // A unit still to be cached has failed that often.
    bool hasRepeatedFailures() const;

    ECheckState checkState() const { return _checkState; }
    bool isFullAsset() const { return _isFullAsset; }
    const std::vector<CacheUnitPtr>& inCachingList() const { return _inCachingList; }

    virtual std::string _assets_root() const { return ""; }
    virtual bool _force_full_asset() const { return false; }
    virtual int _retry_max_count() const { return 3; }
    // Wait before the next attempt at a unit that failed `failures` times.
    virtual double _retry_delay_seconds(int /*failures*/) const { return 0; }

private:
    void CacheManifest();
    void CacheAssets();
    std::string MakeUrl(const std::string& path) const;

    static inline int _preFullAssetsIsRemote = -1;
    static inline uint32_t _pre_manifest_version_code = 0;

    bool _isFullAsset = true;
    ECheckState _checkState = ECheckState::CachingManifest;
    std::vector<CacheUnitPtr> _waitingCacheList;
    std::vector<CacheUnitPtr> _inCachingList;
    std::map<EProject, std::shared_ptr<engine::BundleManifest>> _project2MainfestDict;
    float _fixedProgress = 0;
    float _currentCheckTotalProgress = 0;
    float _currentCheckLoadedProgress = 0;
    float _currentCheckInLoadingProgress = 0;
    std::chrono::system_clock::time_point _enterStartDTime;
    std::shared_ptr<engine::BundleManifest> _tempMainfest;
    CacheUnitPtr _tempCacheUnit;
};

// Caches from the bundles shipped in the package.
class VPackAssetsCacheState : public VAssetsCacheState {
    ENGINE_TYPE(VPackAssetsCacheState, VAssetsCacheState)
public:
    using VAssetsCacheState::VAssetsCacheState;
    std::string _assets_root() const override;
};

// Caches from the content server.
class VCDNAssetsCacheState : public VAssetsCacheState {
    ENGINE_TYPE(VCDNAssetsCacheState, VAssetsCacheState)
public:
    using VAssetsCacheState::VAssetsCacheState;
    std::string _assets_root() const override;
    // In update mode Request the server is tried practically without limit.
    int _retry_max_count() const override;
    // In update mode Request: 1 s after the first failure, doubling up to 30 s.
    double _retry_delay_seconds(int failures) const override;
    // The server keeps failing while it is tried without limit.
    bool waitingForNetwork() const override;
};

}  // namespace framework

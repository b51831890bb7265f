#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Hash128.h"
#include "engine/net/WebRequest.h"
#include "framework/core/VLogic.h"

namespace framework {

// The manifest asset's name in a project's manifest bundle, as the asset tool stores it.
inline constexpr const char* MAINFEST_ASSET_NAME = engine::kManifestAssetName;

// One fetch of a bundle through the versioned download cache. A copy of that version already
// in the cache is opened without a download. Downloaded bytes count only when they are a whole
// bundle whose digest matches the manifest's: a corrupt or truncated file is a failed attempt,
// never a cached or loaded bundle. A zero version is fetched without being cached.
class VBundleRequest {
public:
    // `digest` empty: only the manifest bundle, whose digest nobody knows beforehand.
    VBundleRequest(std::string url, engine::Hash128 hash, std::string digest);
    ~VBundleRequest();
    VBundleRequest(const VBundleRequest&) = delete;
    VBundleRequest& operator=(const VBundleRequest&) = delete;

    // The cache key of a url: what follows its last "bundle_resources/".
    static std::string CacheName(const std::string& url);
    // A local path becomes a file:// url; urls stay as they are.
    static std::string RequestUrl(const std::string& url);

    // Before Send; 0 keeps the web layer's default.
    void setTimeout(double seconds) { _timeout = seconds; }
    void Send();
    // Stops a download in flight; the request then ends with an error.
    void Abort();

    const std::string& url() const { return _url; }
    bool isDone() const;
    bool isError() const { return isDone() && !_error.empty(); }
    const std::string& error() const { return _error; }
    float downloadProgress() const;
    // Served from the cache without a download.
    bool fromCache() const { return _fromCache; }
    // The opened bundle once done without error; the request lets go of it.
    std::shared_ptr<engine::AssetBundle> TakeBundle();

private:
    void Finish(engine::WebRequest& request);

    std::string _url;
    std::string _cacheName;
    engine::Hash128 _hash;
    std::string _digest;
    double _timeout = 0;
    std::shared_ptr<engine::WebRequest> _webRequest;
    std::shared_ptr<bool> _alive;
    bool _done = false;
    bool _fromCache = false;
    std::string _error;
    std::shared_ptr<engine::AssetBundle> _bundle;
};

class VBundle;
using VBundlePtr = std::shared_ptr<VBundle>;

// One asset bundle, shared by its users through a use count, driven by the load module.
// Bundle and asset callbacks run at the first update after the frame they were asked in.
class VBundle : public VLogic {
    ENGINE_TYPE(VBundle, VLogic)
public:
    using BundleCallBack = std::function<void(const VBundlePtr& bundle)>;
    static constexpr int kMaxLoadAttempts = 3;

    VBundle(std::string folderName, std::string bundleName, engine::Hash128 hash128);

    const std::string& folderName() const { return _folderName; }
    const std::string& bundleName() const { return _bundleName; }
    const std::string& configPath() const { return _configPath; }
    const std::string& fullUrlPath() const { return _fullUrlPath; }
    const engine::Hash128& hash128() const { return _hash128; }
    int refCount() const { return _refCount; }
    bool inValidBundle() const { return _inValidBundle; }
    int faiCount() const { return _faiCount; }
    const std::shared_ptr<engine::AssetBundle>& assetbundle() const { return _assetbundle; }

    void LoadBundle(BundleCallBack callBack);
    void AsyncLoadAsset(BundleCallBack callBack);
    const std::shared_ptr<engine::Object>& GetAsset() const { return _asset; }
    template <class T>
    std::shared_ptr<T> GetAsset() const {
        return (_asset && engine::TypeCast<T>(_asset.get())) ? std::static_pointer_cast<T>(_asset) : nullptr;
    }
    template <class T>
    std::shared_ptr<T> SyncLoadAsset() {
        if (!_asset && _assetbundle && !_inValidBundle) {
            _asset = _assetbundle->LoadAsset(MainAssetName());
            if (!_asset) _inValidBundle = true;
        }
        return GetAsset<T>();
    }

    float progress() const;
    float bundleProgress() const;
    float assetProgress() const;

    void DoUpdate() override;
    void DoDestroy() override;

    virtual std::string MainAssetName() const = 0;
    virtual bool loadAble() const { return true; }
    virtual void Depend() { ++_refCount; }
    virtual void RemoveDepend() {
        if (_refCount > 0) --_refCount;
    }

protected:
    // The digest the downloaded bytes must have; empty when none is known.
    virtual std::string expectedDigest() const { return ""; }
    int _refCount = 1;

private:
    using CallBackTable = std::map<int64_t, std::vector<BundleCallBack>>;
    void SendRequest();
    void CallDue(std::vector<int64_t>& frames, CallBackTable& table, std::vector<BundleCallBack>& scratch);
    bool isSceneBundle() const;

    std::string _folderName;
    std::string _bundleName;
    std::string _configPath;
    std::string _fullUrlPath;
    engine::Hash128 _hash128;
    std::unique_ptr<VBundleRequest> _webRequest;
    std::shared_ptr<engine::AssetBundle> _assetbundle;
    std::shared_ptr<engine::AsyncOperation> _assetRequest;
    std::vector<int64_t> _asyncLoadBundleFrameIndexList;
    std::vector<BundleCallBack> _asyncLoadBundleTempCallBackList;
    CallBackTable _asyncLoadBundleCallBackDict;
    std::vector<int64_t> _asyncLoadAssetFrameIndexList;
    std::vector<BundleCallBack> _asyncLoadAssetTempCallBackList;
    CallBackTable _asyncLoadAssetCallBackDict;
    std::shared_ptr<engine::Object> _asset;
    bool _inValidBundle = false;
    bool _requestAsset = false;
    int _faiCount = 0;
};

// A bundle of ordinary assets; each direct dependency holds one use for it while it has users,
// and it is never downloaded before them.
class VAssetBundle : public VBundle {
    ENGINE_TYPE(VAssetBundle, VBundle)
public:
    VAssetBundle(std::shared_ptr<engine::BundleManifest> mainfest, std::vector<VBundlePtr> dependList,
                 std::string folderName, std::string bundleName);

    const std::vector<VBundlePtr>& dependList() const { return _dependList; }

    std::string MainAssetName() const override { return _assetName; }
    bool loadAble() const override;
    void Depend() override;
    void RemoveDepend() override;

protected:
    std::string expectedDigest() const override;

private:
    std::string _assetName;
    std::shared_ptr<engine::BundleManifest> _mainfest;
    std::vector<VBundlePtr> _dependList;
};

// The bundle holding a project's manifest; its version is the recorded manifest version code.
class VManifestBundle : public VBundle {
    ENGINE_TYPE(VManifestBundle, VBundle)
public:
    VManifestBundle(std::string folderName, std::string bundleName);
    std::string MainAssetName() const override { return MAINFEST_ASSET_NAME; }
};

}  // namespace framework

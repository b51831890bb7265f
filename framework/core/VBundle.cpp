/*
 * Loads one bundle, then on request its main asset or scene, and tells waiting callers when each
 * is ready. VBundleRequest gets the bundle from the engine's cache when a copy is there, and
 * otherwise by web request. VBundle::DoUpdate polls that request, retries after a failure, starts
 * the asset request and runs the queued callbacks, so loading advances only while it is being
 * updated. Callbacks are grouped by the frame they were added in and run in a later one.
 * VAssetBundle adds dependencies, which load first and are counted as used along with it.
 */
#include "framework/core/VBundle.h"

#include <algorithm>

#include "engine/assets/BundleCache.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Digest.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VLoadModule.h"

namespace framework {

namespace {
bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// ---- VBundleRequest

VBundleRequest::VBundleRequest(std::string url, engine::Hash128 hash, std::string digest)
    : _url(std::move(url)), _cacheName(CacheName(_url)), _hash(hash), _digest(std::move(digest)) {}

VBundleRequest::~VBundleRequest() {
    // Cleared before the abort, so that a completion raised by Abort finds the flag false and does
    // not call Finish on an object being destroyed.
    if (_alive) *_alive = false;
    if (_webRequest && !_webRequest->isDone()) _webRequest->Abort();
}

std::string VBundleRequest::CacheName(const std::string& url) { return engine::BundleCache::NameFromUrl(url); }

std::string VBundleRequest::RequestUrl(const std::string& url) {
    // An address with a scheme is used as it stands; a plain path is turned into a file URL, so
    // both go through the same web request.
    if (url.find("://") != std::string::npos) return url;
    return engine::WebRequest::FileUrl(url);
}

void VBundleRequest::Send() {
    // One object makes one attempt and a second Send is ignored, which is why VBundle creates a
    // new request for each retry.
    if (_done || _webRequest) return;
    if (_hash.isValid() && engine::BundleCache::IsCached(_cacheName, _hash)) {
        // A damaged copy is dropped by the cache and downloaded again below.
        if (auto bundle = engine::BundleCache::Load(_cacheName, _hash, _digest)) {
            // A cache hit finishes inside Send without a web request; VBundle still notices it
            // only when it next polls isDone.
            _bundle = std::move(bundle);
            _fromCache = true;
            _done = true;
            return;
        }
    }
    _webRequest = engine::WebRequest::Get(RequestUrl(_url));
    if (_timeout > 0) _webRequest->setTimeout(_timeout);
    _alive = std::make_shared<bool>(true);
    // The completion captures this without owning it. The weak flag tells it whether the request
    // still exists when the download ends.
    _webRequest->setCompletion([this, alive = std::weak_ptr<bool>(_alive)](engine::WebRequest& r) {
        if (auto a = alive.lock(); a && *a) Finish(r);
    });
    if (!_webRequest->Send()) {
        // Marked done with an error, so that the owner's poll sees a failure and can retry instead
        // of waiting for a completion.
        _error = "request not sent";
        _done = true;
    }
}

void VBundleRequest::Finish(engine::WebRequest& request) {
    _done = true;
    if (request.isNetworkError() || request.isHttpError()) {
        _error = request.error().empty() ? std::string("request failed") : request.error();
        return;
    }
    const std::vector<uint8_t>& data = request.data();
    std::string bytes(data.begin(), data.end());
    std::string why;
    if (_hash.isValid()) {
        if (!engine::BundleCache::Put(_cacheName, _hash, bytes, _digest, &why)) {
            // Put can fail because of the content or because of the storage. Verify tells the two
            // apart, and only bad content fails the request.
            if (!engine::BundleCache::Verify(_cacheName, bytes, _digest)) {
                _error = why;
                return;
            }
            // A whole, checked bundle that the cache cannot keep (a full disk): it serves from
            // memory this run and is fetched from the package again next time.
            engine::Log::Warning("bundle " + _cacheName + " loaded without its cache copy: " + why);
        }
    } else if (!_digest.empty() && !engine::EqualsIgnoreCase(engine::Md5Hex(bytes), _digest)) {
        _error = "digest mismatch for " + _cacheName;
        return;
    }
    _bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes), &why);
    if (!_bundle) _error = why.empty() ? std::string("not a bundle") : why;
}

void VBundleRequest::Abort() {
    if (_webRequest && !_webRequest->isDone()) _webRequest->Abort();
}

bool VBundleRequest::isDone() const { return _done; }

float VBundleRequest::downloadProgress() const {
    if (_done) return 1;
    return _webRequest ? _webRequest->downloadProgress() : 0.f;
}

// Hands over ownership: a second call gives null.
std::shared_ptr<engine::AssetBundle> VBundleRequest::TakeBundle() { return std::move(_bundle); }

// ---- VBundle

VBundle::VBundle(std::string folderName, std::string bundleName, engine::Hash128 hash128)
    : _folderName(std::move(folderName)), _bundleName(std::move(bundleName)), _hash128(hash128) {
    _configPath = _folderName + "/" + _bundleName;
    _fullUrlPath = VLoadModule::FullUrl(_configPath);
}

void VBundle::SendRequest() {
    _webRequest = std::make_unique<VBundleRequest>(_fullUrlPath, _hash128, expectedDigest());
    _webRequest->Send();
}

void VBundle::LoadBundle(BundleCallBack callBack) {
    // Nothing is sent while a request is open, once the bundle is there, or after it was given up.
    // The callback is queued even when the bundle is already loaded, so it never runs inside this
    // call.
    if (!_assetbundle && !_webRequest && !_inValidBundle) SendRequest();
    if (!callBack) return;
    const int64_t frame = engine::Time::frameCount();
    auto& list = _asyncLoadBundleCallBackDict[frame];
    // The frame is pushed once, with its first callback, which keeps the list in ascending order
    // as CallDue expects.
    if (list.empty()) _asyncLoadBundleFrameIndexList.push_back(frame);
    list.push_back(std::move(callBack));
}

void VBundle::AsyncLoadAsset(BundleCallBack callBack) {
    if (!callBack) return;
    const int64_t frame = engine::Time::frameCount();
    auto& list = _asyncLoadAssetCallBackDict[frame];
    if (list.empty()) _asyncLoadAssetFrameIndexList.push_back(frame);
    list.push_back(std::move(callBack));
    // From here on progress() counts the asset as well, and DoUpdate requests it once the bundle
    // is ready.
    _requestAsset = true;
}

bool VBundle::isSceneBundle() const { return EndsWith(_bundleName, ".scene"); }

float VBundle::progress() const {
    // With an asset asked for, a finished bundle and an asset at 0.5 give (1 + 0.5) / 2 = 0.75.
    return _requestAsset ? (bundleProgress() + assetProgress()) / 2 : bundleProgress();
}

float VBundle::bundleProgress() const {
    // 1 is kept for a bundle that is loaded or given up and has no callbacks waiting. Batch
    // loaders, dependents and DoDestroy test for 1, so waiting callbacks hold the value at 0.99.
    if (_assetbundle || _inValidBundle) return _asyncLoadBundleFrameIndexList.empty() ? 1.f : 0.99f;
    if (_webRequest) {
        const float p = _webRequest->downloadProgress();
        if (_webRequest->isDone() || p > 0.99f) return 0.99f;
        return std::clamp(p, 0.f, 1.f);
    }
    return 0;
}

float VBundle::assetProgress() const {
    if (_asset || _inValidBundle) return _asyncLoadAssetFrameIndexList.empty() ? 1.f : 0.99f;
    if (_assetRequest) {
        const float p = _assetRequest->progress();
        if (_assetRequest->isDone() || p > 0.99f) return 0.99f;
        return std::clamp(p, 0.f, 1.f);
    }
    return 0;
}

void VBundle::CallDue(std::vector<int64_t>& frames, CallBackTable& table, std::vector<BundleCallBack>& scratch) {
    const int64_t now = engine::Time::frameCount();
    // Holds the bundle for the whole loop, so a callback that drops the last outside reference
    // cannot destroy it midway.
    auto self = std::static_pointer_cast<VBundle>(shared_from_this());
    // Only earlier frames are due. A callback that registers another one files it under the
    // current frame, so it waits for a later update and cannot keep this loop running.
    while (!frames.empty() && frames.front() < now) {
        const int64_t frame = frames.front();
        frames.erase(frames.begin());
        // The list leaves the table before its callbacks run, since they may add entries to the
        // same table.
        scratch = std::move(table[frame]);
        table.erase(frame);
        for (auto& cb : scratch) cb(self);
        scratch.clear();
    }
}

void VBundle::DoUpdate() {
    VLogic::DoUpdate();
    if (!_inValidBundle && !_asset && !_assetbundle && !_webRequest) {
        // An idle bundle starts itself once loadAble allows it, which for an asset bundle means
        // after its dependencies.
        if (loadAble() && _faiCount < kMaxLoadAttempts) LoadBundle(nullptr);
        return;
    }
    // Finished requests are picked up on even frames only, so a result can wait one more frame;
    // progress stays at or below 0.99 meanwhile.
    const bool pollFrame = engine::Time::frameCount() % 2 == 0;
    if (pollFrame && _webRequest && _webRequest->isDone()) {
        if (_webRequest->isError()) {
            engine::Log::Error("bundle laod fail,path=" + _configPath + ",error=" + _webRequest->error());
            ++_faiCount;
            _webRequest.reset();
            // Giving up also counts as finished: progress can reach 1 and the callbacks run, so
            // they have to check what the bundle holds.
            if (_faiCount < kMaxLoadAttempts)
                SendRequest();
            else
                _inValidBundle = true;
        } else {
            _assetbundle = _webRequest->TakeBundle();
            _webRequest.reset();
        }
    }
    if (pollFrame && _assetRequest && _assetRequest->isDone()) {
        if (isSceneBundle()) {
            // A scene counts as loaded only if it is the open one at this moment; otherwise _asset
            // stays null and the bundle becomes invalid.
            if (engine::World::Get().sceneName() == MainAssetName() && _assetbundle)
                _asset = _assetbundle->LoadAsset(MainAssetName());
            if (!_asset) _inValidBundle = true;
        } else {
            auto request = std::static_pointer_cast<engine::AssetBundleRequest>(_assetRequest);
            _asset = request->asset();
            if (!_asset) _inValidBundle = true;
        }
        _assetRequest = nullptr;
    }
    // Bundle callbacks come first: while one is queued, the return below keeps a new asset request
    // from starting.
    if (!_asyncLoadBundleFrameIndexList.empty()) {
        if (_assetbundle || _inValidBundle)
            CallDue(_asyncLoadBundleFrameIndexList, _asyncLoadBundleCallBackDict, _asyncLoadBundleTempCallBackList);
        return;
    }
    if (!_asset && !_inValidBundle) {
        if (_requestAsset && _assetbundle && !_assetRequest) {
            if (isSceneBundle())
                _assetRequest = _assetbundle->LoadSceneAsync(MainAssetName());
            else
                _assetRequest = _assetbundle->LoadAssetAsync(MainAssetName());
        }
        return;
    }
    CallDue(_asyncLoadAssetFrameIndexList, _asyncLoadAssetCallBackDict, _asyncLoadAssetTempCallBackList);
}

void VBundle::DoDestroy() {
    if (isDestroyed()) return;
    // A refused destroy leaves the object as it was, so the caller has to try again later. Waiting
    // callbacks also keep progress below 1.
    if (progress() < 1) {
        engine::Log::Error("加载中的Bundle不允许中途释放……");
        return;
    }
    if (_asset) {
        if (auto scene = engine::TypeCast<engine::SceneAsset>(_asset.get())) {
            // The scene's objects are the roots not kept across scenes, while it is the open one.
            if (engine::World::Get().sceneName() == scene->name())
                for (engine::GameObject* root : engine::World::Get().Roots())
                    if (!root->keepAcrossScenes()) engine::World::DestroyImmediate(root);
        } else {
            engine::World::DestroyImmediate(_asset.get());
        }
        _asset = nullptr;
    }
    if (_assetbundle) {
        _assetbundle->Unload(true);
        _assetbundle = nullptr;
    }
    _webRequest.reset();
    VLogic::DoDestroy();
}

// ---- VAssetBundle

VAssetBundle::VAssetBundle(std::shared_ptr<engine::BundleManifest> mainfest, std::vector<VBundlePtr> dependList,
                           std::string folderName, std::string bundleName)
    : VBundle(std::move(folderName), bundleName, mainfest ? mainfest->GetAssetBundleHash(bundleName) : engine::Hash128{}),
      _assetName(engine::AssetBundle::MainAssetName(bundleName)),
      _mainfest(std::move(mainfest)),
      _dependList(std::move(dependList)) {}

bool VAssetBundle::loadAble() const {
    // A dependency that was given up reports 1 too, so it does not hold this bundle back forever.
    // An empty list gives true.
    return std::all_of(_dependList.begin(), _dependList.end(),
                       [](const VBundlePtr& d) { return d->bundleProgress() >= 1; });
}

void VAssetBundle::Depend() {
    // Read before the base call changes the count. Only the first use and the last release reach
    // the dependencies: two Depend and two RemoveDepend calls here raise and lower each dependency
    // once.
    const bool wasUnused = _refCount == 0;
    VBundle::Depend();
    if (wasUnused)
        for (auto& d : _dependList) d->Depend();
}

void VAssetBundle::RemoveDepend() {
    // An unmatched call has to stop here, before it can release the dependencies a second time.
    if (_refCount <= 0) return;
    VBundle::RemoveDepend();
    if (_refCount == 0)
        for (auto& d : _dependList) d->RemoveDepend();
}

std::string VAssetBundle::expectedDigest() const {
    return _mainfest ? _mainfest->GetAssetBundleDigest(bundleName()) : std::string();
}

// ---- VManifestBundle

VManifestBundle::VManifestBundle(std::string folderName, std::string bundleName)
    : VBundle(std::move(folderName), std::move(bundleName), VLoadModule::ManifestHash()) {}

}  // namespace framework

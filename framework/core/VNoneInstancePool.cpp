/*
 * Moves each short path through load, hold, count and unload. A request queues its callback and,
 * if nothing is held or on its way, StartLoad asks the bundle source; OnAssetLoadBack enters the
 * result and a later DoUpdate runs the callbacks. Giving an asset back only lowers its count, and
 * the asset stays held until GC or UnLoadAsset removes it. The loading list decides whether a
 * completion is still wanted, so it must be changed before anything that could trigger or outlive
 * a load.
 */
#include "framework/core/VNoneInstancePool.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/VPoolBundleSource.h"
#include "framework/core/VPoolMaps.h"

namespace framework {

namespace {
// Removes the first match only and keeps the order of the rest; false when there was none.
template <class V, class X>
bool EraseValue(V& v, const X& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

using poolmaps::Keys;
using poolmaps::Take;
}  // namespace

VNoneInstancePool::VNoneInstancePool(const std::string& pollName) : _pollName(pollName) {
    auto root = engine::GameObject::Create(pollName);
    root->SetActive(false);  // whatever is parked under it stays out of sight
    _assetRoot = root;
}

// Gives no bundle uses back by itself; that happens in DoDestroy through GC(true).
VNoneInstancePool::~VNoneInstancePool() = default;

bool VNoneInstancePool::IsLoading(const std::string& shortPath) const {
    return std::find(_inLoadingPathList.begin(), _inLoadingPathList.end(), shortPath) !=
           _inLoadingPathList.end();
}

VNoneInstancePool::AssetPtr VNoneInstancePool::HeldAsset(const std::string& shortPath) const {
    auto it = _path2AssetDict.find(shortPath);
    return it == _path2AssetDict.end() ? nullptr : it->second;
}

std::vector<std::string> VNoneInstancePool::ManagedPaths() const { return Keys(_shortPath2UseCountDict); }

// Does nothing for a path that is loading or holds an asset. Otherwise useCount replaces any
// earlier count: 0 for a preload, 1 for a first GetAsset.
void VNoneInstancePool::StartLoad(const std::string& shortPath, int32_t useCount) {
    if (IsLoading(shortPath) || HeldAsset(shortPath)) return;
    _path2AssetDict.erase(shortPath);  // an entry that delivered nothing is tried again
    // Must come before LoadAsset, because OnAssetLoadBack hands back the bundle of any path it
    // doesn't find in this list.
    _inLoadingPathList.push_back(shortPath);
    _shortPath2UseCountDict[shortPath] = useCount;
    // A weak pointer, so a load under way doesn't keep the pool alive and a late completion can
    // tell that it is gone.
    std::weak_ptr<VLogic> weak = weak_from_this();
    VPoolBundleSource::Current().LoadAsset(
        shortPath, [weak, shortPath](const std::string& configPath, const AssetPtr& asset) {
            auto self = std::static_pointer_cast<VNoneInstancePool>(weak.lock());
            if (!self || self->isDestroyed()) {
                // Nobody is left to hold it: the use goes straight back.
                VPoolBundleSource::Current().UnLoadBundle(configPath.empty() ? shortPath : configPath);
                return;
            }
            self->OnAssetLoadBack(configPath.empty() ? shortPath : configPath, asset);
        });
}

void VNoneInstancePool::HoldBuiltIn(const std::string& shortPath, const AssetPtr& asset) {
    _path2AssetDict[shortPath] = asset;
    if (asset) _asset2pathDict[asset.get()] = shortPath;
    // emplace leaves an existing count alone, so replacing the asset of a path in use doesn't lose
    // its users.
    _shortPath2UseCountDict.emplace(shortPath, 0);
}

// Adds no user: after a preload the count is 0, and two GetAsset calls then raise it to 2. The
// callback is queued even when the asset is already held, and DoUpdate answers it.
void VNoneInstancePool::PreLoadAsset(const std::string& shortPath, LoadCallBack callBack, ObjectArray args) {
    _path2LoadAssetCallBack[shortPath].push_back(std::move(callBack));
    _path2LoadAssetCallBackParams[shortPath].push_back(std::move(args));
    if (IsLoading(shortPath) || HeldAsset(shortPath)) return;
    StartLoad(shortPath, 0);
}

VNoneInstancePool::AssetPtr VNoneInstancePool::GetAsset(const std::string& shortPath) {
    auto it = _path2AssetDict.find(shortPath);
    if (it == _path2AssetDict.end()) return nullptr;
    // Counts even when the entry holds null, so callers shouldn't take a null result as proof that
    // nothing was counted.
    AddUse(shortPath);
    return it->second;
}

void VNoneInstancePool::GetAsset(const std::string& shortPath, AssetCallBack callBack,
                                 ObjectArray callBackArgs) {
    _path2GetAssetCallBack[shortPath].push_back(std::move(callBack));
    _path2GetAssetCallBackParams[shortPath].push_back(std::move(callBackArgs));
    // StartLoad would return early here without counting, so the user is added separately. With no
    // load running and nothing held, StartLoad sets the count to 1 itself.
    if (IsLoading(shortPath) || HeldAsset(shortPath)) {
        AddUse(shortPath);
        return;
    }
    StartLoad(shortPath, 1);
}

void VNoneInstancePool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    if (!IsLoading(shortPath)) {
        // Unloaded while it was on its way.
        VPoolBundleSource::Current().UnLoadBundle(shortPath);
        return;
    }
    // StartLoad erased any old entry, so one found here was entered during the load; it is kept
    // and the new asset is not stored.
    if (HasEntry(shortPath)) {
        engine::Log::Error("资源重复加载?");
    } else {
        // A null asset is entered too: DoUpdate waits for an entry, not for an asset, so a failed
        // load still gets its callbacks answered.
        _path2AssetDict.emplace(shortPath, asset);
        if (!asset) {
            engine::Log::Error("Path=" + shortPath + ",加载到的资源为Null……");
        } else if (_asset2pathDict.count(asset.get())) {
            engine::Log::Error("资源重复加载?");
        } else {
            _asset2pathDict.emplace(asset.get(), shortPath);
        }
    }
    EraseValue(_inLoadingPathList, shortPath);
}

// Answers preload callbacks before asset callbacks. Paths without an entry keep their lists for a
// later update.
void VNoneInstancePool::DoUpdate() {
    // Each path's lists are taken out before its callbacks run, so a request made from a
    // callback waits for the next update instead of being dropped with the old list.
    tempPathList = Keys(_path2LoadAssetCallBack);
    for (const std::string& path : tempPathList) {
        if (!HasEntry(path)) continue;
        auto callBacks = Take(_path2LoadAssetCallBack, path);
        auto params = Take(_path2LoadAssetCallBackParams, path);
        for (size_t i = 0; i < callBacks.size(); ++i)
            if (callBacks[i]) callBacks[i](path, i < params.size() ? params[i] : ObjectArray{});
    }
    tempPathList = Keys(_path2GetAssetCallBack);
    for (const std::string& path : tempPathList) {
        if (!HasEntry(path)) continue;
        auto callBacks = Take(_path2GetAssetCallBack, path);
        auto params = Take(_path2GetAssetCallBackParams, path);
        // HeldAsset is read afresh for each callback, so if one of them unloads the path, those
        // after it receive null.
        for (size_t i = 0; i < callBacks.size(); ++i)
            if (callBacks[i])
                callBacks[i](path, HeldAsset(path), i < params.size() ? params[i] : ObjectArray{});
    }
    tempPathList.clear();
    VLogic::DoUpdate();
}

// The silent form of RetrieveAsset: an unknown path is ignored without a warning. The count stops
// at 0, so 1 becomes 0 and a further drop leaves it at 0.
void VNoneInstancePool::DropUse(const std::string& shortPath) {
    auto it = _shortPath2UseCountDict.find(shortPath);
    if (it != _shortPath2UseCountDict.end()) it->second = std::max(it->second - 1, 0);
}

bool VNoneInstancePool::RetrieveAsset(const std::string& shortPath) {
    if (shortPath.empty()) return false;
    auto it = _shortPath2UseCountDict.find(shortPath);
    if (it == _shortPath2UseCountDict.end()) {
        engine::Log::Warning("资源Path=" + shortPath + ",不属于" + typeName() + "管理,无法回收……");
        return false;
    }
    it->second = std::max(it->second - 1, 0);
    return true;
}

bool VNoneInstancePool::RetrieveAsset(const AssetPtr& asset) {
    if (!asset) return false;
    auto it = _asset2pathDict.find(asset.get());
    if (it == _asset2pathDict.end()) {
        engine::Log::Warning("资源类型=" + std::string(asset->GetType()->name) + ",name=" + asset->name() +
                             ",不属于" + typeName() + "管理,无法回收……");
        return false;
    }
    int32_t& count = _shortPath2UseCountDict[it->second];
    count = std::max(count - 1, 0);
    return true;
}

// Waiting callbacks are answered inside this call rather than in the next update, and asset
// callbacks get null even if the asset is still held at that moment.
void VNoneInstancePool::UnLoadAsset(const std::string& shortPath) {
    if (shortPath.empty()) return;
    // Forgetting the load first makes OnAssetLoadBack give the bundle back if it arrives later.
    EraseValue(_inLoadingPathList, shortPath);
    auto loadCallBacks = Take(_path2LoadAssetCallBack, shortPath);
    auto loadParams = Take(_path2LoadAssetCallBackParams, shortPath);
    for (size_t i = 0; i < loadCallBacks.size(); ++i)
        if (loadCallBacks[i])
            loadCallBacks[i](shortPath, i < loadParams.size() ? loadParams[i] : ObjectArray{});
    auto getCallBacks = Take(_path2GetAssetCallBack, shortPath);
    auto getParams = Take(_path2GetAssetCallBackParams, shortPath);
    for (size_t i = 0; i < getCallBacks.size(); ++i)
        if (getCallBacks[i])
            getCallBacks[i](shortPath, nullptr, i < getParams.size() ? getParams[i] : ObjectArray{});
    // Looked up only after the callbacks, which may have changed the map.
    auto it = _path2AssetDict.find(shortPath);
    if (it != _path2AssetDict.end()) {
        // An entry that holds null has no reverse mapping and gives no bundle use back.
        if (it->second) {
            _asset2pathDict.erase(it->second.get());
            VPoolBundleSource::Current().UnLoadBundle(shortPath);
        }
        _path2AssetDict.erase(it);
    }
    _shortPath2UseCountDict.erase(shortPath);
}

void VNoneInstancePool::UnLoadAsset(const AssetPtr& asset) {
    if (!asset) return;
    auto it = _asset2pathDict.find(asset.get());
    if (it == _asset2pathDict.end()) {
        engine::Log::Error("使用" + typeName() + ",卸载资源name=" + asset->name() +
                           ",type=" + asset->GetType()->name + " 失败!");
        return;
    }
    // A copy, since UnLoadAsset(path) erases the map entry that it->second lives in while still
    // using the path.
    const std::string path = it->second;
    UnLoadAsset(path);
}

// Without force, only paths with count 0 go. That includes a preload still on its way, whose
// callbacks then run at once. Walks a copy of the keys because unloading erases from the map and
// runs callbacks.
void VNoneInstancePool::GC(bool forceAll) {
    for (const std::string& path : ManagedPaths()) {
        auto it = _shortPath2UseCountDict.find(path);
        if (it == _shortPath2UseCountDict.end()) continue;  // gone with an earlier path
        if (forceAll || it->second == 0) UnLoadAsset(path);
    }
}

bool VNoneInstancePool::IsAssetExists(const std::string& shortPath) const {
    return HeldAsset(shortPath) != nullptr;
}

int32_t VNoneInstancePool::GetAssetUseCount(const std::string& shortPath) const {
    if (shortPath.empty()) return 0;
    auto it = _shortPath2UseCountDict.find(shortPath);
    return it == _shortPath2UseCountDict.end() ? 0 : it->second;
}

void VNoneInstancePool::DoDestroy() {
    if (!isDestroyed()) {
        // Callbacks run by GC may release the last outside owner; this reference keeps the pool
        // alive through the clean-up in this block.
        auto hold = weak_from_this().lock();
        GC(true);
        if (engine::GameObject* root = _assetRoot.get()) engine::World::DestroyImmediate(root);
        _assetRoot.reset();
    }
    VLogic::DoDestroy();
}

}  // namespace framework

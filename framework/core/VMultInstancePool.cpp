/*
 * Hands out clones of a prefab and takes them back for reuse, with a list of idle clones and a
 * list of clones in use for each path. Requests with a callback are queued while the base pool
 * loads the prefab, and DoUpdate answers them once the path has an entry. Handing out a clone adds
 * one use to the asset and RetrieveInstance drops it, so the use count follows the clones in use.
 * Callbacks and their parameters lie in parallel lists, which must be filled and taken together.
 */
#include "framework/core/VMultInstancePool.h"

#include <algorithm>
#include <functional>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VPoolMaps.h"
#include "framework/core/VRefs.h"

namespace framework {

namespace {
using poolmaps::Keys;
using poolmaps::Take;

// References whose object is already gone read as null and are skipped.
void DestroyAll(std::vector<engine::Ref<engine::GameObject>>& list) {
    for (auto& ref : list)
        if (engine::GameObject* go = ref.get()) engine::World::DestroyImmediate(go);
    list.clear();
}
}  // namespace

// The base constructor has made the asset root by now; the root for clones hangs below it and
// takes over its layer.
VMultInstancePool::VMultInstancePool(const std::string& pollName) : VNoneInstancePool(pollName) {
    auto instances = engine::GameObject::Create("Instances");
    engine::GameObject* root = _assetRoot.get();
    instances->transform().SetParent(&root->transform(), false);
    instances->SetLayerRecursively(root->layer());
    _instanceRoot = instances;
}

size_t VMultInstancePool::IdleCount(const std::string& shortPath) const {
    auto it = _path2IdleGameObjectListDict.find(shortPath);
    return it == _path2IdleGameObjectListDict.end() ? 0 : it->second.size();
}

size_t VMultInstancePool::UsingCount(const std::string& shortPath) const {
    auto it = _path2UsingGameObjectListDict.find(shortPath);
    return it == _path2UsingGameObjectListDict.end() ? 0 : it->second.size();
}

// Existing lists are left as they are; only missing ones are created.
void VMultInstancePool::MakeLists(const std::string& shortPath) {
    _path2IdleGameObjectListDict.try_emplace(shortPath);
    _path2UsingGameObjectListDict.try_emplace(shortPath);
}

// Null when the held asset is not a prefab or the instance root is gone. The clone starts under
// the instance root, and callers that hand it out detach it.
engine::GameObject* VMultInstancePool::CloneTemplate(const std::string& shortPath) {
    auto prefab = std::dynamic_pointer_cast<engine::Prefab>(HeldAsset(shortPath));
    engine::GameObject* parent = _instanceRoot.get();
    if (!prefab || !parent) return nullptr;
    auto instance = prefab->Instantiate(&parent->transform());
    return instance ? instance.get() : nullptr;
}

// The clone that has been idle longest goes first.
engine::GameObject* VMultInstancePool::TakeIdle(const std::string& shortPath) {
    auto it = _path2IdleGameObjectListDict.find(shortPath);
    if (it == _path2IdleGameObjectListDict.end()) return nullptr;
    auto& idle = it->second;
    while (!idle.empty()) {
        engine::GameObject* go = idle.front().get();
        idle.erase(idle.begin());
        if (go) return go;  // one destroyed by someone else is simply skipped
    }
    return nullptr;
}

void VMultInstancePool::FillTarget(const std::string& shortPath) {
    auto target = _path2PreInstanceCountDict.find(shortPath);
    if (target == _path2PreInstanceCountDict.end()) return;
    const size_t wanted = target->second;
    auto& idle = _path2IdleGameObjectListDict[shortPath];
    // The target is a total of idle clones, not a number to add: with 2 idle and a target of 5,
    // three are made.
    while (idle.size() < wanted) {
        engine::GameObject* clone = CloneTemplate(shortPath);
        if (!clone) break;
        idle.emplace_back(engine::Ref<engine::GameObject>(clone));
    }
    // A missing target is the sign by which DoUpdate knows that the waiting requests can be
    // answered.
    _path2PreInstanceCountDict.erase(target);
}

void VMultInstancePool::PreInstances(const std::string& shortPath, uint32_t count, LoadCallBack callBack,
                                     ObjectArray args) {
    uint32_t& target = _path2PreInstanceCountDict[shortPath];
    // Requests for one path share the largest count instead of adding up: 3, then 5, then 2 leaves
    // 5, within the upper limit. A new path starts from 0.
    target = std::min(kMaxPreInstanceCount, std::max(target, count));
    _path2PreInstanceCallBack[shortPath].push_back(std::move(callBack));
    _path2PreInstanceCallBackParams[shortPath].push_back(std::move(args));
    MakeLists(shortPath);
    // With an entry present the clones are made now, otherwise when the load returns. In both
    // cases the callback waits for DoUpdate, unless the path is unloaded first.
    if (HasEntry(shortPath)) {
        FillTarget(shortPath);
    } else {
        PreLoadAsset(shortPath, nullptr);
    }
}

void VMultInstancePool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    VNoneInstancePool::OnAssetLoadBack(shortPath, asset);
    if (!HasEntry(shortPath)) return;
    AssetPtr held = HeldAsset(shortPath);
    if (held && !engine::TypeCast<engine::Prefab>(held.get()))
        engine::Log::Error("非GameObject类型用了多实例内存池!");
    // With nothing to clone the target is dropped all the same, so its requests are answered
    // instead of waiting for a clean-up.
    FillTarget(shortPath);
}

// Starts no load: without an idle clone and a held prefab the answer is null, and no use is
// counted.
engine::GameObject* VMultInstancePool::GetInstance(const std::string& shortPath) {
    if (shortPath.empty()) return nullptr;
    MakeLists(shortPath);
    engine::GameObject* instance = TakeIdle(shortPath);
    if (instance) {
        instance->transform().SetParent(nullptr);
    } else {
        instance = CloneTemplate(shortPath);
        if (!instance) return nullptr;
        instance->transform().SetParent(nullptr);
    }
    // The list entry and the use belong together; RetrieveInstance undoes both.
    _path2UsingGameObjectListDict[shortPath].emplace_back(engine::Ref<engine::GameObject>(instance));
    AddUse(shortPath);
    return instance;
}

// The callback is not run from this call, even if the prefab is already held; DoUpdate or
// UnLoadAsset runs it later.
void VMultInstancePool::GetInstance(const std::string& shortPath, InstanceCallBack callBack,
                                    ObjectArray callBackParams) {
    if (!callBack) return;
    MakeLists(shortPath);
    _path2GetInstanceCallBack[shortPath].push_back(std::move(callBack));
    _path2GetInstanceCallBackParams[shortPath].push_back(std::move(callBackParams));
    PreLoadAsset(shortPath, nullptr);
}

void VMultInstancePool::DoUpdate() {
    VNoneInstancePool::DoUpdate();
    // The paths are copied because callbacks may add or remove requests while they run.
    tempPathList = Keys(_path2PreInstanceCallBack);
    for (const std::string& path : tempPathList) {
        if (_path2PreInstanceCountDict.count(path)) continue;  // instances not made yet
        // Taken out before the calls, so a callback that asks for the same path again opens a new
        // list and is answered in a later update.
        auto callBacks = Take(_path2PreInstanceCallBack, path);
        auto params = Take(_path2PreInstanceCallBackParams, path);
        for (size_t i = 0; i < callBacks.size(); ++i)
            if (callBacks[i]) callBacks[i](path, i < params.size() ? params[i] : ObjectArray{});
    }
    tempPathList = Keys(_path2GetInstanceCallBack);
    for (const std::string& path : tempPathList) {
        // An entry may exist without a usable prefab; the request then still gets its answer, with
        // a null instance.
        if (!HasEntry(path)) continue;
        auto callBacks = Take(_path2GetInstanceCallBack, path);
        auto params = Take(_path2GetInstanceCallBackParams, path);
        for (size_t i = 0; i < callBacks.size(); ++i) {
            // Each request gets its own clone: with one idle clone and three requests, the first
            // reuses it and the other two get new ones.
            engine::GameObject* instance = TakeIdle(path);
            if (!instance) instance = CloneTemplate(path);
            if (instance) {
                instance->transform().SetParent(nullptr);
                instance->SetActive(true);
                _path2UsingGameObjectListDict[path].emplace_back(engine::Ref<engine::GameObject>(instance));
                AddUse(path);
            } else {
                engine::Log::Error(typeName() + " 无法实例化 " + path + ",以空应答");
            }
            callBacks[i](path, instance, i < params.size() ? params[i] : ObjectArray{});
        }
    }
    tempPathList.clear();
}

// Finds the path by searching the clones in use, so the caller need not know it. A clone given
// back twice is refused the second time, because it is then no longer in that list; this keeps it
// from becoming idle twice.
bool VMultInstancePool::RetrieveInstance(engine::GameObject* instance, bool destroy) {
    if (!instance) return false;
    const HandleMatch names(instance);
    for (auto& [key, using_] : _path2UsingGameObjectListDict) {
        auto it = std::find_if(using_.begin(), using_.end(), std::cref(names));
        if (it == using_.end()) continue;
        const std::string path = key;  // what follows may change the map
        using_.erase(it);
        // The use is dropped whether the clone is destroyed or kept for reuse.
        DropUse(path);
        if (destroy) {
            engine::World::DestroyImmediate(instance);
        } else {
            instance->transform().SetParent(&_instanceRoot->transform());
            _path2IdleGameObjectListDict[path].emplace_back(engine::Ref<engine::GameObject>(instance));
        }
        return true;
    }
    engine::Log::Warning(typeName() + " 回收资源失败~");
    return false;
}

// Direct access to the asset is refused here, because uses in this pool are counted by clone.
VNoneInstancePool::AssetPtr VMultInstancePool::GetAsset(const std::string& /*shortPath*/) {
    engine::Log::Error("对于多实例内存池，请调用GetInstance(),获取资源……");
    return nullptr;
}

void VMultInstancePool::GetAsset(const std::string& shortPath, AssetCallBack callBack,
                                 ObjectArray callBackArgs) {
    engine::Log::Error("对于多实例内存池，请调用GetInstance(),获取资源……");
    if (!callBack) return;
    auto callBacks = VCallBackModule::Current();
    if (!callBacks) {
        // No timed-callback service to answer later: the refusal stands without an answer.
        engine::Log::Error("没有回调模块,无法应答 " + shortPath);
        return;
    }
    // Path and arguments are captured by value, since the answer may come after this call has
    // returned.
    callBacks->AddCallBack(0, [callBack, shortPath, callBackArgs](const ObjectArray&) {
        callBack(shortPath, nullptr, callBackArgs);
    });
}

bool VMultInstancePool::RetrieveAsset(const std::string& /*shortPath*/) {
    engine::Log::Error("对于多实例内存池，请调用RetrieveInstance(),进行资源回收……");
    return false;
}

bool VMultInstancePool::RetrieveAsset(const AssetPtr& /*asset*/) {
    engine::Log::Error("对于多实例内存池，请调用RetrieveInstance(),进行资源回收……");
    return false;
}

// Destroys the clones in use as well as the idle ones, so pointers that callers still hold are no
// longer valid afterwards.
void VMultInstancePool::UnLoadAsset(const std::string& shortPath) {
    if (shortPath.empty()) return;
    _path2PreInstanceCountDict.erase(shortPath);
    // All requests are taken out before any callback runs, so one made from a callback is not
    // mixed with those answered here.
    auto preCallBacks = Take(_path2PreInstanceCallBack, shortPath);
    auto preParams = Take(_path2PreInstanceCallBackParams, shortPath);
    auto getCallBacks = Take(_path2GetInstanceCallBack, shortPath);
    auto getParams = Take(_path2GetInstanceCallBackParams, shortPath);
    // Indexing creates a missing list, so a path without clones passes through like any other.
    DestroyAll(_path2IdleGameObjectListDict[shortPath]);
    DestroyAll(_path2UsingGameObjectListDict[shortPath]);
    _path2IdleGameObjectListDict.erase(shortPath);
    _path2UsingGameObjectListDict.erase(shortPath);
    // Waiting requests are answered, not dropped: their callers would otherwise wait for ever.
    if (!preCallBacks.empty() || !getCallBacks.empty())
        engine::Log::Warning(typeName() + " 卸载 " + shortPath + ",等待中的实例请求以空应答");
    for (size_t i = 0; i < preCallBacks.size(); ++i)
        if (preCallBacks[i]) preCallBacks[i](shortPath, i < preParams.size() ? preParams[i] : ObjectArray{});
    for (size_t i = 0; i < getCallBacks.size(); ++i)
        if (getCallBacks[i])
            getCallBacks[i](shortPath, nullptr, i < getParams.size() ? getParams[i] : ObjectArray{});
    // The base releases its side last, after the clones are gone and the callers have been
    // answered.
    VNoneInstancePool::UnLoadAsset(shortPath);
}

// Without forceAll only paths with no use lose their idle clones: a path with one clone in use and
// four idle keeps all five. With forceAll the clones in use are destroyed too.
void VMultInstancePool::GC(bool forceAll) {
    // Erasing a target also frees its waiting requests, which the next DoUpdate answers without
    // further clones being made. The keys are a copy, so erasing inside the loop is possible.
    for (const std::string& path : Keys(_path2PreInstanceCountDict))
        if (forceAll || GetAssetUseCount(path) == 0) _path2PreInstanceCountDict.erase(path);
    for (const std::string& path : Keys(_path2IdleGameObjectListDict)) {
        if (!forceAll && GetAssetUseCount(path) != 0) continue;
        DestroyAll(_path2IdleGameObjectListDict[path]);
        _path2IdleGameObjectListDict.erase(path);
    }
    if (forceAll) {
        for (auto& [path, list] : _path2UsingGameObjectListDict) DestroyAll(list);
        _path2UsingGameObjectListDict.clear();
    }
    VNoneInstancePool::GC(forceAll);
}

}  // namespace framework

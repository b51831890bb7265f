#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLogic.h"

namespace framework {

// A pool holds one shared asset per short path, counts its users, asks the load module for
// what is missing and answers waiting requests in its own update, never inside the call.
class VNoneInstancePool : public VLogic {
    ENGINE_TYPE(VNoneInstancePool, VLogic)
public:
    using AssetPtr = std::shared_ptr<engine::Object>;
    // Told that the path is in the pool.
    using LoadCallBack = std::function<void(const std::string& shortPath, const ObjectArray& args)>;
    // The asset, or null when none arrived.
    using AssetCallBack =
        std::function<void(const std::string& shortPath, const AssetPtr& asset, const ObjectArray& args)>;

    explicit VNoneInstancePool(const std::string& pollName);
    ~VNoneInstancePool() override;

    const std::string& pollName() const { return _pollName; }
    engine::GameObject* assetRoot() const { return _assetRoot.get(); }

    virtual void PreLoadAsset(const std::string& shortPath, LoadCallBack callBack, ObjectArray args = {});
    // At once, from what is held; never loads. Counts a user whenever the path has an entry.
    virtual AssetPtr GetAsset(const std::string& shortPath);
    template <class T>
    std::shared_ptr<T> GetAsset(const std::string& shortPath) {
        AssetPtr asset = GetAsset(shortPath);
        return (asset && engine::TypeCast<T>(asset.get())) ? std::static_pointer_cast<T>(asset) : nullptr;
    }
    virtual void GetAsset(const std::string& shortPath, AssetCallBack callBack, ObjectArray callBackArgs = {});
    virtual bool RetrieveAsset(const std::string& shortPath);
    virtual bool RetrieveAsset(const AssetPtr& asset);
    virtual void UnLoadAsset(const std::string& shortPath);
    virtual void UnLoadAsset(const AssetPtr& asset);
    virtual void GC(bool forceAll);
    virtual bool IsAssetExists(const std::string& shortPath) const;
    int32_t GetAssetUseCount(const std::string& shortPath) const;

    void DoUpdate() override;
    void DoDestroy() override;

    // The load module's completion of a load started by this pool.
    virtual void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset);

protected:
    bool IsLoading(const std::string& shortPath) const;
    bool HasEntry(const std::string& shortPath) const { return _path2AssetDict.count(shortPath) > 0; }
    // The held asset, null for an entry without asset or no entry.
    AssetPtr HeldAsset(const std::string& shortPath) const;
    void StartLoad(const std::string& shortPath, int32_t useCount);
    // Enters an asset as held without loading (built-in templates).
    void HoldBuiltIn(const std::string& shortPath, const AssetPtr& asset);
    void AddUse(const std::string& shortPath) { ++_shortPath2UseCountDict[shortPath]; }
    void DropUse(const std::string& shortPath);
    std::vector<std::string> ManagedPaths() const;
    std::string typeName() const { return GetType()->name; }

    engine::Ref<engine::GameObject> _assetRoot;

private:
    std::string _pollName;
    std::map<std::string, AssetPtr> _path2AssetDict;
    std::map<const engine::Object*, std::string> _asset2pathDict;
    std::map<std::string, std::vector<LoadCallBack>> _path2LoadAssetCallBack;
    std::map<std::string, std::vector<ObjectArray>> _path2LoadAssetCallBackParams;
    std::map<std::string, std::vector<AssetCallBack>> _path2GetAssetCallBack;
    std::map<std::string, std::vector<ObjectArray>> _path2GetAssetCallBackParams;
    std::map<std::string, int32_t> _shortPath2UseCountDict;
    std::vector<std::string> _inLoadingPathList;
    std::vector<std::string> tempPathList;
};

using VNoneInstancePoolPtr = std::shared_ptr<VNoneInstancePool>;

}  // namespace framework

#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/VNoneInstancePool.h"

namespace framework {

// A pool of scene objects cloned from templates: instances given back wait in an idle list
// (first in, first out) and are handed out again, so templates are cloned as rarely as possible.
class VMultInstancePool : public VNoneInstancePool {
    ENGINE_TYPE(VMultInstancePool, VNoneInstancePool)
public:
    using InstanceCallBack =
        std::function<void(const std::string& shortPath, engine::GameObject* instance, const ObjectArray& args)>;
    static constexpr uint32_t kMaxPreInstanceCount = 1000;

    explicit VMultInstancePool(const std::string& pollName);

    engine::GameObject* instanceRoot() const { return _instanceRoot.get(); }

    // Refused: instances are taken with GetInstance and given back with RetrieveInstance.
    using VNoneInstancePool::GetAsset;
    AssetPtr GetAsset(const std::string& shortPath) override;
    void GetAsset(const std::string& shortPath, AssetCallBack callBack, ObjectArray callBackArgs = {}) override;
    bool RetrieveAsset(const std::string& shortPath) override;
    bool RetrieveAsset(const AssetPtr& asset) override;
    using VNoneInstancePool::UnLoadAsset;
    void UnLoadAsset(const std::string& shortPath) override;
    void GC(bool forceAll) override;

    virtual void PreInstances(const std::string& shortPath, uint32_t count, LoadCallBack callBack,
                              ObjectArray args = {});
    // At once when an instance is idle or the template is held; never loads, never activates.
    virtual engine::GameObject* GetInstance(const std::string& shortPath);
    virtual void GetInstance(const std::string& shortPath, InstanceCallBack callBack, ObjectArray callBackParams = {});
    virtual bool RetrieveInstance(engine::GameObject* instance, bool destroy);

    void DoUpdate() override;
    void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) override;

    size_t IdleCount(const std::string& shortPath) const;
    size_t UsingCount(const std::string& shortPath) const;

protected:
    using InstanceList = std::vector<engine::Ref<engine::GameObject>>;
    // A new instance of the path's template, parked under the instance root; null without one.
    engine::GameObject* CloneTemplate(const std::string& shortPath);
    void MakeLists(const std::string& shortPath);
    // The first live idle instance, taken off the list.
    engine::GameObject* TakeIdle(const std::string& shortPath);
    void FillTarget(const std::string& shortPath);

private:
    std::map<std::string, std::vector<LoadCallBack>> _path2PreInstanceCallBack;
    std::map<std::string, std::vector<ObjectArray>> _path2PreInstanceCallBackParams;
    std::map<std::string, std::vector<InstanceCallBack>> _path2GetInstanceCallBack;
    std::map<std::string, std::vector<ObjectArray>> _path2GetInstanceCallBackParams;
    std::map<std::string, InstanceList> _path2IdleGameObjectListDict;
    std::map<std::string, InstanceList> _path2UsingGameObjectListDict;
    std::map<std::string, uint32_t> _path2PreInstanceCountDict;
    engine::Ref<engine::GameObject> _instanceRoot;
    std::vector<std::string> tempPathList;
};

}  // namespace framework

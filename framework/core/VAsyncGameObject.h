#pragma once
#include <memory>
#include <string>

#include "framework/core/VCallBackModule.h"
#include "framework/core/VSyncGamObject.h"

namespace framework {

// A wrapper with a model: a second instance taken asynchronously from a pool by short path
// and attached under the wrapper's own object when it arrives. At most one request is sent
// per update, for the latest path; a model that arrives too late goes back to the pool.
class VAsyncGameObject : public VSyncGamObject {
    ENGINE_TYPE(VAsyncGameObject, VSyncGamObject)
public:
    VAsyncGameObject(std::shared_ptr<VMultInstancePool> asyncAssetPool, engine::GameObject* specifyParentGameObject)
        : VSyncGamObject(specifyParentGameObject), _asyncAssetPool(std::move(asyncAssetPool)) {}

    VMulticast<VAsyncGameObject*> onAsyncGameObjectUpdate;

    std::shared_ptr<VMultInstancePool> pool() const override { return _asyncAssetPool; }
    engine::GameObject* asyncGameObject() const { return _asyncGameObject.get(); }
    const engine::Ref<engine::GameObject>& asyncGameObjectHandle() const { return _asyncGameObject; }
    const std::string& asyncBundlePath() const { return _asyncBundlePath; }

    void DoUpdate() override;
    void DoDestroy() override;

protected:
    void Init() override;
    void LoadGameObject(const std::string& shortPath, bool forceUpdate);
    virtual void CleanGameObject();
    virtual void InitGameObject();

    std::string _asyncBundlePath;
    engine::Ref<engine::GameObject> _asyncGameObject;
    std::shared_ptr<VMultInstancePool> _asyncAssetPool;
    bool _requestAsyncLoad = false;

private:
    void OnModelArrived(const std::string& shortPath, engine::GameObject* instance);
};

}  // namespace framework

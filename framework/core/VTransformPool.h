#pragma once
#include <string>

#include "framework/core/VMultInstancePool.h"

namespace framework {

// Hands out empty scene objects. Its one template is built in, so nothing is ever loaded:
// every path given is replaced by the placeholder path of that template.
class VTransformPool : public VMultInstancePool {
    ENGINE_TYPE(VTransformPool, VMultInstancePool)
public:
    static constexpr const char* kPlaceholderPath = "bundle_resources/我是[特批]的TransfromPool允许的假资源地址~";

    VTransformPool();

    void PreLoadAsset(const std::string& shortPath, LoadCallBack callBack, ObjectArray args = {}) override;
    void PreInstances(const std::string& shortPath, uint32_t count, LoadCallBack callBack,
                      ObjectArray args = {}) override;
    using VMultInstancePool::GetInstance;
    engine::GameObject* GetInstance(const std::string& shortPath) override;
    void GetInstance(const std::string& shortPath, InstanceCallBack callBack, ObjectArray callBackParams = {}) override;
    using VMultInstancePool::UnLoadAsset;
    void UnLoadAsset(const std::string& shortPath) override;
    // Only a forced clean-up does anything: idle objects survive every scene load.
    void GC(bool forceAll) override;
};

}  // namespace framework

/*
 * Serves one built-in empty template through the normal pool interface. Each override that takes a
 * path drops it and calls the base with the placeholder path, so all requests share the same
 * template and its instances. That is why callers may pass "".
 */
#include "framework/core/VTransformPool.h"

#include "engine/assets/Prefab.h"

namespace framework {

VTransformPool::VTransformPool() : VMultInstancePool("Transform") {
    // Done in the constructor so that the template is there before the first GetInstance. Its JSON
    // sets nothing but the name.
    HoldBuiltIn(kPlaceholderPath, engine::Prefab::FromJson(nlohmann::json{{"name", kPlaceholderPath}}));
}

void VTransformPool::PreLoadAsset(const std::string& /*shortPath*/, LoadCallBack callBack, ObjectArray args) {
    VMultInstancePool::PreLoadAsset(kPlaceholderPath, std::move(callBack), std::move(args));
}

void VTransformPool::PreInstances(const std::string& /*shortPath*/, uint32_t count, LoadCallBack callBack,
                                  ObjectArray args) {
    VMultInstancePool::PreInstances(kPlaceholderPath, count, std::move(callBack), std::move(args));
}

engine::GameObject* VTransformPool::GetInstance(const std::string& /*shortPath*/) {
    return VMultInstancePool::GetInstance(kPlaceholderPath);
}

void VTransformPool::GetInstance(const std::string& /*shortPath*/, InstanceCallBack callBack,
                                 ObjectArray callBackParams) {
    VMultInstancePool::GetInstance(kPlaceholderPath, std::move(callBack), std::move(callBackParams));
}

void VTransformPool::UnLoadAsset(const std::string& /*shortPath*/) { VMultInstancePool::UnLoadAsset(kPlaceholderPath); }

void VTransformPool::GC(bool forceAll) {
    // An unforced call returns without reaching the base, which keeps idle objects for reuse.
    if (forceAll) VMultInstancePool::GC(true);
}

}  // namespace framework

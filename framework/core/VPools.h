/*
 * Declares the plain pools, which differ only in base class and in the name passed to it, which
 * also names the pool's inactive root object. A new one must also be added in
 * VPoolModule::Initialize, or a lookup by its type finds nothing.
 */
#pragma once
#include "framework/core/VMultInstancePool.h"
#include "framework/core/VNoneInstancePool.h"

namespace framework {

// Pools with no behaviour of their own: distinct types so the pool module finds each by type.
class VTexturePool : public VNoneInstancePool {
    ENGINE_TYPE(VTexturePool, VNoneInstancePool)
public:
    VTexturePool() : VNoneInstancePool("Texture") {}
};

class VAudioPool : public VNoneInstancePool {
    ENGINE_TYPE(VAudioPool, VNoneInstancePool)
public:
    VAudioPool() : VNoneInstancePool("Audio") {}
};

// From here on the pools hand out clones rather than the shared asset, so callers use GetInstance
// and RetrieveInstance in place of GetAsset and RetrieveAsset.
class VComponentPool : public VMultInstancePool {
    ENGINE_TYPE(VComponentPool, VMultInstancePool)
public:
    VComponentPool() : VMultInstancePool("Component") {}
};

class VPanelPool : public VMultInstancePool {
    ENGINE_TYPE(VPanelPool, VMultInstancePool)
public:
    VPanelPool() : VMultInstancePool("Panel") {}
};

class VPrefabPool : public VMultInstancePool {
    ENGINE_TYPE(VPrefabPool, VMultInstancePool)
public:
    VPrefabPool() : VMultInstancePool("Prefab") {}
};

class VEffectPool : public VMultInstancePool {
    ENGINE_TYPE(VEffectPool, VMultInstancePool)
public:
    VEffectPool() : VMultInstancePool("Effect") {}
};

class VUIEffectPool : public VMultInstancePool {
    ENGINE_TYPE(VUIEffectPool, VMultInstancePool)
public:
    VUIEffectPool() : VMultInstancePool("UIEffect") {}
};

}  // namespace framework

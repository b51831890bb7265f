/*
 * Takes a scene object in Init and gives it back in DoDestroy. The source is the creator's own
 * object, a pool with a path, or the transform pool when neither is given. Return follows the same
 * choice, so the fields that record the source must not change in between.
 */
#include "framework/core/VSyncGamObject.h"

#include "engine/runtime/Log.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VTransformPool.h"

namespace framework {

namespace {
std::string TypeName(const std::shared_ptr<VMultInstancePool>& pool) {
    return pool ? pool->GetType()->name : "null";
}
}  // namespace

// A pooled object may still carry the name, placement and layer of its last user, so these are
// reset on each take. An object given by the creator never gets here.
void VSyncGamObject::ResetTaken() {
    engine::GameObject* go = _gameobject.get();
    if (!go) return;
    go->setName(name());
    go->transform().setPosition({0, 0, 0});
    go->transform().setRotation(0);
    go->transform().setLocalScale({1, 1, 1});
    go->SetLayerRecursively(0);
}

void VSyncGamObject::Init() {
    VGameObject::Init();
    if (!_byPath) {
        // Remembered so that DoDestroy does not hand the creator's object to a pool.
        _hadSpecify = _specifyGameObject.get() != nullptr;
        if (_hadSpecify) {
            _gameobject = _specifyGameObject;
            return;
        }
        auto transforms = VPoolModule::Find<VTransformPool>();
        _transformPool = transforms;
        if (transforms) _gameobject = engine::Ref<engine::GameObject>(transforms->GetInstance(""));
        if (!_gameobject) {
            engine::Log::Error("需要使用 " + TypeName(transforms) + " 预加载 ");
            return;
        }
        ResetTaken();
        return;
    }
    std::shared_ptr<VMultInstancePool> from;
    if (_syncPool && _syncBundlePath.empty()) {
        engine::Log::Error("需要指定从 " + TypeName(_syncPool) + " 内存池,获取资源的地址……");
    } else if (_syncPool) {
        from = _syncPool;
        _gameobject = engine::Ref<engine::GameObject>(_syncPool->GetInstance(_syncBundlePath));
    } else if (_syncBundlePath.empty()) {
        from = VPoolModule::Find<VTransformPool>();
        // Held weakly, so this wrapper does not keep the pool alive; if the pool is gone at
        // destroy time, the return is skipped.
        _transformPool = from;
        if (from) _gameobject = engine::Ref<engine::GameObject>(from->GetInstance(""));
    } else {
        engine::Log::Error(_syncBundlePath + " 需要指定获取对象的内存池……");
    }
    if (!_gameobject) {
        engine::Log::Error("需要使用 " + TypeName(from ? from : _syncPool) + " 预加载 " + _syncBundlePath);
        return;
    }
    ResetTaken();
}

void VSyncGamObject::DoDestroy() {
    // Guards against returning the same object twice when DoDestroy is called again.
    if (!isDestroyed()) {
        engine::GameObject* go = _gameobject.get();
        if (go && !_hadSpecify) {
            if (_syncPool && !_syncBundlePath.empty()) {
                _syncPool->RetrieveInstance(go, false);
            } else if (!_syncPool && _syncBundlePath.empty()) {
                if (auto transforms = _transformPool.lock()) transforms->RetrieveInstance(go, false);
            }
        }
        _specifyGameObject.reset();
        // The base destroy must run with this reference empty, because the object now belongs to
        // its pool or its creator.
        _gameobject.reset();
    }
    VGameObject::DoDestroy();
}

}  // namespace framework

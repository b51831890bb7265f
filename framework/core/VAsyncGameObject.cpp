/*
 * Shows a pooled model, loaded asynchronously, under the object's own game object. LoadGameObject
 * only notes the path and sets a flag; the next DoUpdate sends the request, so several calls
 * between updates end in one request for the last path. OnModelArrived accepts an instance only if
 * its path is still the wanted one, and otherwise returns it to the pool.
 */
#include "framework/core/VAsyncGameObject.h"

#include "engine/runtime/Log.h"

namespace framework {

void VAsyncGameObject::Init() {
    VSyncGamObject::Init();
    if (!_asyncAssetPool) engine::Log::Error("内存池为空,无法执行加载……");
}

void VAsyncGameObject::LoadGameObject(const std::string& shortPath, bool forceUpdate) {
    if (shortPath == _asyncBundlePath && !forceUpdate) return;
    if (_asyncGameObject) {
        const std::string kept = _asyncBundlePath;
        CleanGameObject();
        // Listeners are told here with no model set, so they can let go of the old one before its
        // replacement arrives.
        onAsyncGameObjectUpdate(this);
        if (shortPath.empty()) _asyncBundlePath = kept;  // an empty path asks for the current one again
    }
    if (!shortPath.empty()) _asyncBundlePath = shortPath;
    if (!_asyncBundlePath.empty()) _requestAsyncLoad = true;
}

void VAsyncGameObject::DoUpdate() {
    VSyncGamObject::DoUpdate();
    if (!_requestAsyncLoad || isDestroyed()) return;
    // Cleared before the pool check, so a missing pool logs one error per request instead of one
    // per update.
    _requestAsyncLoad = false;
    if (!_asyncAssetPool) {
        engine::Log::Error("内存池为空,无法执行加载……");
        return;
    }
    // Weak references keep a pending load from prolonging the life of the object or the pool. If
    // the object has gone, the instance is handed straight back to the pool.
    std::weak_ptr<VLogic> weak = weak_from_this();
    std::weak_ptr<VMultInstancePool> from = _asyncAssetPool;
    _asyncAssetPool->GetInstance(_asyncBundlePath, [weak, from](const std::string& path, engine::GameObject* instance,
                                                                const ObjectArray&) {
        auto self = std::static_pointer_cast<VAsyncGameObject>(weak.lock());
        if (self) {
            self->OnModelArrived(path, instance);
        } else if (auto pool = from.lock(); pool && instance) {
            pool->RetrieveInstance(instance, false);
        }
    });
}

void VAsyncGameObject::OnModelArrived(const std::string& shortPath, engine::GameObject* instance) {
    // If "a" and then "b" were asked for, a late "a" ends up here and goes back.
    if (isDestroyed() || shortPath != _asyncBundlePath) {
        if (instance && _asyncAssetPool) _asyncAssetPool->RetrieveInstance(instance, false);
        return;
    }
    _asyncGameObject = engine::Ref<engine::GameObject>(instance);
    if (!instance) return;
    InitGameObject();
    onAsyncGameObjectUpdate(this);
}

void VAsyncGameObject::InitGameObject() {
    engine::GameObject* model = _asyncGameObject.get();
    engine::GameObject* own = _gameobject.get();
    if (!model || !own) return;
    model->SetLayerRecursively(own->layer());
    model->transform().SetParent(&own->transform(), false);
    // Resets the local transform, so the model sits exactly on its parent whatever values it came
    // with.
    model->transform().setLocalPosition({0, 0, 0});
    model->transform().setLocalRotation(0);
    model->transform().setLocalScale({1, 1, 1});
}

void VAsyncGameObject::CleanGameObject() {
    if (engine::GameObject* model = _asyncGameObject.get())
        if (_asyncAssetPool) _asyncAssetPool->RetrieveInstance(model, false);
    _asyncGameObject.reset();
    _asyncBundlePath.clear();
}

// The model is returned before the base teardown; the guard skips this on a repeated call.
void VAsyncGameObject::DoDestroy() {
    if (!isDestroyed()) {
        onAsyncGameObjectUpdate.Clear();
        if (_asyncGameObject) CleanGameObject();
    }
    VSyncGamObject::DoDestroy();
}

}  // namespace framework

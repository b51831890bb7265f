/*
 * Settles which camera the wrapper uses: Init takes the given one or adds a new one to its object,
 * and DoDestroy removes only an added camera, before the base class's own teardown runs.
 */
#include "framework/core/VCamera.h"

#include "engine/core/World.h"

namespace framework {

void VCamera::Init() {
    VSyncGamObject::Init();
    if (_given) {
        _camera = _given;
        return;
    }
    if (engine::GameObject* go = gameobject()) {
        _camera = engine::Ref<engine::Camera>(go->AddComponent<engine::Camera>());
        _addedCamera = true;
    }
}

void VCamera::DoDestroy() {
    if (!isDestroyed()) {
        if (_addedCamera)
            if (engine::Camera* cam = _camera.get()) engine::World::DestroyImmediate(cam);
        _camera.reset();
        _given.reset();
    }
    VSyncGamObject::DoDestroy();
}

}  // namespace framework

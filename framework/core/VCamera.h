#pragma once
#include "engine/render/Camera.h"
#include "framework/core/VSyncGamObject.h"

namespace framework {

// Wraps a camera: a given one is left alone; without one, a pooled empty object gets a new
// camera, which is removed again before the object goes back.
class VCamera : public VSyncGamObject {
    ENGINE_TYPE(VCamera, VSyncGamObject)
public:
    explicit VCamera(engine::Camera* cam) : VSyncGamObject(cam ? cam->gameObject() : nullptr), _given(cam) {}

    engine::Camera* camera() const { return _camera.get(); }
    void DoDestroy() override;

protected:
    void Init() override;

private:
    engine::Ref<engine::Camera> _given;
    engine::Ref<engine::Camera> _camera;
    bool _addedCamera = false;
};

}  // namespace framework

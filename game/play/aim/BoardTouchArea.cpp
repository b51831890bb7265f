/*
 * Sets the scene's touching flag on a press that hits nothing in the event system, and clears it
 * on release.
 */
#include "game/play/aim/BoardTouchArea.h"

#include <vector>

#include "engine/runtime/Input.h"
#include "engine/ui/EventSystem.h"
#include "game/play/GamingScene.h"

void BoardTouchArea::Update(GamingScene& scene) {
    if (engine::Input::GetMouseButtonDown(0)) {
        std::vector<engine::RaycastResult> hits;
        engine::EventSystem::RaycastAllAt(engine::Input::mousePosition(), hits);
        if (hits.empty()) {
            scene.isTouching = true;
            _ownsTouch = true;
        }
    }
    // Only a touch begun here is ended here, leaving touches started elsewhere alone.
    if (_ownsTouch && engine::Input::GetMouseButtonUp(0)) {
        scene.isTouching = false;
        _ownsTouch = false;
    }
}

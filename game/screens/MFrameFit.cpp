/*
 * Fits a frame into its parent's rect by rescaling it. Fit works from the scale stored in Awake
 * and not from the current one, so running it again every late update does not shrink the frame
 * further.
 */
#include "game/screens/MFrameFit.h"

#include <algorithm>

#include "engine/assets/Prefab.h"
#include "engine/ui/RectTransform.h"

void MFrameFit::Awake() { _designedScale = transform().localScale(); }

float MFrameFit::FitScale(float designed, engine::Vec2 frame, engine::Vec2 room) {
    if (frame.x <= 0 || frame.y <= 0 || designed <= 0) return designed;
    // A 1080 by 1920 frame designed at 0.5 takes 540 by 960; in a room of 540 by 720 the height
    // ratio 0.75 wins and 0.375 is returned.
    return designed * std::min({1.f, room.x / (frame.x * designed), room.y / (frame.y * designed)});
}

void MFrameFit::Fit() {
    auto* rt = gameObject()->GetComponent<engine::RectTransform>();
    engine::RectTransform* parent = rt ? rt->parentRect() : nullptr;
    if (!parent) return;
    const engine::Rect own = rt->rect(), room = parent->rect();
    const float designed = _designedScale.x;
    const float k = FitScale(designed, {own.width, own.height}, {room.width, room.height}) / designed;
    transform().setLocalScale({_designedScale.x * k, _designedScale.y * k, _designedScale.z});
}

void MFrameFit::RegisterComponent() {
    engine::ComponentFactory::Register(
        "MFrameFit", [](engine::GameObject& go, const nlohmann::json&, const engine::InstantiateContext&) {
            return static_cast<engine::Component*>(go.AddComponent<MFrameFit>());
        });
}

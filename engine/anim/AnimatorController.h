#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Easing.h"
#include "engine/core/Object.h"

namespace engine {

// What a curve drives on its object. Position is the anchored position of a UI element, else
// the local position; alpha is the object's canvas group alpha (its graphic's alpha without
// one); colour is its graphic's (or sprite renderer's) colour.
enum class AnimProperty { ScaleX, ScaleY, PositionX, PositionY, Rotation, Alpha, ColorR, ColorG, ColorB, ColorA };

struct Keyframe {
    float time = 0;
    float value = 0;
};

// Keys in time order; between two keys the value follows `ease`; outside them it holds.
struct AnimationCurve {
    std::string path;  // child path from the animator's object; empty is the object itself
    AnimProperty property = AnimProperty::ScaleX;
    std::vector<Keyframe> keys;
    Ease ease = Ease::Linear;
    float Evaluate(float time) const;
};

class AnimationClip : public Object {
    ENGINE_TYPE(AnimationClip, Object)
public:
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1;
};

// Named states on one layer, each playing a clip. Built from JSON:
//   {"name": "panel_ctl", "defaultState": "closed",
//    "states": [{"name": "opening", "speed": 1,
//                "clip": {"length": 0.2, "loop": false,
//                         "curves": [{"path": "", "property": "scale", "ease": "OutBack",
//                                     "keys": [[0, 0.85], [0.2, 1]]}]}}]}
// Properties: "scale" (both axes), "scale.x", "scale.y", "position.x", "position.y",
// "rotation", "alpha", "color.r", "color.g", "color.b", "color.a".
class AnimatorController : public Object {
    ENGINE_TYPE(AnimatorController, Object)
public:
    static constexpr const char* kDefaultPanelControllerPath = "UIAnimation/default/panel_ctl";

    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state

    const AnimatorState* FindState(const std::string& name) const;
    bool HasState(const std::string& name) const { return FindState(name) != nullptr; }
    const AnimatorState* DefaultState() const;

    // Null and `error` when the description is malformed.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j, std::string* error = nullptr);
    // The panel controller: "opening" (scale up and fade in), "opened", "closing" (scale down and
    // fade out), "closed"; its two transitions run to normalized time 1 quickly.
    static std::shared_ptr<AnimatorController> CreateDefaultPanelController();
    // The engine's built-in controllers by resource path; null for an unknown path.
    static std::shared_ptr<AnimatorController> LoadBuiltin(const std::string& path);
};

// Lets bundles hold controllers (kind "AnimatorController", the JSON above as bytes) and
// templates give animators a "controller" (an asset reference or {"builtin": path}).
void RegisterAnimAssetTypes();

}  // namespace engine

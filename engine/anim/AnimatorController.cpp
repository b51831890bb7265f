/*
 * Builds animator controllers from JSON and works out curve values at a given time. FromJson reads
 * the states and hands each clip to ParseClip, which uses ParseProperty to turn property names
 * into one or two curves; the first malformed member ends the whole parse with a reason. The
 * built-in panel controller goes through the same parser. ParseClip sorts the keys, and Evaluate
 * depends on that order, so curves filled in by other means must be sorted too.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

namespace engine {

namespace {

// The default panel controller, in the same form a controller file has.
constexpr const char* kDefaultPanelController = R"({
  "name": "panel_ctl",
  "defaultState": "closed",
  "states": [
    {"name": "closed", "clip": {"length": 0, "curves": [
      {"property": "scale", "keys": [[0, 0.85]]},
      {"property": "alpha", "keys": [[0, 0]]}]}},
    {"name": "opening", "clip": {"length": 0.2, "curves": [
      {"property": "scale", "ease": "OutBack", "keys": [[0, 0.85], [0.2, 1]]},
      {"property": "alpha", "ease": "OutQuad", "keys": [[0, 0], [0.12, 1]]}]}},
    {"name": "opened", "clip": {"length": 0, "curves": [
      {"property": "scale", "keys": [[0, 1]]},
      {"property": "alpha", "keys": [[0, 1]]}]}},
    {"name": "closing", "clip": {"length": 0.15, "curves": [
      {"property": "scale", "ease": "InQuad", "keys": [[0, 1], [0.15, 0.85]]},
      {"property": "alpha", "ease": "InQuad", "keys": [[0, 1], [0.15, 0]]}]}}
  ]
})";

// Returns false so that a parser can report and leave in one statement; functions returning a
// pointer add `, nullptr` after the call. A null `error` drops the reason.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Replaces `out` on success and leaves it alone for an unknown name. Only "scale" gives two
// properties.
bool ParseProperty(const std::string& name, std::vector<AnimProperty>& out) {
    static const std::pair<const char*, AnimProperty> kProps[] = {
        {"scale.x", AnimProperty::ScaleX},       {"scale.y", AnimProperty::ScaleY},
        {"position.x", AnimProperty::PositionX}, {"position.y", AnimProperty::PositionY},
        {"rotation", AnimProperty::Rotation},    {"alpha", AnimProperty::Alpha},
        {"color.r", AnimProperty::ColorR},       {"color.g", AnimProperty::ColorG},
        {"color.b", AnimProperty::ColorB},       {"color.a", AnimProperty::ColorA},
    };
    if (name == "scale") {
        out = {AnimProperty::ScaleX, AnimProperty::ScaleY};
        return true;
    }
    for (auto& [n, p] : kProps)
        if (name == n) {
            out = {p};
            return true;
        }
    return false;
}

// Fills `clip` as it goes, so after a failure it may be half filled and the caller must drop it.
// Kinds are checked before each value() call, because value() throws on a member of the wrong
// kind.
bool ParseClip(const nlohmann::json& j, AnimationClip& clip, std::string* error) {
    if (!j.is_object()) return Fail(error, "a clip must be an object");
    if (j.contains("length") && !j["length"].is_number()) return Fail(error, "clip \"length\" must be a number");
    // A negative length becomes 0. The length is not taken from the keys: a clip that omits it has
    // length 0 even if its keys run to 0.2 s.
    clip.length = std::max(0.f, j.value("length", 0.f));
    if (j.contains("loop") && !j["loop"].is_boolean()) return Fail(error, "clip \"loop\" must be true or false");
    clip.loop = j.value("loop", false);
    if (!j.contains("curves")) return true;
    if (!j["curves"].is_array()) return Fail(error, "clip \"curves\" must be a list");
    for (const auto& c : j["curves"]) {
        if (!c.is_object() || !c.contains("property") || !c["property"].is_string())
            return Fail(error, "a curve needs a \"property\"");
        std::vector<AnimProperty> props;
        std::string pname = c["property"].get<std::string>();
        if (!ParseProperty(pname, props)) return Fail(error, "unknown curve property \"" + pname + "\"");
        AnimationCurve curve;
        if (c.contains("path") && !c["path"].is_string()) return Fail(error, "curve \"path\" must be a string");
        curve.path = c.value("path", std::string{});
        if (c.contains("ease")) {
            if (!c["ease"].is_string() || !EaseFromName(c["ease"].get<std::string>(), curve.ease))
                return Fail(error, "unknown ease " + c["ease"].dump());
        }
        // An empty key list is refused here, since Evaluate would give 0 for it and quietly zero
        // the property.
        if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
            return Fail(error, "curve \"" + pname + "\" needs \"keys\"");
        for (const auto& k : c["keys"]) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
                return Fail(error, "a key is [time, value]");
            curve.keys.push_back({k[0].get<float>(), k[1].get<float>()});
        }
        // The sort is stable so that keys at the same time keep their written order, which makes a
        // step: with [1, 0] then [1, 5], the value just before 1 leads to 0 and from 1 on starts
        // at 5.
        std::stable_sort(curve.keys.begin(), curve.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        // Each property gets its own copy of the curve, so "scale" ends as two curves with the
        // same path, keys and ease.
        for (AnimProperty p : props) {
            curve.property = p;
            clip.curves.push_back(curve);
        }
    }
    return true;
}

}  // namespace

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The two returns above leave t strictly between the first and last key, so the search finds a
    // key after the first and before the end, and `it - 1` is valid.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float span = b.time - a.time;
    // The engine:: prefix is needed because the plain name would find this member function. For
    // keys [0, 0.85] and [0.2, 1] with linear ease, t = 0.1 gives f = 0.5 and the value 0.925. f
    // is not clamped, so an ease that overshoots carries the value past the key.
    float f = span > 0 ? engine::Evaluate(ease, (t - a.time) / span) : 1.f;
    return a.value + (b.value - a.value) * f;
}

// The pointer leads into `states`, so adding or removing states may leave it dangling.
const AnimatorState* AnimatorController::FindState(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Falls back to the first state when the name is empty or unknown; null only when there are no
// states, which FromJson accepts.
const AnimatorState* AnimatorController::DefaultState() const {
    if (!defaultState.empty())
        if (const AnimatorState* s = FindState(defaultState)) return s;
    return states.empty() ? nullptr : &states.front();
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string* error) {
    if (!j.is_object()) return Fail(error, "a controller must be an object"), nullptr;
    auto c = std::make_shared<AnimatorController>();
    if (j.contains("name")) {
        if (!j["name"].is_string()) return Fail(error, "\"name\" must be a string"), nullptr;
        c->setName(j["name"].get<std::string>());
    }
    if (j.contains("defaultState") && !j["defaultState"].is_string())
        return Fail(error, "\"defaultState\" must be a string"), nullptr;
    c->defaultState = j.value("defaultState", std::string{});
    if (!j.contains("states") || !j["states"].is_array()) return Fail(error, "a controller needs \"states\""), nullptr;
    for (const auto& s : j["states"]) {
        // An empty state name is refused, as an empty defaultState already means the first state.
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            return Fail(error, "a state needs a \"name\""), nullptr;
        AnimatorState st;
        st.name = s["name"].get<std::string>();
        if (c->FindState(st.name)) return Fail(error, "state \"" + st.name + "\" is named twice"), nullptr;
        if (s.contains("speed") && !s["speed"].is_number()) return Fail(error, "state \"speed\" must be a number"), nullptr;
        st.speed = s.value("speed", 1.f);
        // Every parsed state gets a clip, so one without a "clip" member plays an empty clip of
        // length 0.
        st.clip = std::make_shared<AnimationClip>();
        st.clip->setName(st.name);
        if (s.contains("clip") && !ParseClip(s["clip"], *st.clip, error)) return nullptr;
        c->states.push_back(std::move(st));
    }
    // Checked after the loop because the default may name a state anywhere in the list.
    if (!c->defaultState.empty() && !c->FindState(c->defaultState))
        return Fail(error, "default state \"" + c->defaultState + "\" is not a state"), nullptr;
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::CreateDefaultPanelController() {
    std::string error;
    auto c = FromJson(nlohmann::json::parse(kDefaultPanelController), &error);
    if (c) c->setName("panel_ctl");
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadBuiltin(const std::string& path) {
    if (path != kDefaultPanelControllerPath) return nullptr;
    // One shared instance, as resources are.
    static std::shared_ptr<AnimatorController> panel = CreateDefaultPanelController();
    return panel;
}

}  // namespace engine

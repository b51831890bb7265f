/*
 * Plays a controller's states on an object and its children, turning curves into transform, alpha
 * and colour values. The playing state sits in current_, and during a fade the state being faded
 * to sits in next_. CrossFade and StartDefault switch them, Advance moves their times on and ends
 * the fade, and Apply reads them and writes the values out. Apply relies on current_ holding a
 * state, so its callers see to that first. Both hold plain pointers into the controller's state
 * list, which must not change while it plays.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

// A graphic wins over a sprite renderer when the object has both. The pointer leads into the
// component itself, so use it at once and don't keep it; null means the object has no colour to
// drive.
Color* ColorOf(GameObject& go) {
    if (Graphic* g = go.GetComponent<Graphic>()) return &g->color;
    if (SpriteRenderer* s = go.GetComponent<SpriteRenderer>()) return &s->color;
    return nullptr;
}

// The default branch serves ColorA and Alpha, but would also take a scale or position, so callers
// pass colour properties only.
float* Channel(Color& c, AnimProperty p) {
    switch (p) {
        case AnimProperty::ColorR:
            return &c.r;
        case AnimProperty::ColorG:
            return &c.g;
        case AnimProperty::ColorB:
            return &c.b;
        default:
            return &c.a;
    }
}

}  // namespace

// Returns false and leaves `out` untouched when the object has nothing that carries the property.
// The choice of source must match WriteAnimProperty, or a fade would start from a value other than
// the one it then overwrites.
bool ReadAnimProperty(GameObject& go, AnimProperty p, float& out) {
    Transform& t = go.transform();
    RectTransform* rt = go.GetComponent<RectTransform>();
    switch (p) {
        case AnimProperty::ScaleX:
            out = t.localScale().x;
            return true;
        case AnimProperty::ScaleY:
            out = t.localScale().y;
            return true;
        case AnimProperty::PositionX:
            out = rt ? rt->anchoredPosition().x : t.localPosition().x;
            return true;
        case AnimProperty::PositionY:
            out = rt ? rt->anchoredPosition().y : t.localPosition().y;
            return true;
        case AnimProperty::Rotation:
            out = t.localRotation();
            return true;
        case AnimProperty::Alpha:
            if (CanvasGroup* g = go.GetComponent<CanvasGroup>()) {
                out = g->alpha;
                return true;
            }
            if (Color* c = ColorOf(go)) {
                out = c->a;
                return true;
            }
            return false;
        default:
            if (Color* c = ColorOf(go)) {
                out = *Channel(*c, p);
                return true;
            }
            return false;
    }
}

void WriteAnimProperty(GameObject& go, AnimProperty p, float v) {
    Transform& t = go.transform();
    RectTransform* rt = go.GetComponent<RectTransform>();
    switch (p) {
        // Each axis is written alone and the others are read back, because a "scale" curve arrives
        // as separate X and Y curves and the second write must keep the first.
        case AnimProperty::ScaleX: {
            Vec3 s = t.localScale();
            t.setLocalScale({v, s.y, s.z});
            return;
        }
        case AnimProperty::ScaleY: {
            Vec3 s = t.localScale();
            t.setLocalScale({s.x, v, s.z});
            return;
        }
        case AnimProperty::PositionX:
        case AnimProperty::PositionY: {
            bool x = p == AnimProperty::PositionX;
            if (rt) {
                Vec2 a = rt->anchoredPosition();
                rt->setAnchoredPosition(x ? Vec2{v, a.y} : Vec2{a.x, v});
            } else {
                Vec3 l = t.localPosition();
                t.setLocalPosition(x ? Vec3{v, l.y, l.z} : Vec3{l.x, v, l.z});
            }
            return;
        }
        case AnimProperty::Rotation:
            t.setLocalRotation(v);
            return;
        case AnimProperty::Alpha:
            // A canvas group takes the alpha and the object's own colour is then left alone; with
            // neither, the write does nothing.
            if (CanvasGroup* g = go.GetComponent<CanvasGroup>()) {
                g->alpha = v;
                return;
            }
            if (Color* c = ColorOf(go)) c->a = v;
            return;
        default:
            if (Color* c = ColorOf(go)) *Channel(*c, p) = v;
            return;
    }
}

void Animator::setRuntimeAnimatorController(std::shared_ptr<AnimatorController> c) {
    controller_ = std::move(c);
    StartDefault();
}

// Drops any running fade along with its pointers, which may lead into a controller that has just
// been replaced. Without a controller, or with one that has no states, current_.state is null and
// Advance does nothing.
void Animator::StartDefault() {
    current_ = {controller_ ? controller_->DefaultState() : nullptr, 0};
    next_ = {};
    inTransition_ = false;
    fadeFrom_.clear();
}

bool Animator::HasState(int layer, const std::string& name) const {
    return layer == 0 && controller_ && controller_->HasState(name);
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    CrossFade(state, 0, layer, normalizedTime);
}

void Animator::CrossFade(const std::string& state, float duration, int layer, float normalizedTime) {
    if (!controller_) return;
    // A layer other than 0 is treated like an unknown name: a warning, and the playing state goes
    // on.
    const AnimatorState* s = layer == 0 ? controller_->FindState(state) : nullptr;
    if (!s) {
        Log::Warning("Animator on \"" + gameObject()->name() + "\": no state \"" + state + "\"");
        return;
    }
    // Playing keeps seconds, so a start at 0.5 in a clip of 0.2 s becomes 0.1 s. A clip of no
    // length starts at 0 whatever was asked.
    float len = s->clip ? s->clip->length : 0.f;
    Playing target{s, normalizedTime * len};
    // With no state to fade from, a fade of any duration becomes an immediate switch.
    if (duration <= 0 || !current_.state) {
        current_ = target;
        next_ = {};
        inTransition_ = false;
        fadeFrom_.clear();
        // The state's pose shows from this frame on: a panel starting to open is not drawn
        // once as it stands in its template before the animator's next update.
        if (isActiveAndEnabled()) Apply();
        return;
    }
    if (inTransition_) {
        // A new fade starts from where the old one was heading.
        current_ = next_;
    }
    // Records how the new state's properties stand now, before the fade writes to them. Apply uses
    // these values only for properties the current state does not animate; targets that can't be
    // found or read are left out.
    fadeFrom_.clear();
    if (s->clip)
        for (const auto& c : s->clip->curves) {
            GameObject* go = Target(c.path);
            float v;
            if (go && ReadAnimProperty(*go, c.property, v)) fadeFrom_.push_back({c.path, c.property, v});
        }
    next_ = target;
    fadeDuration_ = duration;
    fadeTime_ = 0;
    inTransition_ = true;
}

AnimatorStateInfo Animator::Info(const Playing& p) const {
    AnimatorStateInfo info;
    if (!p.state) return info;
    info.name = p.state->name;
    info.speed = p.state->speed;
    info.length = p.state->clip ? p.state->clip->length : 0.f;
    info.loop = p.state->clip && p.state->clip->loop;
    // The time is not wrapped or capped: 0.3 s into a clip of 0.2 s gives 1.5, for looping and
    // other clips alike. Code waiting for the end of a state should therefore test for 1 or more.
    info.normalizedTime = info.length > 0 ? p.time / info.length : 1.f;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return layer == 0 ? Info(current_) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return layer == 0 && inTransition_ ? Info(next_) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const { return layer == 0 && inTransition_; }

// The path is looked up anew for each curve on each pass, so children may be added or removed
// while a state plays. Null makes the callers skip that curve.
GameObject* Animator::Target(const std::string& path) const {
    if (path.empty()) return gameObject();
    Transform* t = transform().Find(path);
    return t ? t->gameObject() : nullptr;
}

// Enabling starts over from the default state, so a state chosen with Play while the animator was
// disabled is replaced here.
void Animator::OnEnable() {
    if (controller_) StartDefault();
}

void Animator::Update() {
    Advance(updateMode == UpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void Animator::Advance(float dt) {
    if (!controller_ || !current_.state) return;
    // The animator's speed scales everything, while a state's own speed scales only that state's
    // time. With dt 0.1, speed 2 and state speed 0.5, the state moves by 0.1 s and the fade by 0.2
    // s.
    dt *= speed;
    current_.time += dt * current_.state->speed;
    if (inTransition_) {
        next_.time += dt * next_.state->speed;
        fadeTime_ += dt;
        if (fadeTime_ >= fadeDuration_) {
            // The new state keeps the time it gained during the fade, so it carries on instead of
            // starting again.
            current_ = next_;
            next_ = {};
            inTransition_ = false;
            fadeFrom_.clear();
        }
    }
    Apply();
}

namespace {
float ClipTime(const AnimationClip& clip, float time) {
    if (clip.loop && clip.length > 0) {
        float t = std::fmod(time, clip.length);
        return t < 0 ? t + clip.length : t;
    }
    return time;
}
}  // namespace

// Works in two passes: first the current state's curves, blended where the next state drives the
// same property, then the curves only the next state has. current_.state must not be null.
void Animator::Apply() {
    const AnimationClip* src = current_.state->clip.get();
    const AnimationClip* dst = inTransition_ && next_.state ? next_.state->clip.get() : nullptr;
    // The weight of the next state grows evenly with the fade: 0.1 s into a fade of 0.4 s is 0.25.
    float w = inTransition_ && fadeDuration_ > 0 ? std::clamp(fadeTime_ / fadeDuration_, 0.f, 1.f) : 1.f;
    if (src)
        for (const auto& c : src->curves) {
            GameObject* go = Target(c.path);
            if (!go) continue;
            float v = c.Evaluate(ClipTime(*src, current_.time));
            if (dst) {
                auto it = std::find_if(dst->curves.begin(), dst->curves.end(),
                                       [&](const AnimationCurve& d) { return d.path == c.path && d.property == c.property; });
                // At weight 0.25, a value of 0 heading for 1 gives 0.25. A property the next state
                // lacks keeps the current state's full value until the fade ends, and then stays
                // as last written.
                if (it != dst->curves.end()) v += (it->Evaluate(ClipTime(*dst, next_.time)) - v) * w;
            }
            WriteAnimProperty(*go, c.property, v);
        }
    if (!dst) return;
    for (const auto& d : dst->curves) {
        bool shared = src && std::any_of(src->curves.begin(), src->curves.end(), [&](const AnimationCurve& c) {
                          return c.path == d.path && c.property == d.property;
                      });
        // The first pass has already blended this property; a second write would replace that
        // result with a blend from the held value.
        if (shared) continue;
        GameObject* go = Target(d.path);
        if (!go) continue;
        float from = 0;
        auto h = std::find_if(fadeFrom_.begin(), fadeFrom_.end(),
                              [&](const Held& x) { return x.path == d.path && x.property == d.property; });
        if (h != fadeFrom_.end()) from = h->value;
        else if (!ReadAnimProperty(*go, d.property, from)) continue;
        float to = d.Evaluate(ClipTime(*dst, next_.time));
        WriteAnimProperty(*go, d.property, from + (to - from) * w);
    }
}

// ---- asset and template support ----

namespace {

// A field of the wrong kind makes the result null, whereas a controller that can't be found or
// parsed only logs a warning and leaves an animator that plays nothing.
Component* MakeAnimator(GameObject& go, const nlohmann::json& f, const InstantiateContext& ctx) {
    auto* a = go.AddComponent<Animator>();
    if (f.contains("updateMode")) {
        std::string m = f["updateMode"].is_string() ? f["updateMode"].get<std::string>() : "";
        if (m == "Normal") a->updateMode = Animator::UpdateMode::Normal;
        else if (m == "UnscaledTime") a->updateMode = Animator::UpdateMode::UnscaledTime;
        else return nullptr;
    }
    if (f.contains("speed")) {
        if (!f["speed"].is_number()) return nullptr;
        a->speed = f["speed"].get<float>();
    }
    if (f.contains("controller")) {
        const auto& ref = f["controller"];
        if (!ref.is_object()) return nullptr;
        std::shared_ptr<AnimatorController> c;
        // "states" is tested first, then "builtin"; only an object with neither is resolved as an
        // asset reference.
        if (ref.contains("states")) {
            // A controller written out in the template itself.
            std::string error;
            c = AnimatorController::FromJson(ref, &error);
            if (!c) Log::Warning("animator controller of \"" + ctx.sourceName + "\" unusable: " + error);
        } else if (ref.contains("builtin")) {
            if (!ref["builtin"].is_string()) return nullptr;
            c = AnimatorController::LoadBuiltin(ref["builtin"].get<std::string>());
        } else if (auto obj = ctx.Resolve(ref); obj && TypeCast<AnimatorController>(obj.get())) {
            c = std::static_pointer_cast<AnimatorController>(obj);
        }
        if (!c) Log::Warning("animator controller " + ref.dump() + " of \"" + ctx.sourceName + "\" not found");
        a->setRuntimeAnimatorController(c);
    }
    return a;
}

}  // namespace

void RegisterAnimAssetTypes() {
    AssetLoaders::Register("AnimatorController", [](const BundleEntry& e, AssetBundle& b) -> std::shared_ptr<Object> {
        std::string error;
        // Parsing with exceptions off yields a discarded value for bad JSON, which is told apart
        // below so that the log can say why the entry failed.
        auto j = nlohmann::json::parse(e.bytes, nullptr, false);
        auto c = j.is_discarded() ? nullptr : AnimatorController::FromJson(j, &error);
        if (!c) {
            Log::Error("animator controller \"" + e.name + "\" of bundle \"" + b.bundleName() +
                       "\" is unusable: " + (j.is_discarded() ? std::string("not JSON") : error));
            return nullptr;
        }
        // The bundle entry's name replaces any name given in the JSON.
        c->setName(e.name);
        return c;
    });
    ComponentFactory::Register("Animator", MakeAnimator);
}

}  // namespace engine

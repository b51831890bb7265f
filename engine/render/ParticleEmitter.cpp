/*
 * Simulates and draws the particles of an emitter and builds emitters from JSON templates. A
 * registered factory adds the component, fills its fields and resolves the sprite. Play opens an
 * emission cycle; Simulate then moves the particles in flight and, while the cycle runs, hands due
 * bursts and the rate's share to Emit, which appends to particles_. Render reads that list without
 * changing it, evaluating size and colour at each particle's age over its life.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Prefab.h"
#include "engine/assets/RenderAssets.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Keys must be in rising t, which the readers below enforce; the first key at or past t closes the
// segment. With keys (0, 1) and (1, 0), t = 0.25 gives 0.75. Where two keys share a t, that t
// yields the earlier one's value and later times start from the second, which makes a step.
template <class V, class F>
V EvaluateKeys(const std::vector<std::pair<float, V>>& keys, float t, V none, F lerp) {
    if (keys.empty()) return none;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].first) continue;
        float span = keys[i].first - keys[i - 1].first;
        float f = span > 0 ? (t - keys[i - 1].first) / span : 1.f;
        return lerp(keys[i - 1].second, keys[i].second, f);
    }
    return keys.back().second;
}

bool ReadColorValue(const nlohmann::json& a, Color& out) {
    if (!a.is_array() || a.size() < 3 || a.size() > 4) return false;
    for (const auto& v : a)
        if (!v.is_number()) return false;
    out = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a.size() == 4 ? a[3].get<float>() : 1.f};
    return true;
}

// A number, or [min, max].
bool ReadRange(const nlohmann::json& v, FloatRange& out) {
    if (v.is_number()) {
        out.min = out.max = v.get<float>();
        return true;
    }
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

// A number, or keys [[t, value], ...] in rising t.
bool ReadCurve(const nlohmann::json& v, FloatCurve& out) {
    out.keys.clear();
    if (v.is_number()) {
        out.keys.push_back({0.f, v.get<float>()});
        return true;
    }
    if (!v.is_array() || v.empty()) return false;
    for (const auto& k : v) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) return false;
        float t = k[0].get<float>();
        // Equal times pass, falling ones do not, because EvaluateKeys searches in order. Keys read
        // before a failure stay in `out`.
        if (!out.keys.empty() && t < out.keys.back().first) return false;
        out.keys.push_back({t, k[1].get<float>()});
    }
    return true;
}

// One colour, or keys [[t, [r, g, b, a]], ...] in rising t.
bool ReadGradient(const nlohmann::json& v, ColorGradient& out) {
    out.keys.clear();
    Color c;
    // Tells a plain colour from a key list: the list's elements are arrays, so it fails the colour
    // read.
    if (ReadColorValue(v, c) && !v[0].is_array()) {
        out.keys.push_back({0.f, c});
        return true;
    }
    if (!v.is_array() || v.empty()) return false;
    for (const auto& k : v) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !ReadColorValue(k[1], c)) return false;
        float t = k[0].get<float>();
        if (!out.keys.empty() && t < out.keys.back().first) return false;
        out.keys.push_back({t, c});
    }
    return true;
}

// The component is filled in place, so a malformed field means removing it again: the caller gets
// null and a warning, not a half-configured emitter.
Component* MakeParticleEmitter(GameObject& go, const nlohmann::json& f, const InstantiateContext& ctx) {
    auto* e = go.AddComponent<ParticleEmitter>();
    std::string error;
    if (!e->ApplyFields(f, &error)) {
        Log::Warning("particle emitter of \"" + ctx.sourceName + "\": " + error);
        World::DestroyImmediate(e);
        return nullptr;
    }
    if (f.contains("sprite")) e->sprite = ResolveSprite(f["sprite"], ctx);
    return e;
}

}  // namespace

float FloatCurve::Evaluate(float t) const {
    return EvaluateKeys(keys, t, 1.f, [](float a, float b, float f) { return a + (b - a) * f; });
}

Color ColorGradient::Evaluate(float t) const { return EvaluateKeys(keys, t, Color{}, Lerp); }

// A max at or below min yields min, with no random draw.
float FloatRange::Pick() const { return max > min ? min + (max - min) * Random::LooksValue() : min; }

// Restarts the cycle but keeps particles already in flight, so the old effect and the new can
// overlap.
void ParticleEmitter::Play() {
    time_ = 0;
    pending_ = 0;
    nextBurst_ = 0;
    emitting_ = true;
}

void ParticleEmitter::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleEmitter::OnEnable() {
    if (playOnAwake) Play();
}

// Clearing keeps a reused object from showing its old particles. Without playOnAwake it then stays
// idle until Play is called.
void ParticleEmitter::OnDisable() { Stop(true); }

void ParticleEmitter::Update() { Simulate(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void ParticleEmitter::Emit(int count) {
    Vec3 origin = gameObject() ? transform().position() : Vec3{};
    // At the cap the rest of the request is dropped, not postponed.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        p.position = origin + Vec3{(Random::LooksValue() - 0.5f) * shape.x, (Random::LooksValue() - 0.5f) * shape.y, 0};
        // The offset is centred on `angle`: with angle 90 and spread 360, a draw of 0.25 gives 90
        // - 0.25 * 360 = 0 degrees, along +x.
        float a = (angle + (Random::LooksValue() - 0.5f) * spread) * kDegToRad;
        float v = speed.Pick();
        p.velocity = {std::cos(a) * v, std::sin(a) * v};
        p.rotation = startRotation.Pick();
        p.spin = rotationSpeed.Pick();
        // Kept above zero because Render divides by it.
        p.life = std::max(1e-3f, lifetime.Pick());
        particles_.push_back(p);
    }
}

void ParticleEmitter::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Ageing first, so particles born in this step start at age zero.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // The factor stops at zero: drag 5 with dt 0.5 would give -1.5 and throw the particle
        // backwards.
        if (drag > 0) p.velocity = p.velocity * std::max(0.f, 1.f - drag * dt);
        p.position += Vec3{p.velocity.x * dt, p.velocity.y * dt, 0};
        p.rotation += p.spin * dt;
    }
    // Done before emission, so expired particles free their room under maxParticles.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!emitting_) return;

    // Where this step ends, counted from the start of the current cycle. Looping with duration 1,
    // time_ 0.9 and dt 0.3 it is 1.2: the first pass covers 0.9 to 1, then `end` becomes 0.2 and
    // the second covers 0 to 0.2.
    float end = time_ + dt;
    // A cycle that ends inside this step fires what remains of it, then loops or stops.
    while (emitting_) {
        float cycleEnd = std::min(end, duration);
        // Needs the bursts sorted by time. One set later than `duration` is not reached, as
        // cycleEnd stops there.
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= cycleEnd)
            Emit(bursts[nextBurst_++].count);
        // The fraction carries over, even into the next cycle: rate 30 at 1/60 s adds 0.5 a step,
        // so a particle is born every second step.
        pending_ += rate * (cycleEnd - time_);
        int whole = static_cast<int>(pending_);
        pending_ -= static_cast<float>(whole);
        Emit(whole);
        time_ = cycleEnd;
        if (end < duration) break;
        // A zero duration must stop even when looping, since subtracting it would never bring
        // `end` below it. Such an emitter fires its bursts at time 0 and ends.
        if (!loop || duration <= 0) {
            emitting_ = false;
            break;
        }
        end -= duration;
        time_ = 0;
        nextBurst_ = 0;
    }
}

void ParticleEmitter::Render(const RenderView& view) {
    if (!sprite || particles_.empty()) return;
    Vec2 px = sprite->size();
    float longer = std::max(px.x, px.y);
    if (longer <= 0) return;
    for (const auto& p : particles_) {
        float t = p.age / p.life;
        // DrawSpriteWorld multiplies the sprite's size by this scale, so a wanted size of 0.5 over
        // a longer side of 2 gives 0.25 and keeps the proportions.
        float s = size.Evaluate(t) / longer;
        Color c = color.Evaluate(t);
        c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        if (s <= 0 || c.a <= 0) continue;
        // Converted to degrees, the unit of p.rotation. Spin does not show in this mode.
        float rot = alignToVelocity ? std::atan2(p.velocity.y, p.velocity.x) / kDegToRad : p.rotation;
        DrawSpriteWorld(view, *sprite, p.position, rot, {s, s}, c);
    }
}

// An absent key leaves the current value alone. Fields are written as they are read, so after a
// failure the earlier ones stay changed; the factory discards the emitter then.
bool ParticleEmitter::ApplyFields(const nlohmann::json& f, std::string* error) {
    auto fail = [&](const std::string& key) {
        if (error) *error = "field \"" + key + "\" is malformed";
        return false;
    };
    auto number = [&](const char* key, float& out) {
        if (!f.contains(key)) return true;
        if (!f[key].is_number()) return false;
        out = f[key].get<float>();
        return true;
    };
    auto flag = [&](const char* key, bool& out) {
        if (!f.contains(key)) return true;
        if (!f[key].is_boolean()) return false;
        out = f[key].get<bool>();
        return true;
    };
    if (!f.is_object()) return fail("fields");
    const std::pair<const char*, float*> numbers[] = {{"duration", &duration}, {"rate", &rate},
                                                      {"angle", &angle},       {"spread", &spread},
                                                      {"gravity", &gravity},   {"drag", &drag}};
    for (const auto& [key, target] : numbers)
        if (!number(key, *target)) return fail(key);
    if (duration < 0 || rate < 0) return fail(duration < 0 ? "duration" : "rate");
    const std::pair<const char*, bool*> flags[] = {{"loop", &loop},
                                                   {"playOnAwake", &playOnAwake},
                                                   {"alignToVelocity", &alignToVelocity},
                                                   {"unscaledTime", &unscaledTime}};
    for (const auto& [key, target] : flags)
        if (!flag(key, *target)) return fail(key);
    if (f.contains("sortingOrder")) {
        if (!f["sortingOrder"].is_number_integer()) return fail("sortingOrder");
        sortingOrder = f["sortingOrder"].get<int>();
    }
    if (f.contains("maxParticles")) {
        if (!f["maxParticles"].is_number_integer() || f["maxParticles"].get<int>() < 0)
            return fail("maxParticles");
        maxParticles = f["maxParticles"].get<int>();
    }
    if (f.contains("bursts")) {
        const auto& b = f["bursts"];
        if (!b.is_array()) return fail("bursts");
        bursts.clear();
        for (const auto& e : b) {
            if (!e.is_object() || !e.contains("count") || !e["count"].is_number_integer() ||
                e["count"].get<int>() < 0 || (e.contains("time") && !e["time"].is_number()))
                return fail("bursts");
            bursts.push_back({e.value("time", 0.f), e["count"].get<int>()});
        }
        // Simulate walks the bursts with one index, so a late one placed first would hold back an
        // early one. Equal times keep their written order.
        std::stable_sort(bursts.begin(), bursts.end(),
                         [](const Burst& a, const Burst& c) { return a.time < c.time; });
    }
    if (f.contains("lifetime") && !ReadRange(f["lifetime"], lifetime)) return fail("lifetime");
    if (f.contains("speed") && !ReadRange(f["speed"], speed)) return fail("speed");
    if (f.contains("startRotation") && !ReadRange(f["startRotation"], startRotation))
        return fail("startRotation");
    if (f.contains("rotationSpeed") && !ReadRange(f["rotationSpeed"], rotationSpeed))
        return fail("rotationSpeed");
    if (f.contains("shape")) {
        const auto& s = f["shape"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) return fail("shape");
        shape = {s[0].get<float>(), s[1].get<float>()};
    }
    if (f.contains("size") && !ReadCurve(f["size"], size)) return fail("size");
    if (f.contains("color") && !ReadGradient(f["color"], color)) return fail("color");
    if (f.contains("tint") && !ReadColorValue(f["tint"], tint)) return fail("tint");
    return true;
}

void RegisterParticleAssetTypes() { ComponentFactory::Register("ParticleEmitter", MakeParticleEmitter); }

}  // namespace engine

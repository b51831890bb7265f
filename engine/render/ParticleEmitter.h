#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// A value over a particle's life: keys at life fractions 0..1, linear between them, the first
// and last key held outside them. No keys means 1.
struct FloatCurve {
    std::vector<std::pair<float, float>> keys;
    float Evaluate(float t) const;
};

struct ColorGradient {
    std::vector<std::pair<float, Color>> keys;
    Color Evaluate(float t) const;
};

// A random value between min and max (equal for a fixed value).
struct FloatRange {
    float min = 0, max = 0;
    float Pick() const;
};

// Sprites flying out of a point (or a box around it), each living, moving, turning, growing and
// fading by the emitter's settings. Particles live in world space, so a moving emitter leaves its
// particles behind. Effects that must run while the game is paused use unscaled time.
class ParticleEmitter : public Renderer {
    ENGINE_TYPE(ParticleEmitter, Renderer)
  public:
    struct Burst {
        float time = 0;  // seconds into the cycle
        int count = 0;
    };

    std::shared_ptr<Sprite> sprite;
    float duration = 1.f;  // seconds of one emission cycle
    bool loop = false;
    bool playOnAwake = true;
    float rate = 0;  // particles per second while the cycle runs
    std::vector<Burst> bursts;
    int maxParticles = 200;
    FloatRange lifetime{1, 1};
    FloatRange speed{1, 1};        // world units per second
    float angle = 90;              // direction of emission in degrees, counter-clockwise from +x
    float spread = 360;            // width of the emission cone in degrees
    Vec2 shape;                    // start positions spread over a box of this size
    float gravity = 0;             // world units per second squared, downward
    float drag = 0;                // share of the speed lost per second
    FloatRange startRotation;      // degrees
    FloatRange rotationSpeed;      // degrees per second
    bool alignToVelocity = false;  // the sprite's +x follows the motion (streaks and sparks)
    FloatCurve size;               // world units of the sprite's longer side
    ColorGradient color;
    Color tint{};  // multiplies the gradient: the game colours an effect by its block
    bool unscaledTime = false;

    void Play();
    // Stops emitting; `clear` also removes the particles in flight.
    void Stop(bool clear = false);
    bool isEmitting() const { return emitting_; }
    // Emitting or with particles left.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // Advances the emitter by `dt` seconds; Update calls it with the frame time.
    void Simulate(float dt);

    // Shown again (a pooled effect being reused): starts over when it plays on awake.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Render(const RenderView& view) override;

    // Applies template fields; false with `error` when one is malformed. The sprite reference is
    // resolved by the component factory, not here.
    bool ApplyFields(const nlohmann::json& fields, std::string* error);

  private:
    struct Particle {
        Vec3 position;
        Vec2 velocity;
        float rotation = 0, spin = 0;
        float age = 0, life = 1;
    };
    void Emit(int count);

    std::vector<Particle> particles_;
    float time_ = 0;
    float pending_ = 0;  // fractional particles owed by the rate
    size_t nextBurst_ = 0;
    bool emitting_ = false;
};

// Lets templates hold "ParticleEmitter" components (called by the built-in asset types).
void RegisterParticleAssetTypes();

}  // namespace engine

#pragma once
// Engine-internal: the Box2D world behind the 2D components. Includes Box2D; never include it
// from outside engine/physics.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine::physics_internal {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }
inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// The pose of `t` relative to `body` (position in body space, rotation in degrees).
inline void RelativePose(const Transform& t, const Transform& body, Vec2& pos, float& rot) {
    float br = body.rotation();
    pos = Rotate(t.position().xy() - body.position().xy(), -br);
    rot = t.rotation() - br;
}

// Keeps a collider, its object and its body readable until an event about it has been delivered.
struct Hold {
    std::shared_ptr<Collider2D> collider;
    std::shared_ptr<GameObject> object;
    std::shared_ptr<Rigidbody2D> body;
    explicit operator bool() const { return collider && object; }
};
Hold MakeHold(Collider2D* c);

struct ContactData {
    Vec2 relativeVelocity;  // A's velocity minus B's
    Vec2 normal;            // from A to B
    int pointCount = 0;
    Vec2 points[2];
    float separations[2] = {0, 0};
};

enum class Phase { Enter, Stay, Exit };

struct PendingEvent {
    Phase phase;
    bool trigger;
    Hold a, b;
    ContactData data;
};

class PhysicsWorld : public b2ContactFilter, public b2ContactListener {
  public:
    static PhysicsWorld& Get();
    b2World& world() { return *world_; }

    // Layer matrix: bit b of masks_[a] set when layers a and b collide.
    bool LayersCollide(int a, int b) const {
        return static_cast<unsigned>(a) < 32 && static_cast<unsigned>(b) < 32 && ((masks_[a] >> b) & 1u);
    }
    uint32_t LayerMask(int layer) const { return static_cast<unsigned>(layer) < 32 ? masks_[layer] : 0u; }
    void SetLayersCollide(int a, int b, bool collide);
    void ResetSettings();
    bool queriesHitTriggers = true;

    void Simulate(float dt);
    // The Box2D step alone (benchmarks): events of this step are dropped, contact state is kept.
    void StepBox2DOnly(float dt);

    void AddBody(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void AddCollider(Collider2D* c);
    void RemoveCollider(Collider2D* c);  // before its fixture is destroyed

    // Queries honour the mask and the trigger setting.
    bool Accepts(const b2Fixture* f, int layerMask) const;

    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

  private:
    PhysicsWorld();
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    void SyncBeforeStep();
    void WriteBackAfterStep();
    void UpdateStaticTriggers();
    void Dispatch();
    void Deliver(const PendingEvent& e, bool toA);

    struct Touch {
        Collider2D* a;
        Collider2D* b;
        bool trigger;
        uint64_t enteredStep;
    };
    struct StaticPair {
        Hold a, b;
        uint64_t seenStep;
    };

    std::unique_ptr<b2World> world_;
    uint32_t masks_[32];
    bool matrixDirty_ = false;
    bool simulating_ = false;
    uint64_t step_ = 0;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::unordered_map<b2Contact*, Touch> touching_;
    // Trigger overlaps Box2D does not report (both bodies kinematic or static), keyed by the ids.
    std::unordered_map<uint64_t, StaticPair> staticPairs_;
    std::vector<PendingEvent> pending_;
    std::vector<Collider2D*> scratchTriggers_;
    std::vector<Collider2D*> scratchRebuild_;
    std::vector<std::shared_ptr<Component>> scratchComponents_;
};

}  // namespace engine::physics_internal

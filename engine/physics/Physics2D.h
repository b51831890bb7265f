#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collision2D.h"

namespace engine {

class Collider2D;

// The 2D physics settings, the layer collision matrix, stepping and queries.
// Layers are 0..31; a layer mask has bit n set for layer n.
class Physics2D {
  public:
    static constexpr int kLayerCount = 32;
    static constexpr int kAllLayers = -1;
    // Longer casts are cut to this length (world units).
    static constexpr float kMaxCastDistance = 10000.f;

    // The matrix is symmetric; every pair collides until told otherwise. A change takes effect
    // at the next step, for contacts already touching too.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Mask of the layers that collide with `layer`.
    static int GetLayerCollisionMask(int layer);

    static Vec2 gravity();
    static void setGravity(Vec2 g);
    // Whether queries report trigger colliders (default true).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);

    // One step: bodies follow moved transforms, the world steps, dynamic transforms follow their
    // bodies, then collision and trigger calls go to the behaviours of both objects.
    // The engine calls it after FixedUpdate in every fixed step with Time::fixedDeltaTime().
    //
    // Balls take an exact swept-circle step of their own instead of Box2D's. A ball is a dynamic
    // body with exactly one collider, a solid circle centred on the body with friction 0, no
    // linear drag and no gravity (gravity scale 0 or zero gravity), whose layer meets no layer
    // holding another dynamic body or a moving kinematic body (a layer may meet itself while
    // it holds one body only). The rule is checked every step, so a layer, matrix, material or
    // body change moves a body in or out at the next step. A ball meets static colliders,
    // bodiless ones and colliders of kinematic bodies at rest: it never passes through them,
    // bounces with the mixed restitution (and threshold) and keeps its speed exactly; each hit
    // is one enter (its point, normal and the velocity before the bounce) and one exit, a hit
    // repeated within one step included; a trigger it crosses within one step enters and exits.
    // Forces, velocity and position set, and Box2D's 2 units-per-step cap apply as in Box2D;
    // the continuous collision setting does not matter. Queries see balls as any collider.
    static void Simulate(float step);

    // Nearest collider hit by a ray; a ray starting inside a collider hits it at distance 0.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction,
                                float distance = std::numeric_limits<float>::infinity(),
                                int layerMask = kAllLayers);
    // Nearest collider hit by a moving circle. A collider the circle already overlaps counts
    // (at distance 0) only when the circle moves into it, so a cast from a contact point along a
    // reflected direction does not hit the surface it leaves.
    static RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction,
                                   float distance = std::numeric_limits<float>::infinity(),
                                   int layerMask = kAllLayers);
    static Collider2D* OverlapPoint(Vec2 point, int layerMask = kAllLayers);
    static Collider2D* OverlapCircle(Vec2 center, float radius, int layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, int layerMask = kAllLayers);

    // Back to the defaults (all pairs collide, gravity (0, -9.81), queries hit triggers); tests.
    static void ResetSettings();
};

// The 3D layer collision matrix. There is no 3D simulation; the matrix is kept as settings.
class Physics {
  public:
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static void ResetSettings();
};

}  // namespace engine

#pragma once
#include "engine/core/Object.h"

namespace engine {

// Surface properties of 2D colliders.
// Combine rules when two colliders touch: friction is the geometric mean sqrt(f1 * f2), bounciness
// the larger of the two, the restitution threshold the smaller of the two. A collider without a
// material has friction 0.4, bounciness 0 and threshold 1.
// Below the threshold (relative normal speed, units per second) a contact does not bounce; a ball
// that must keep its speed needs threshold 0.
// The values are read when the material is assigned: assign it again after changing it.
class PhysicsMaterial2D : public Object {
    ENGINE_TYPE(PhysicsMaterial2D, Object)
  public:
    PhysicsMaterial2D() = default;
    PhysicsMaterial2D(float friction, float bounciness, float restitutionThreshold = 1.f)
        : friction(friction), bounciness(bounciness), restitutionThreshold(restitutionThreshold) {}

    float friction = 0.4f;
    float bounciness = 0.f;
    float restitutionThreshold = 1.f;
};

}  // namespace engine

#pragma once
#include <array>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;
class Transform;

struct ContactPoint2D {
    Vec2 point;
    // Points away from the other collider, towards the receiver.
    Vec2 normal;
    // Negative when the shapes overlap.
    float separation = 0;
};

// What a behaviour receives in OnCollisionEnter2D/Stay/Exit. The pointers are valid during the
// call; the other side may already be destroyed in an exit (check isDestroyed()).
struct Collision2D {
    Collider2D* collider = nullptr;         // the other collider
    Collider2D* otherCollider = nullptr;    // the receiver's own collider
    Rigidbody2D* rigidbody = nullptr;       // the other collider's body, null for a bodiless collider
    Rigidbody2D* otherRigidbody = nullptr;  // the receiver's body
    GameObject* gameObject = nullptr;       // the other collider's object
    Transform* transform = nullptr;         // its transform
    // Receiver's velocity minus the other's; for an enter it is taken before the contact is solved.
    Vec2 relativeVelocity;
    int contactCount = 0;  // 0 in an exit
    std::array<ContactPoint2D, 2> contacts{};

    const ContactPoint2D& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

// The nearest hit of a cast; converts to false when nothing was hit.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Transform* transform = nullptr;
    Vec2 point;     // on the hit collider's surface
    Vec2 normal;    // surface normal at the point, facing the caster
    Vec2 centroid;  // where the cast shape's centre is at the hit (the point itself for a ray)
    float distance = 0;
    float fraction = 0;  // distance / cast length

    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace engine

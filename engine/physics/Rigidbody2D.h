#pragma once
#include <vector>

#include "engine/core/GameObject.h"

class b2Body;

namespace engine {

class Collider2D;
namespace physics_internal {
class PhysicsWorld;
}

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class CollisionDetectionMode2D { Discrete, Continuous };
enum class ForceMode2D { Force, Impulse };

// A 2D body. Colliders on its object and on descendants without a body of their own move with it.
// A dynamic body drives its transform after each step; a kinematic or static body follows its
// transform (a moved transform teleports the body before the next step).
class Rigidbody2D : public Component {
    ENGINE_TYPE(Rigidbody2D, Component)
  public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return type_; }
    void setBodyType(RigidbodyType2D type);

    // Total mass, whatever the colliders' sizes; at least 0.0001.
    float mass() const { return mass_; }
    void setMass(float mass);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float scale);
    // Linear and angular damping.
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    CollisionDetectionMode2D collisionDetectionMode() const { return detection_; }
    void setCollisionDetectionMode(CollisionDetectionMode2D mode);

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // Degrees per second.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);

    // A force acts over the next fixed step only: speed change = force / mass * step.
    // An impulse changes the speed at once by impulse / mass.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

    // World pose; setting it moves the transform and the body together.
    Vec2 position() const;
    void setPosition(Vec2 p);
    float rotation() const;
    void setRotation(float degrees);

    void OnAttached() override;
    void OnActiveChanged() override;

  private:
    friend class Collider2D;
    friend class physics_internal::PhysicsWorld;
    void Refresh();
    void CreateBody();
    void DestroyBody();
    void ApplyMass();

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    float mass_ = 1.f;
    float gravityScale_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    CollisionDetectionMode2D detection_ = CollisionDetectionMode2D::Discrete;
    Vec2 velocity_;  // kept while there is no body
    float angularVelocity_ = 0;
    Vec2 pendingForce_;   // forces of the coming step, for the ball step
    int fastIndex_ = -1;  // in the ball step while >= 0

    b2Body* body_ = nullptr;
    std::vector<Collider2D*> colliders_;  // fixtures on body_
    int worldIndex_ = -1;
    // Transform pose as last synced with the body, and the body pose last written to the transform.
    Vec2 syncedPos_;
    float syncedRot_ = 0;
    Vec2 bodyPos_;
    float bodyAngle_ = 0;
    // False once another body joined this one's object: then this body is not all that follows
    // its transform.
    bool sole_ = false;
};

}  // namespace engine

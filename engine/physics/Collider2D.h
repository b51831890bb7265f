#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsMaterial2D.h"

class b2Body;
class b2Fixture;

namespace engine {

class Rigidbody2D;
namespace physics_internal {
class PhysicsWorld;
}

// Collider geometry in the collider object's space, with the object's scale applied.
struct ColliderShape {
    static constexpr int kMaxPoints = 8;
    bool circle = false;
    Vec2 center;
    float radius = 0;
    int count = 0;
    std::array<Vec2, kMaxPoints> points{};
};

// True for 3 to 8 points forming a strictly convex polygon of non-zero area (either winding),
// with no two points closer than the physics tolerance.
bool IsValidConvexPolygon(const Vec2* points, int count);

// Base of the 2D colliders. A collider belongs to the nearest Rigidbody2D on its object or an
// ancestor; without one it is static and follows its transform (moves of a parent included).
class Collider2D : public Component {
    ENGINE_TYPE(Collider2D, Component)
  public:
    ~Collider2D() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 offset);
    const std::shared_ptr<PhysicsMaterial2D>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material);

    // The body this collider moves with; null when it is static on its own.
    Rigidbody2D* attachedRigidbody() const { return attachedBody_; }
    // False while the collider takes no part in the simulation (disabled, inactive, invalid shape).
    bool isSimulated() const { return fixture_ != nullptr; }

    void OnAttached() override;
    void OnActiveChanged() override;

  protected:
    virtual bool BuildShape(Vec2 scale, ColliderShape& out) const = 0;
    // Call after a shape property changed.
    void Rebuild();

  private:
    friend class Rigidbody2D;
    friend class physics_internal::PhysicsWorld;
    void Refresh();
    void Attach(Rigidbody2D* body);
    void Detach();
    Rigidbody2D* FindBody() const;

    bool enabled_ = true;
    bool isTrigger_ = false;
    Vec2 offset_;
    std::shared_ptr<PhysicsMaterial2D> material_;

    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;  // the static body of a collider without a Rigidbody2D
    Rigidbody2D* attachedBody_ = nullptr;
    int worldIndex_ = -1;
    int sweepIndex_ = -1;  // among the shapes the ball step sweeps this step, or -1
    int lastSweepIndex_ = -1;  // the same in the step before
    int ballContacts_ = 0;  // entries for it in the ball step's touching and trigger lists
    int syncedLayer_ = 0;
    Vec3 syncedScale_;
    // Own body: the transform's world pose; on a body: the pose relative to the body's object.
    Vec2 syncedPos_;
    float syncedRot_ = 0;
};

class BoxCollider2D : public Collider2D {
    ENGINE_TYPE(BoxCollider2D, Collider2D)
  public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 size);

  protected:
    bool BuildShape(Vec2 scale, ColliderShape& out) const override;

  private:
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
    ENGINE_TYPE(CircleCollider2D, Collider2D)
  public:
    float radius() const { return radius_; }
    void setRadius(float r);

  protected:
    bool BuildShape(Vec2 scale, ColliderShape& out) const override;

  private:
    float radius_ = 0.5f;
};

// A convex polygon of 3 to 8 points (the triangle blocks use three).
class PolygonCollider2D : public Collider2D {
    ENGINE_TYPE(PolygonCollider2D, Collider2D)
  public:
    // Empty until a path is set; an empty path simulates nothing.
    const std::vector<Vec2>& points() const { return points_; }
    // Refuses (false, error logged, path unchanged) a path that is not a valid convex polygon.
    bool SetPath(std::vector<Vec2> points);

  protected:
    bool BuildShape(Vec2 scale, ColliderShape& out) const override;

  private:
    std::vector<Vec2> points_;
};

}  // namespace engine

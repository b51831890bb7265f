/*
 * Ties a Box2D body to the component's life: Refresh creates it when the object becomes active and
 * destroys it when that ends. Settings live in fields, so they can be changed without a body;
 * CreateBody copies them in, and DestroyBody saves the velocities for the next one. Angles are
 * degrees here and radians in Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

#include "engine/physics/internal/PhysicsWorld.h"

namespace engine {

using physics_internal::FromB2;
using physics_internal::PhysicsWorld;
using physics_internal::ToB2;

namespace {
b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (body_) DestroyBody();
}

void Rigidbody2D::OnAttached() { Refresh(); }
void Rigidbody2D::OnActiveChanged() { Refresh(); }

void Rigidbody2D::Refresh() {
    // The object is tested before its active state, as a component may not be attached yet.
    // Repeated calls change nothing once body_ matches the answer.
    bool want = !isDestroyed() && gameObject() && gameObject()->activeInHierarchy();
    if (want && !body_)
        CreateBody();
    else if (!want && body_)
        DestroyBody();
}

void Rigidbody2D::CreateBody() {
    PhysicsWorld& pw = PhysicsWorld::Get();
    Transform& t = transform();
    Vec3 p = t.position();
    float r = t.rotation();
    b2BodyDef def;
    def.type = ToB2(type_);
    def.position = {p.x, p.y};
    def.angle = r * kDeg2Rad;
    def.linearVelocity = ToB2(velocity_);
    def.angularVelocity = angularVelocity_ * kDeg2Rad;
    def.linearDamping = drag_;
    def.angularDamping = angularDrag_;
    def.gravityScale = gravityScale_;
    def.bullet = detection_ == CollisionDetectionMode2D::Continuous;
    // The body points back at this component, so it must not outlive it; the destructor sees to
    // that.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = pw.world().CreateBody(&def);
    syncedPos_ = {p.x, p.y};
    syncedRot_ = r;
    bodyPos_ = syncedPos_;
    bodyAngle_ = def.angle;
    ApplyMass();
    pw.AddBody(this);
    // Colliders below now belong to this body (or to a nearer one).
    for (Collider2D* c : gameObject()->GetComponentsInChildren<Collider2D>()) c->Refresh();
}

void Rigidbody2D::DestroyBody() {
    PhysicsWorld& pw = PhysicsWorld::Get();
    // Velocities are saved while the body still exists. The pose is not: a new body starts from
    // the transform.
    velocity_ = FromB2(body_->GetLinearVelocity());
    angularVelocity_ = body_->GetAngularVelocity() * kRad2Deg;
    // A copy, because the list is needed again once the body is gone, whatever detaching does to
    // colliders_.
    std::vector<Collider2D*> moved = colliders_;
    for (Collider2D* c : moved) c->Detach();
    pw.RemoveBody(this);
    pw.world().DestroyBody(body_);
    // Cleared before the colliders refresh, so that they cannot reach the freed body through it.
    body_ = nullptr;
    // Survivors become static or join a body further up.
    for (Collider2D* c : moved) c->Refresh();
}

void Rigidbody2D::ApplyMass() {
    if (!body_ || type_ != RigidbodyType2D::Dynamic) return;
    // Starts again from the fixtures' own mass, so repeated calls do not build on an earlier
    // scaling.
    body_->ResetMassData();
    b2MassData md;
    body_->GetMassData(&md);
    // Inertia scales with mass: shapes weighing 0.5 and a wanted mass of 2 give k = 4. Without
    // shape mass, k stays 1 to avoid dividing by zero.
    float k = md.mass > 0 ? mass_ / md.mass : 1.f;
    md.mass = mass_;
    md.I *= k;
    body_->SetMassData(&md);
}

void Rigidbody2D::setBodyType(RigidbodyType2D type) {
    if (type_ == type) return;
    type_ = type;
    if (body_) {
        body_->SetType(ToB2(type));
        // Box2D recomputes the mass from the fixtures when the type changes, so the chosen mass
        // has to be put back.
        ApplyMass();
        // ReadBody's results, kept per body, include type, gravity scale and linear damping, so
        // the setters of these three report the edit.
        PhysicsWorld::Get().BodyEdited(this);
    }
}

void Rigidbody2D::setMass(float mass) {
    // Box2D replaces a mass of zero or less by 1, so without the floor a zero mass would turn
    // heavy.
    mass_ = std::max(mass, 0.0001f);
    ApplyMass();
}

void Rigidbody2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    if (!body_) return;
    body_->SetGravityScale(scale);
    PhysicsWorld::Get().BodyEdited(this);
}

void Rigidbody2D::setDrag(float drag) {
    drag_ = std::max(drag, 0.f);
    if (!body_) return;
    body_->SetLinearDamping(drag_);
    PhysicsWorld::Get().BodyEdited(this);
}

void Rigidbody2D::setAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.f);
    if (body_) body_->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setCollisionDetectionMode(CollisionDetectionMode2D mode) {
    detection_ = mode;
    if (body_) body_->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

Vec2 Rigidbody2D::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    // A ball in the ball step picks this up too: StepBall compares the body's velocity with the
    // one it last wrote.
    if (body_) body_->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Without a dynamic body the force is dropped, not kept for later.
    if (!body_ || type_ != RigidbodyType2D::Dynamic) return;
    if (mode == ForceMode2D::Force) {
        body_->ApplyForceToCenter(ToB2(force), true);
        // StepBall moves balls outside Box2D's solver and takes their force from this sum. A force
        // of 2 on mass 0.5 over a 0.02 step adds 0.08 to the speed.
        pendingForce_ = pendingForce_ + force;
    } else
        body_->ApplyLinearImpulseToCenter(ToB2(force), true);
}

Vec2 Rigidbody2D::position() const {
    return body_ ? FromB2(body_->GetPosition()) : gameObject()->transform().position().xy();
}

void Rigidbody2D::setPosition(Vec2 p) {
    Transform& t = transform();
    t.setPosition({p.x, p.y, t.position().z});
    if (!body_) return;
    // Read back instead of using p, since a parent's transform can round the result; the synced
    // pose has to equal what the transform reports.
    Vec3 now = t.position();
    syncedPos_ = now.xy();
    body_->SetTransform(ToB2(syncedPos_), body_->GetAngle());
    bodyPos_ = syncedPos_;
}

float Rigidbody2D::rotation() const {
    return body_ ? body_->GetAngle() * kRad2Deg : gameObject()->transform().rotation();
}

void Rigidbody2D::setRotation(float degrees) {
    Transform& t = transform();
    t.setRotation(degrees);
    if (!body_) return;
    // Read back for the same reason, and the body gets its angle from this value.
    syncedRot_ = t.rotation();
    bodyAngle_ = syncedRot_ * kDeg2Rad;
    body_->SetTransform(body_->GetPosition(), bodyAngle_);
}

}  // namespace engine

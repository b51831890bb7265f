/*
 * Turns a collider's settings and transform into one Box2D fixture and keeps it matched to later
 * changes. Most setters lead to Refresh, which compares the wanted body with the current one, or
 * to Rebuild, which first drops the fixture so that fresh geometry is made; a material change
 * edits the fixture in place. Attach gets scaled geometry from the subclass's BuildShape and puts
 * the fixture on the nearest body above it or on a static body of its own, and Detach undoes this.
 * A null fixture_ is the shared sign that the collider is not simulated.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsWorld.h"
#include "engine/runtime/Log.h"

namespace engine {

using physics_internal::PhysicsWorld;
using physics_internal::RelativePose;
using physics_internal::ToB2;

namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

bool IsValidConvexPolygon(const Vec2* p, int n) {
    if (n < 3 || n > ColliderShape::kMaxPoints) return false;
    for (int i = 0; i < n; ++i) {
        // NaN makes every comparison below false, so without this test such points would pass as a
        // valid polygon.
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
        for (int j = i + 1; j < n; ++j)
            if ((p[i] - p[j]).Length() < 0.5f * b2_linearSlop) return false;
    }
    // Shoelace sum: twice the signed area, positive for counter-clockwise points. The square
    // (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, an area of 1.
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += Cross(p[i], p[(i + 1) % n]);
    if (std::fabs(area2) * 0.5f <= 4 * b2_epsilon) return false;
    float sign = area2 > 0 ? 1.f : -1.f;
    // Every other point strictly inside every edge: convex, simple, no collinear points.
    for (int i = 0; i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n];
        Vec2 e = b - a;
        float len = e.Length();
        for (int k = 0; k < n; ++k) {
            if (k == i || k == (i + 1) % n) continue;
            // Signed distance of the point from the edge's line. The factor sign makes the inner
            // side positive for both windings, and len is not zero because close points were
            // refused above.
            float dist = sign * Cross(e, p[k] - a) / len;
            if (dist <= 0.1f * b2_linearSlop) return false;
        }
    }
    return true;
}

// The fixture's user data points to this object, so the fixture must not outlive it.
Collider2D::~Collider2D() {
    if (fixture_) Detach();
}

void Collider2D::OnAttached() { Refresh(); }
void Collider2D::OnActiveChanged() { Refresh(); }

void Collider2D::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Refresh();
}

// Attach copies the flag into the fixture definition, so a change replaces the fixture.
void Collider2D::setIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    Rebuild();
}

void Collider2D::setOffset(Vec2 offset) {
    if (offset_ == offset) return;
    offset_ = offset;
    Rebuild();
}

void Collider2D::setSharedMaterial(std::shared_ptr<PhysicsMaterial2D> material) {
    material_ = std::move(material);
    // Storing the material is enough here, since Attach reads it when it makes a fixture.
    if (!fixture_) return;
    // The fallbacks 0.4, 0 and 1 must match those in Attach, or a collider without a material
    // would behave differently after a rebuild.
    fixture_->SetFriction(material_ ? material_->friction : 0.4f);
    fixture_->SetRestitution(material_ ? material_->bounciness : 0.f);
    fixture_->SetRestitutionThreshold(material_ ? material_->restitutionThreshold : 1.f);
    // Touching contacts mixed the old values.
    for (b2ContactEdge* ce = fixture_->GetBody()->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        // The contact list belongs to the whole body, so it also holds contacts of sibling
        // colliders.
        if (c->GetFixtureA() != fixture_ && c->GetFixtureB() != fixture_) continue;
        c->ResetFriction();
        c->ResetRestitution();
        c->ResetRestitutionThreshold();
    }
    if (attachedBody_) PhysicsWorld::Get().BodyEdited(attachedBody_);
}

// Refresh alone keeps a fixture whose body is unchanged, so new geometry needs the old one dropped
// first.
void Collider2D::Rebuild() {
    if (fixture_) Detach();
    Refresh();
}

// Starts at the collider's own object. A Rigidbody2D without a Box2D body is passed over and the
// search goes on upwards.
Rigidbody2D* Collider2D::FindBody() const {
    for (const Transform* t = &gameObject()->transform(); t; t = t->parent())
        if (Rigidbody2D* rb = t->gameObject()->GetComponent<Rigidbody2D>())
            if (rb->body_) return rb;
    return nullptr;
}

void Collider2D::Refresh() {
    bool want = !isDestroyed() && enabled_ && gameObject() && gameObject()->activeInHierarchy();
    Rigidbody2D* target = want ? FindBody() : nullptr;
    // A static collider has a null attachedBody_, which equals a null target, so it is kept. After
    // a move from one body to another this detaches and the next line attaches again.
    if (fixture_ && (!want || target != attachedBody_)) Detach();
    if (want && !fixture_) Attach(target);
}

void Collider2D::Attach(Rigidbody2D* rb) {
    PhysicsWorld& pw = PhysicsWorld::Get();
    Transform& t = transform();
    Vec3 scale = t.lossyScale();
    ColliderShape shape;
    // Leaves before a body or fixture exists, so an invalid shape needs no undoing; fixture_ stays
    // null and the next Refresh tries again.
    if (!BuildShape({scale.x, scale.y}, shape)) return;

    // Geometry goes into the body's space.
    Vec2 relPos;
    float relRot = 0;
    b2Body* body;
    if (rb) {
        if (rb->gameObject() != gameObject()) RelativePose(t, rb->transform(), relPos, relRot);
        body = rb->body_;
    } else {
        Vec3 p = t.position();
        float r = t.rotation();
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = {p.x, p.y};
        def.angle = r * kDeg2Rad;
        ownBody_ = pw.world().CreateBody(&def);
        body = ownBody_;
        relPos = {p.x, p.y};
        relRot = r;
    }
    // The collider's own body stands at the transform's pose, so its points are already in body
    // space; relPos and relRot are then only recorded below.
    auto toBody = [&](Vec2 v) { return (!rb) ? v : Rotate(v, relRot) + relPos; };

    b2CircleShape circle;
    b2PolygonShape polygon;
    b2FixtureDef fd;
    if (shape.circle) {
        circle.m_p = ToB2(toBody(shape.center));
        circle.m_radius = shape.radius;
        fd.shape = &circle;
    } else {
        b2Vec2 pts[ColliderShape::kMaxPoints];
        for (int i = 0; i < shape.count; ++i) pts[i] = ToB2(toBody(shape.points[i]));
        // Set builds the hull in counter-clockwise order, so points of either winding will do.
        polygon.Set(pts, shape.count);
        fd.shape = &polygon;
    }
    fd.density = 1.f;
    fd.friction = material_ ? material_->friction : 0.4f;
    fd.restitution = material_ ? material_->bounciness : 0.f;
    fd.restitutionThreshold = material_ ? material_->restitutionThreshold : 1.f;
    fd.isSensor = isTrigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D clones the shape, so the local circle and polygon may go out of scope.
    fixture_ = body->CreateFixture(&fd);

    syncedLayer_ = gameObject()->layer();
    syncedScale_ = scale;
    syncedPos_ = relPos;
    syncedRot_ = relRot;
    attachedBody_ = rb;
    if (rb) {
        rb->colliders_.push_back(this);
        rb->ApplyMass();
        pw.BodyEdited(rb);
    }
    pw.AddCollider(this);
}

void Collider2D::Detach() {
    if (!fixture_) return;
    PhysicsWorld& pw = PhysicsWorld::Get();
    // Runs while fixture_ and attachedBody_ are still set; they are cleared only at the end.
    pw.RemoveCollider(this);
    if (ownBody_) {
        pw.world().DestroyBody(ownBody_);  // takes the fixture with it
        ownBody_ = nullptr;
    } else if (attachedBody_) {
        auto& list = attachedBody_->colliders_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The fixture and the list entry both go before ApplyMass, so the mass is worked out
        // without this collider.
        attachedBody_->body_->DestroyFixture(fixture_);
        attachedBody_->ApplyMass();
        pw.BodyEdited(attachedBody_);
    }
    fixture_ = nullptr;
    attachedBody_ = nullptr;
}

// ---- shapes ----

void BoxCollider2D::setSize(Vec2 size) {
    if (size_ == size) return;
    size_ = size;
    Rebuild();
}

bool BoxCollider2D::BuildShape(Vec2 scale, ColliderShape& out) const {
    Vec2 c{offset().x * scale.x, offset().y * scale.y};
    // A mirrored scale must not give negative half sizes: size 2 at scale -3 gives hx = 3. The
    // offset keeps its sign, so the box still moves to the mirrored side.
    float hx = std::fabs(size_.x * scale.x) * 0.5f, hy = std::fabs(size_.y * scale.y) * 0.5f;
    out.circle = false;
    out.count = 4;
    out.points = {Vec2{c.x - hx, c.y - hy}, Vec2{c.x + hx, c.y - hy}, Vec2{c.x + hx, c.y + hy},
                  Vec2{c.x - hx, c.y + hy}};
    // A zero size or scale makes corners coincide, which fails here and leaves the box without a
    // fixture.
    return IsValidConvexPolygon(out.points.data(), 4);
}

void CircleCollider2D::setRadius(float r) {
    if (radius_ == r) return;
    radius_ = r;
    Rebuild();
}

bool CircleCollider2D::BuildShape(Vec2 scale, ColliderShape& out) const {
    out.circle = true;
    out.center = {offset().x * scale.x, offset().y * scale.y};
    // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (2, -3)
    // gives 1.5.
    out.radius = radius_ * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return out.radius > b2_linearSlop * 0.5f && std::isfinite(out.radius);
}

bool PolygonCollider2D::SetPath(std::vector<Vec2> points) {
    // Checks the unscaled points; BuildShape checks again because a scale can flatten a good path.
    if (!IsValidConvexPolygon(points.data(), static_cast<int>(points.size()))) {
        Log::Error("PolygonCollider2D: the path of " + std::to_string(points.size()) +
                   " points is not a convex polygon of 3 to 8 distinct points; kept the old path");
        return false;
    }
    points_ = std::move(points);
    Rebuild();
    return true;
}

bool PolygonCollider2D::BuildShape(Vec2 scale, ColliderShape& out) const {
    int n = static_cast<int>(points_.size());
    if (n == 0) return false;
    out.circle = false;
    out.count = n;
    // The offset is added before scaling: point x 1 with offset 1 at scale 2 gives 4. Mirroring
    // one axis reverses the winding, which the check accepts.
    for (int i = 0; i < n; ++i)
        out.points[i] = {(points_[i].x + offset().x) * scale.x, (points_[i].y + offset().y) * scale.y};
    if (IsValidConvexPolygon(out.points.data(), n)) return true;
    Log::Error("PolygonCollider2D on \"" + gameObject()->name() +
               "\": the scaled path is degenerate; no collider");
    return false;
}

}  // namespace engine

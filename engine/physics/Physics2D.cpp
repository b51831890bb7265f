/*
 * Answers rays, circle casts and overlap tests in the 2D world, and passes settings and stepping
 * on to the shared PhysicsWorld. A query gathers fixtures from Box2D's broad phase and from the
 * separately kept balls, filters them by layer mask, then runs an exact shape test and reports
 * colliders or a RaycastHit2D. Casts treat an overlap at the start before any travel and otherwise
 * keep the nearest hit. The 3D layer matrix at the end is a table of its own that the 2D queries
 * do not read.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsWorld.h"
#include "engine/runtime/Log.h"

namespace engine {

using physics_internal::ColliderOf;
using physics_internal::FromB2;
using physics_internal::PhysicsWorld;
using physics_internal::ToB2;

namespace {

// The cast turns negative layers into huge values, so one comparison checks both ends: -1 becomes
// 4294967295.
bool ValidLayer(int a) { return static_cast<unsigned>(a) < 32; }

RaycastHit2D MakeHit(b2Fixture* f, Vec2 point, Vec2 normal, Vec2 centroid, float distance, float length) {
    RaycastHit2D h;
    h.collider = ColliderOf(f);
    h.rigidbody = h.collider->attachedRigidbody();
    h.transform = &h.collider->transform();
    h.point = point;
    h.normal = normal;
    h.centroid = centroid;
    h.distance = distance;
    // A cast of length 0 can still hit by overlap, so the division is guarded.
    h.fraction = length > 0 ? distance / length : 0;
    return h;
}

// Fixtures whose fat boxes overlap `box`, accepted by the mask.
std::vector<b2Fixture*> Candidates(const b2AABB& box, int layerMask) {
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        int mask;
        bool ReportFixture(b2Fixture* f) override {
            if (PhysicsWorld::Get().Accepts(f, mask)) found.push_back(f);
            // True tells Box2D to go on; false would end the query at this fixture.
            return true;
        }
    } q;
    q.mask = layerMask;
    PhysicsWorld::Get().world().QueryAABB(&q, box);
    PhysicsWorld::Get().AppendBallFixtures(box, layerMask, q.found);
    // found is a member of q and not a local of its own, so without the move the vector would be
    // copied.
    return std::move(q.found);
}

float CastLength(float distance) {
    // Written as a negation so that NaN also gives 0. Infinity, the default distance, is cut below
    // to keep the end point finite.
    if (!(distance > 0)) return 0;
    return std::min(distance, Physics2D::kMaxCastDistance);
}

}  // namespace

// The world keeps which pairs collide, so the flag is inverted here and in the getter.
void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::Get().SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
    return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

int Physics2D::GetLayerCollisionMask(int layer) {
    return static_cast<int>(PhysicsWorld::Get().LayerMask(layer));
}

Vec2 Physics2D::gravity() { return FromB2(PhysicsWorld::Get().world().GetGravity()); }
void Physics2D::setGravity(Vec2 g) { PhysicsWorld::Get().world().SetGravity(ToB2(g)); }
bool Physics2D::queriesHitTriggers() { return PhysicsWorld::Get().queriesHitTriggers; }
void Physics2D::setQueriesHitTriggers(bool on) { PhysicsWorld::Get().queriesHitTriggers = on; }

void Physics2D::Simulate(float step) { PhysicsWorld::Get().Simulate(step); }

void Physics2D::ResetSettings() { PhysicsWorld::Get().ResetSettings(); }

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    Vec2 dir = direction.Normalized();
    float len = CastLength(distance);
    // Returns before the overlap test, so a zero direction hits nothing even from inside a
    // collider.
    if (dir == Vec2{}) return {};
    // A ray starting inside a collider hits it where it starts.
    b2AABB at{{origin.x - 0.001f, origin.y - 0.001f}, {origin.x + 0.001f, origin.y + 0.001f}};
    // There is no surface point to report from inside, so the hit uses the origin and a normal
    // facing back along the ray. The first match wins, as all are at distance 0.
    for (b2Fixture* f : Candidates(at, layerMask))
        if (f->TestPoint(ToB2(origin))) return MakeHit(f, origin, dir * -1.f, origin, 0, len);
    if (len <= 0) return {};

    struct Cast : b2RayCastCallback {
        int mask;
        b2Fixture* best = nullptr;
        b2Vec2 point, normal;
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            // -1 makes Box2D skip this fixture and leave the ray's length as it is; 0 would end
            // the cast.
            if (!PhysicsWorld::Get().Accepts(f, mask)) return -1;
            best = f;
            point = p;
            normal = n;
            fraction = fr;
            return fr;  // only nearer hits from now on
        }
    } cast;
    cast.mask = layerMask;
    Vec2 end = origin + dir * len;
    PhysicsWorld::Get().world().RayCast(&cast, ToB2(origin), ToB2(end));
    // Balls in the ball step are outside the broad phase.
    b2AABB swept{{std::min(origin.x, end.x), std::min(origin.y, end.y)},
                 {std::max(origin.x, end.x), std::max(origin.y, end.y)}};
    std::vector<b2Fixture*> balls;
    PhysicsWorld::Get().AppendBallFixtures(swept, layerMask, balls);
    for (b2Fixture* f : balls) {
        // Uses the same end points as the Box2D cast, so the fractions compare directly, and the
        // best fraction so far limits the search. On a tie the earlier hit stays.
        b2RayCastInput in{ToB2(origin), ToB2(end), cast.fraction};
        b2RayCastOutput out;
        if (!f->RayCast(&out, in, 0) || out.fraction >= cast.fraction) continue;
        cast.best = f;
        cast.fraction = out.fraction;
        cast.normal = out.normal;
        // The ray cast output holds only a normal and a fraction, so the point is worked out from
        // them.
        cast.point = ToB2(origin) + out.fraction * (ToB2(end) - ToB2(origin));
    }
    if (!cast.best) return {};
    Vec2 p = FromB2(cast.point);
    // The fraction is of the cut length: 0.25 of a length of 8 is a distance of 2.
    return MakeHit(cast.best, p, FromB2(cast.normal), p, cast.fraction * len, len);
}

RaycastHit2D Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance, int layerMask) {
    Vec2 dir = direction.Normalized();
    float len = CastLength(distance);
    if (!(radius > 0)) return Raycast(origin, direction, distance, layerMask);
    // Without a direction only the overlap test at the start remains.
    if (dir == Vec2{}) len = 0;
    Vec2 end = origin + dir * len;
    // Bounds the whole sweep: radius 1 from (0,0) to (5,0) gives (-1,-1) to (6,1).
    b2AABB box{{std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius},
               {std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius}};

    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform start(ToB2(origin), b2Rot(0));

    RaycastHit2D best;
    for (b2Fixture* f : Candidates(box, layerMask)) {
        const b2Shape* shape = f->GetShape();
        const b2Transform& xf = f->GetBody()->GetTransform();

        // Starting overlap: closest points between the shape's core and the circle's centre.
        b2DistanceInput di;
        di.proxyA.Set(shape, 0);
        di.proxyB.Set(&circle, 0);
        di.transformA = xf;
        di.transformB = start;
        // Measures between the cores, a centre point for a circle, so both radii are subtracted by
        // hand below. A circle of radius 1 and a cast radius of 0.5 with centres 1.2 apart give
        // 1.2 - 1 - 0.5 = -0.3, an overlap.
        di.useRadii = false;
        b2SimplexCache cache;
        // A count of 0 tells b2Distance that there is no earlier simplex to start from.
        cache.count = 0;
        b2DistanceOutput dout;
        b2Distance(&dout, &cache, &di);
        float skin = shape->m_radius;
        if (dout.distance - skin - radius <= 0) {
            Vec2 n, p;
            // At zero distance the closest points coincide and give no direction, and the division
            // below would fail.
            if (dout.distance <= b2_epsilon) {
                n = dir == Vec2{} ? Vec2{0, 1} : dir * -1.f;  // centre inside the shape
                p = origin;
            } else {
                // Points from the collider to the circle, so a direction with dot product 0 or
                // more slides along the surface or leaves it. Such a collider is skipped for the
                // whole cast.
                n = (FromB2(dout.pointB) - FromB2(dout.pointA)) / dout.distance;
                if (dir.Dot(n) >= 0 && dir != Vec2{}) continue;  // leaving the surface
                p = FromB2(dout.pointA) + n * skin;
            }
            // Replaces a hit found further along the path, but keeps the first one at distance 0.
            if (!best || best.distance > 0) best = MakeHit(f, p, n, origin, 0, len);
            continue;
        }
        if (len <= 0) continue;

        b2ShapeCastInput in;
        in.proxyA.Set(shape, 0);
        in.proxyB.Set(&circle, 0);
        in.transformA = xf;
        in.transformB = start;
        in.translationB = ToB2(dir * len);
        b2ShapeCastOutput out;
        if (!b2ShapeCast(&out, &in)) continue;
        // lambda is the part of the translation covered at first touch, so d is how far the centre
        // moved. On equal distances the earlier candidate stays.
        float d = out.lambda * len;
        if (best && best.distance <= d) continue;
        best = MakeHit(f, FromB2(out.point), FromB2(out.normal), origin + dir * d, d, len);
    }
    return best;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, int layerMask) {
    b2AABB at{{point.x - 0.001f, point.y - 0.001f}, {point.x + 0.001f, point.y + 0.001f}};
    // Returns the first match in candidate order; when colliders overlap at the point, no depth or
    // layer order decides. The small box only finds candidates, and TestPoint decides.
    for (b2Fixture* f : Candidates(at, layerMask))
        if (f->TestPoint(ToB2(point))) return ColliderOf(f);
    return nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius, int layerMask) {
    std::vector<Collider2D*> out;
    // Refuses negative and NaN radii but lets 0 through, which is raised to a tiny radius below
    // and acts almost as a point.
    if (!(radius >= 0)) return out;
    b2CircleShape circle;
    circle.m_radius = std::max(radius, b2_epsilon);
    b2Transform xc(ToB2(center), b2Rot(0));
    b2AABB box{{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
    // A fixture can overlap the square box and still miss the circle at a corner, hence the exact
    // test.
    for (b2Fixture* f : Candidates(box, layerMask))
        if (b2TestOverlap(&circle, 0, f->GetShape(), 0, xc, f->GetBody()->GetTransform()))
            out.push_back(ColliderOf(f));
    return out;
}

Collider2D* Physics2D::OverlapCircle(Vec2 center, float radius, int layerMask) {
    auto all = OverlapCircleAll(center, radius, layerMask);
    // The first in candidate order, which need not be the nearest to the centre.
    return all.empty() ? nullptr : all.front();
}

// ---- 3D matrix ----

namespace {
uint32_t g_masks3d[32] = {};
bool g_masks3dInit = false;
// Fills the table with ones on first use, so every pair collides by default. Read g_masks3d only
// through here, since it holds zeros before that.
uint32_t* Masks3D() {
    if (!g_masks3dInit) {
        std::fill(std::begin(g_masks3d), std::end(g_masks3d), ~0u);
        g_masks3dInit = true;
    }
    return g_masks3d;
}
}  // namespace

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
        Log::Error("Physics: layer out of range 0..31: " + std::to_string(layer1) + ", " +
                   std::to_string(layer2));
        return;
    }
    // Both rows are changed to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of m[3]
    // and bit 3 of m[5]. For a layer with itself both writes touch the same bit.
    uint32_t* m = Masks3D();
    if (ignore) {
        m[layer1] &= ~(1u << layer2);
        m[layer2] &= ~(1u << layer1);
    } else {
        m[layer1] |= 1u << layer2;
        m[layer2] |= 1u << layer1;
    }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // A layer out of range counts as ignored, and unlike the setter this logs nothing.
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return true;
    return !((Masks3D()[layer1] >> layer2) & 1u);
}

void Physics::ResetSettings() {
    // Clearing the flag makes the call below refill the table at once.
    g_masks3dInit = false;
    Masks3D();
}

}  // namespace engine

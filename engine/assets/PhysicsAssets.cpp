/*
 * Builds 2D physics components from template JSON. RegisterPhysicsAssetTypes ties each type name
 * to a maker, so it has to run before templates using those names are instantiated. A maker adds
 * the component, reads the fields into locals that start from the component's current values, and
 * applies them through setters. If a field is malformed, it returns the result of Drop instead of
 * a half-configured component.
 */
#include "engine/assets/PhysicsAssets.h"

#include "engine/assets/Prefab.h"
#include "engine/assets/TemplateFields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {
using namespace fields;

constexpr const char* kBodyTypes[] = {"Dynamic", "Kinematic", "Static"};
constexpr const char* kDetection[] = {"Discrete", "Continuous"};

Component* MakeRigidbody(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* b = go.AddComponent<Rigidbody2D>();
    RigidbodyType2D type = b->bodyType();
    CollisionDetectionMode2D detection = b->collisionDetectionMode();
    float mass = b->mass(), gravity = b->gravityScale(), drag = b->drag(), angularDrag = b->angularDrag();
    // All fields are read before the first setter runs. A local that a reader leaves alone still
    // holds the component's own value, so setting it back changes nothing.
    if (!ReadEnum(f, "bodyType", kBodyTypes, type) || !ReadEnum(f, "collisionDetection", kDetection, detection) ||
        !ReadNumber(f, "mass", mass) || !ReadNumber(f, "gravityScale", gravity) || !ReadNumber(f, "drag", drag) ||
        !ReadNumber(f, "angularDrag", angularDrag))
        return Drop(b);
    b->setBodyType(type);
    b->setCollisionDetectionMode(detection);
    b->setMass(mass);
    b->setGravityScale(gravity);
    b->setDrag(drag);
    b->setAngularDrag(angularDrag);
    return b;
}

// A collider's own "material": {"friction", "bounciness", "restitutionThreshold"}.
bool ReadMaterial(const nlohmann::json& f, Collider2D& c) {
    // Without the key the collider keeps the material it has, and that is no error.
    if (!f.contains("material")) return true;
    const auto& m = f["material"];
    if (!m.is_object()) return false;
    // A new material for each collider, so values given here do not reach other colliders.
    auto mat = std::make_shared<PhysicsMaterial2D>();
    if (!ReadNumber(m, "friction", mat->friction) || !ReadNumber(m, "bounciness", mat->bounciness) ||
        !ReadNumber(m, "restitutionThreshold", mat->restitutionThreshold))
        return false;
    c.setSharedMaterial(std::move(mat));
    return true;
}

// Fields every collider takes: "offset" [x, y], "isTrigger" and "material".
bool ReadColliderFields(const nlohmann::json& f, Collider2D& c) {
    // The material may already be set when a later field proves malformed. Callers must therefore
    // drop the collider on false, as the makers below do.
    if (!ReadMaterial(f, c)) return false;
    Vec2 offset = c.offset();
    bool trigger = c.isTrigger();
    if (!ReadVec2(f, "offset", offset) || !ReadBool(f, "isTrigger", trigger)) return false;
    c.setOffset(offset);
    c.setIsTrigger(trigger);
    return true;
}

Component* MakeBox(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* c = go.AddComponent<BoxCollider2D>();
    Vec2 size = c->size();
    if (!ReadVec2(f, "size", size) || !ReadColliderFields(f, *c)) return Drop(c);
    c->setSize(size);
    return c;
}

Component* MakeCircle(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* c = go.AddComponent<CircleCollider2D>();
    float radius = c->radius();
    if (!ReadNumber(f, "radius", radius) || !ReadColliderFields(f, *c)) return Drop(c);
    c->setRadius(radius);
    return c;
}

// "points": [[x, y], ...], a convex path.
Component* MakePolygon(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* c = go.AddComponent<PolygonCollider2D>();
    if (!ReadColliderFields(f, *c)) return Drop(c);
    // Without "points" the collider keeps the path it was created with.
    if (f.contains("points")) {
        const auto& pts = f["points"];
        if (!pts.is_array()) return Drop(c);
        std::vector<Vec2> path;
        for (const auto& p : pts) {
            // One bad point refuses the whole collider: [1, 2, 3] and ["1", 2] both fail.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return Drop(c);
            path.push_back({p[0].get<float>(), p[1].get<float>()});
        }
        // SetPath can turn down a well-formed list too; that is handled like malformed input.
        if (!c->SetPath(std::move(path))) return Drop(c);
    }
    return c;
}

}  // namespace

// The names are the component type strings that templates use, so changing one breaks existing
// templates.
void RegisterPhysicsAssetTypes() {
    ComponentFactory::Register("Rigidbody2D", MakeRigidbody);
    ComponentFactory::Register("BoxCollider2D", MakeBox);
    ComponentFactory::Register("CircleCollider2D", MakeCircle);
    ComponentFactory::Register("PolygonCollider2D", MakePolygon);
}

}  // namespace engine

// Headless physics demo: a few hundred balls bouncing among blocks, written as a screenshot.
// Usage: physics_demo [out.png] [steps]
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDemo.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/runtime/Log.h"

using namespace engine;

namespace {

// Builds a board with 300 balls, steps it without gravity, then renders a single frame and saves
// it as an image. What is drawn are the colliders: an overlay callback walks the scene, Draw turns
// each collider into a world-space outline, and Polygon projects that outline to the screen and
// fills it. The callback holds the scene by reference and reads positions when the frame is
// rendered, so stepping comes first and the scene must still exist then.
void Polygon(const Camera& cam, const std::vector<Vec2>& world, Color color) {
    std::vector<Vertex> v;
    Vec2 first = Display::WorldToScreen(cam, world[0]);
    // A fan around the first corner: n corners give n - 2 triangles, so a square becomes 0-1-2 and
    // 0-2-3. This fills convex outlines only, and the list needs at least one corner.
    for (size_t i = 1; i + 1 < world.size(); ++i) {
        v.push_back({first, color, {}});
        v.push_back({Display::WorldToScreen(cam, world[i]), color, {}});
        v.push_back({Display::WorldToScreen(cam, world[i + 1]), color, {}});
    }
    DrawGeometry(nullptr, v);
}

void Draw(const Camera& cam, GameObject* go, Color color) {
    const Transform& t = go->transform();
    Vec3 s = t.lossyScale();
    // Scales, then rotates, then moves. Callers add the collider offset before this, so the offset
    // is scaled and turned with the object.
    auto toWorld = [&](Vec2 p) { return t.position().xy() + Rotate({p.x * s.x, p.y * s.y}, t.rotation()); };
    if (auto* box = go->GetComponent<BoxCollider2D>()) {
        Vec2 h = box->size() * 0.5f, o = box->offset();
        Polygon(cam,
                {toWorld(o + Vec2{-h.x, -h.y}), toWorld(o + Vec2{h.x, -h.y}), toWorld(o + Vec2{h.x, h.y}),
                 toWorld(o + Vec2{-h.x, h.y})},
                color);
    } else if (auto* poly = go->GetComponent<PolygonCollider2D>()) {
        std::vector<Vec2> pts;
        for (Vec2 p : poly->points()) pts.push_back(toWorld(p + poly->offset()));
        Polygon(cam, pts, color);
    } else if (auto* circle = go->GetComponent<CircleCollider2D>()) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 12; ++i) {
            // Twelve corners 30 degrees apart stand in for the circle; i = 3 is 90 degrees,
            // straight above the centre.
            float a = i * 30.f * kDeg2Rad;
            pts.push_back(toWorld(circle->offset() + Vec2{std::cos(a), std::sin(a)} * circle->radius()));
        }
        Polygon(cam, pts, color);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "physics_demo.png";
    // The default of 150 steps at 0.02 s is 3 s of play. Text that is not a number gives 0 steps,
    // and so the starting layout.
    int steps = argc > 2 ? std::atoi(argv[2]) : 150;
    DisplayConfig dc;
    dc.headless = true;
    if (!Display::Open(dc)) return 1;

    PhysicsDemoOptions o;
    o.balls = 300;
    o.filledRows = 7;
    Physics2D::setGravity({0, 0});
    PhysicsDemoScene scene = BuildPhysicsDemoScene(o);

    auto camObject = GameObject::Create("camera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographicSize = 8.6f;  // the 9.4-unit wide frame fits a 540 x 960 screen
    cam->backgroundColor = {32 / 255.f, 32 / 255.f, 32 / 255.f, 1};

    Display::AddOverlayDrawer([&](Camera* c) {
        if (!c) return;
        for (GameObject* w : scene.walls) Draw(*c, w, {0.6f, 0.6f, 0.65f, 1});
        for (GameObject* b : scene.blocks) Draw(*c, b, {0.95f, 0.55f, 0.2f, 1});
        for (GameObject* b : scene.balls) Draw(*c, b, {0.95f, 0.95f, 1, 1});
    });

    for (int i = 0; i < steps; ++i) Physics2D::Simulate(0.02f);
    Display::RenderFrame();
    bool ok = Display::SaveScreenshot(out);
    if (ok)
        Log::Info("physics demo: " + std::to_string(scene.balls.size()) + " balls after " +
                  std::to_string(steps) + " steps, written to " + out);
    World::Reset();
    Display::Close();
    return ok ? 0 : 1;
}

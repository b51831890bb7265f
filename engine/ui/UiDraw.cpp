/*
 * Draws canvases by walking their element trees and turning each graphic's mesh into screen-pixel
 * geometry, and supplies the coordinate mapping and node state the walk relies on. A display
 * callback selects the canvases of a camera, and a visitor then pushes clips and draws graphics,
 * with each clip popped after the children. A group in mid-animation may instead be drawn once
 * into a layer that is scaled and faded as a whole. In screen-space modes canvas y runs up from
 * the rect's centre while screen y runs down.
 */
#include "engine/ui/UiDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"

namespace engine::ui_detail {

namespace {

// Shared by all DrawGraphic calls so the buffers keep their capacity; the contents are good only
// until the next graphic is drawn.
struct DrawScratch {
    UiMesh mesh;
    std::vector<Vertex> screen;
};

DrawScratch& Scratch() {
    static DrawScratch s;
    return s;
}

// Maps all four corners because a flip or rotation can make any of them the extreme; a rotated
// rect therefore gives its larger upright bounding box.
Rect ScreenBox(const Canvas& root, const Camera* cam, const Affine2& m, const Rect& r) {
    const Vec2 corners[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 k : corners) {
        Vec2 s = CanvasToScreen(root, cam, m.Apply(k));
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rects that do not meet give size zero, not a negative one: x spans 0 to 10 and 20 to 30 give x0
// = 20, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void DrawGraphic(const Canvas& root, const Camera* cam, const UiNode& node, Graphic& g, float ppu) {
    auto& s = Scratch();
    g.BuildMesh(s.mesh, node.rect, ppu);
    if (s.mesh.vertices.empty() || s.mesh.indices.empty()) return;
    Color tint = g.tintColor();
    s.screen.resize(s.mesh.vertices.size());
    for (size_t i = 0; i < s.mesh.vertices.size(); ++i) {
        const Vertex& v = s.mesh.vertices[i];
        Vertex& o = s.screen[i];
        o.position = CanvasToScreen(root, cam, node.toCanvas.Apply(v.position));
        o.color = {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a * node.alpha};
        o.uv = v.uv;
    }
    if (g.snapsToPixels()) {
        // Whole pixels keep glyphs sharp; the last quad is the graphic itself.
        const Vertex& ref = s.screen[s.screen.size() - 4];
        // One offset moves the whole mesh, so its shape is unchanged: a reference at (10.4, 20.7)
        // shifts every vertex by (-0.4, +0.3).
        Vec2 d{std::round(ref.position.x) - ref.position.x, std::round(ref.position.y) - ref.position.y};
        for (Vertex& v : s.screen) v.position += d;
    }
    DrawGeometry(g.mainTexture(), s.screen, s.mesh.indices);
}

// Whether the animator is playing a transition through: a clip that plays once and has not
// ended, or a cross-fade.
bool Transitioning(const Animator& animator) {
    if (animator.IsInTransition()) return true;
    const AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo();
    return !state.loop && state.length > 0 && state.normalizedTime < 1;
}

// The node as drawn at its own scale and with its own alpha left out, when it is a group that
// fades or scales as a whole while its animation plays (a panel opening or closing), upright on
// the screen.
bool AsLayer(const Canvas& root, const UiNode& node, UiNode& own, Vec2& scale) {
    if (root.renderMode == RenderMode::WorldSpace || !node.parent || node.masks) return false;
    const CanvasGroup* group = node.go->GetComponent<CanvasGroup>();
    const Animator* animator = node.go->GetComponent<Animator>();
    if (!group || !group->enabled() || !animator || !animator->enabled() || !Transitioning(*animator))
        return false;
    const Transform& t = node.go->transform();
    scale = t.localScale().xy();
    if (t.localRotation() != 0 || !(scale.x > 0 && scale.y > 0)) return false;
    // With full alpha and unit scale a layer would change nothing, so ordinary drawing is used.
    if (node.alpha >= 1 && scale.x == 1 && scale.y == 1) return false;
    const Affine2& up = node.parent->toCanvas;
    if (up.b != 0 || up.c != 0) return false;
    // Built from the parent's map, so the unscaled drawing is the same whatever the scale.
    const RectTransform* rt = node.go->GetComponent<RectTransform>();
    Affine2 local =
        rt ? rt->LocalToParent(node.parent->rect) : Affine2::TRS(t.localPosition().xy(), 0, scale);
    // Only the translation is kept, since the scale is handed to EndGroupLayer and would otherwise
    // be applied twice.
    local.a = local.d = 1;
    local.b = local.c = 0;
    own = node;
    own.toCanvas = up * local;
    // Descendants multiply onto this 1; the node's own alpha, which already includes its
    // ancestors', is applied once to the finished picture.
    own.alpha = 1;
    return true;
}

struct LeaveElement {
    void operator()(const UiNode& node) const {
        if (node.masks) PopClipRect();
    }
};

struct DrawElement {
    const Canvas& root;
    const Camera* cam;
    float ppu;
    LeaveElement leave;
    bool layering = false;  // groups inside a group's picture are drawn into it as usual

    bool operator()(const UiNode& node) {
        UiNode own;
        Vec2 scale;
        if (!layering && AsLayer(root, node, own, scale) && BeginGroupLayer()) {
            // Must be set before the nested walk, which visits this same element first: with a
            // scale other than 1 it would qualify as a layer again and recurse without end.
            layering = true;
            WalkElement(root, cam, own, *this, leave);
            layering = false;
            // The translation is where the element's local origin lands, the point that stays
            // fixed under its scale.
            const Vec2 pivot = CanvasToScreen(root, cam, {node.toCanvas.tx, node.toCanvas.ty});
            // On success the children are already in the picture, so returning false stops the
            // outer walk from drawing them again. It also skips the leave call, which is fine
            // because AsLayer refuses masking nodes and no clip was pushed. On failure the element
            // and its children are drawn the ordinary way.
            if (EndGroupLayer(node.go, pivot, scale, node.alpha)) return false;
        }
        if (node.masks) PushClipRect(node.clip);
        for (const auto& c : node.go->components())
            if (auto* g = TypeCast<Graphic>(c.get()); g && !g->isDestroyed() && g->enabled())
                DrawGraphic(root, cam, node, *g, ppu);
        return true;
    }
};

void DrawCanvas(const Canvas& root, const Camera* cam) {
    // Has to outlive the walk, so that every vertex of a screen-space canvas uses the stored
    // mapping.
    CanvasMappingScope mapping(root, cam);
    DrawElement draw{root, cam, PixelsPerUnit(root, cam), {}};
    WalkCanvas(root, cam, draw, draw.leave);
}

}  // namespace

// The flag makes repeated calls harmless; a second registration would draw every canvas twice.
void EnsureCanvasDrawer() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Display::AddOverlayDrawer([](Camera* camera) { DrawCanvases(camera); });
}

void DrawCanvases(Camera* camera) {
    for (const Canvas::DrawEntry& e : Canvas::DrawList())
        if (e.camera == camera) DrawCanvas(*e.canvas, camera);
}

Vec2 CanvasToScreen(const Canvas& root, const Camera* cam, Vec2 p) {
    if (root.renderMode == RenderMode::WorldSpace) {
        Vec3 w = root.transform().TransformPoint({p.x, p.y, 0});
        if (!cam) return w.xy();
        return cam->WorldToScreen(w, Display::width(), Display::height());
    }
    const auto& m = CanvasMappingScope::Current();
    // The stored mapping serves only the same canvas and camera; others are computed afresh below.
    // With a 1920x1080 rect at the origin and scale 2, (100, 50) maps to (960 + 200, 540 - 100) =
    // (1160, 440).
    if (m.root == &root && m.camera == cam) return {m.x0 + p.x * m.scale, m.y0 - p.y * m.scale};
    Rect r = root.pixelRect();
    float sf = root.scaleFactor();
    return {r.x + r.width * 0.5f + p.x * sf, r.y + r.height * 0.5f - p.y * sf};
}

CanvasMappingScope::Mapping& CanvasMappingScope::Current() {
    static Mapping m;
    return m;
}

// The previous mapping is saved before the body replaces it, so scopes can nest if they end in
// reverse order. A world-space canvas leaves the mapping alone, as CanvasToScreen returns before
// consulting it.
CanvasMappingScope::CanvasMappingScope(const Canvas& root, const Camera* camera) : before_(Current()) {
    if (root.renderMode == RenderMode::WorldSpace) return;
    const Rect r = root.pixelRect();
    Current() = {&root, camera, r.x + r.width * 0.5f, r.y + r.height * 0.5f, root.scaleFactor()};
}

CanvasMappingScope::~CanvasMappingScope() { Current() = before_; }

bool ScreenToCanvas(const Canvas& root, const Camera* cam, Vec2 screen, Vec2& out) {
    if (root.renderMode == RenderMode::WorldSpace) {
        if (!cam) return false;
        Vec2 w = cam->ScreenToWorld(screen, Display::width(), Display::height());
        // The screen point yields only x and y, so the canvas's own z completes it before going to
        // local space.
        out = root.transform().InverseTransformPoint({w.x, w.y, root.transform().position().z}).xy();
        return true;
    }
    Rect r = root.pixelRect();
    float sf = root.scaleFactor();
    // Undoes CanvasToScreen: in a 1920x1080 rect at the origin with scale 2, (1160, 440) gives
    // (200 / 2, 100 / 2) = (100, 50).
    out = {(screen.x - r.x - r.width * 0.5f) / sf, (r.y + r.height * 0.5f - screen.y) / sf};
    return true;
}

float PixelsPerUnit(const Canvas& root, const Camera* cam) {
    if (root.renderMode == RenderMode::ScreenSpaceCamera) return root.scaleFactor();
    // Measures how long one canvas unit along x is on screen, so rotation does not matter; a
    // collapsed length falls back to 1.
    Vec2 a = CanvasToScreen(root, cam, {0, 0}), b = CanvasToScreen(root, cam, {1, 0});
    float d = (b - a).Length();
    return d > 1e-6f ? d : 1.f;
}

UiParts FindParts(const GameObject& go) {
    UiParts p;
    for (const auto& c : go.components()) {
        if (c->isDestroyed()) continue;
        Component* comp = c.get();
        if (!p.rect)
            if (auto* rt = TypeCast<RectTransform>(comp)) {
                p.rect = rt;
                continue;
            }
        if (!p.canvas)
            if (auto* cv = TypeCast<Canvas>(comp)) {
                p.canvas = cv;
                continue;
            }
        if (!p.mask)
            if (auto* m = TypeCast<RectMask2D>(comp)) {
                p.mask = m;
                continue;
            }
        // Disabled groups count here too; ApplyGroups tests whether each is enabled.
        p.groups = p.groups || TypeCast<CanvasGroup>(comp) != nullptr;
    }
    return p;
}

void ApplyGroups(UiNode& n) {
    for (const auto& c : n.go->components()) {
        if (c->isDestroyed()) continue;
        auto* g = TypeCast<CanvasGroup>(c.get());
        if (!g || !g->enabled()) continue;
        if (g->ignoreParentGroups) {
            n.alpha = g->alpha;
            n.blocksRaycasts = g->blocksRaycasts;
        } else {
            n.alpha *= g->alpha;
            n.blocksRaycasts = n.blocksRaycasts && g->blocksRaycasts;
        }
    }
}

// Needs toCanvas and rect to be set and the parent's clip copied in. A mask can only narrow that
// clip; without an enabled one the inherited clip stays and nothing is pushed.
void ApplyMask(const Canvas& root, const Camera* cam, UiNode& n, RectMask2D* m) {
    n.masks = false;
    if (!m || !m->enabled()) return;
    Rect box = ScreenBox(root, cam, n.toCanvas, n.rect);
    n.clip = n.clipped ? Intersect(n.clip, box) : box;
    n.clipped = true;
    n.masks = true;
}

// The root's object must have a RectTransform. Nothing is inherited here, so its enabled groups
// are simply multiplied together, without regard to ignoreParentGroups.
UiNode RootNode(const Canvas& root, const Camera* cam) {
    UiNode n;
    n.go = root.gameObject();
    n.rect = root.gameObject()->GetComponent<RectTransform>()->rect();
    for (CanvasGroup* g : n.go->GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        n.alpha *= g->alpha;
        n.blocksRaycasts = n.blocksRaycasts && g->blocksRaycasts;
    }
    ApplyMask(root, cam, n, n.go->GetComponent<RectMask2D>());
    return n;
}

}  // namespace engine::ui_detail

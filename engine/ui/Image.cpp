/*
 * Turns a sprite and a rect into a mesh: one stretched quad, a nine-patch, or a partial fill.
 * PopulateMesh first narrows the rect when the aspect is kept, then hands it to the builder for
 * the current type. The builders work in fractions of the sprite, counted from the bottom-left,
 * and rely on Uv to turn these into texture coordinates.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

// A sprite of 200 pixels per unit on a canvas with reference 100 gives 2, so 64 sprite pixels span
// 32 canvas units. The result has a tiny positive floor because callers divide by it.
float Image::pixelsPerUnit() const {
    float ref = 100.f;
    if (Canvas* c = canvas()) ref = c->referencePixelsPerUnit();
    float sp = sprite ? sprite->pixelsPerUnit() : 100.f;
    float ppu = sp / (ref > 0 ? ref : 100.f) * pixelsPerUnitMultiplier;
    return ppu > 1e-6f ? ppu : 1e-6f;
}

void Image::SetNativeSize() {
    if (!sprite) return;
    RectTransform* rt = rectTransform();
    float ppu = pixelsPerUnit();
    // Bringing the anchors together comes first, so that the size delta alone decides the
    // element's size.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({sprite->rect().width / ppu, sprite->rect().height / ppu});
}

// Flips y, since texture rows count from the top. For a 32x32 sprite at (32, 0) in a 64x64
// texture, Uv(0, 0) is (0.5, 0.5) and Uv(1, 1) is (1, 0).
Vec2 Image::Uv(float fx, float fy) const {
    if (!sprite || !sprite->texture()) return {fx, 1 - fy};
    const Texture& t = *sprite->texture();
    const Rect& r = sprite->rect();
    float tw = float(std::max(1, t.width())), th = float(std::max(1, t.height()));
    return {(r.x + fx * r.width) / tw, (r.y + (1 - fy) * r.height) / th};
}

void Image::PopulateMesh(UiMesh& mesh, const Rect& rect, float) {
    Rect r = rect;
    if (preserveAspect && sprite && type != Type::Sliced && sprite->rect().width > 0 && sprite->rect().height > 0) {
        float aspect = sprite->rect().width / sprite->rect().height;
        RectTransform* rt = rectTransform();
        Vec2 pv = rt ? rt->pivot() : Vec2{0.5f, 0.5f};
        // The side that is too long shrinks, and the pivot decides how the spare space is split. A
        // square sprite in a 200x100 rect becomes 100 wide and, with pivot x 0.5, moves right by
        // 50.
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * pv.x;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * pv.y;
            r.height = h;
        }
    }
    switch (type) {
        case Type::Simple:
            AddSimple(mesh, r);
            break;
        case Type::Sliced:
            AddSliced(mesh, r);
            break;
        case Type::Filled:
            AddFilled(mesh, r);
            break;
    }
}

void Image::AddSimple(UiMesh& mesh, Rect r) const {
    mesh.AddQuad({r.x, r.y}, {r.x + r.width, r.y + r.height}, Uv(0, 0), Uv(1, 1), color);
}

void Image::AddSliced(UiMesh& mesh, Rect r) const {
    if (!sprite || sprite->border().IsZero() || sprite->rect().width <= 0 || sprite->rect().height <= 0) {
        AddSimple(mesh, r);
        return;
    }
    const SpriteBorder& b = sprite->border();
    float ppu = pixelsPerUnit();
    float l = b.left / ppu, rt = b.right / ppu, bt = b.bottom / ppu, t = b.top / ppu;
    // Borders that do not fit shrink together, as the renderer's own 9-slice does.
    if (l + rt > r.width && l + rt > 0) {
        // Both borders take the same factor, computed before either changes: two borders of 20 in
        // a width of 30 become 15 each, and the middle column is left without width.
        float k = std::max(r.width, 0.f) / (l + rt);
        l *= k;
        rt *= k;
    }
    if (bt + t > r.height && bt + t > 0) {
        float k = std::max(r.height, 0.f) / (bt + t);
        bt *= k;
        t *= k;
    }
    float sw = sprite->rect().width, sh = sprite->rect().height;
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + bt, r.y + r.height - t, r.y + r.height};
    // Cuts in the texture use the unshrunk borders, so a shrunk border still shows its whole strip
    // of the sprite, only squeezed.
    const float us[4] = {0, b.left / sw, 1 - b.right / sw, 1};
    const float vs[4] = {0, b.bottom / sh, 1 - b.top / sh, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            mesh.AddQuad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, Uv(us[i], vs[j]), Uv(us[i + 1], vs[j + 1]), color);
        }
}

namespace {

// Where a ray from `c` (inside or on the rect) leaves the rect.
Vec2 RayExit(Rect r, Vec2 c, float degrees) {
    // The nearest edge the ray heads towards ends it. Nearly zero components are ignored because
    // cos and sin of right angles are not exactly 0 in floats; a centre lying on an edge would
    // otherwise give a length of 0.
    float dx = std::cos(degrees * kDeg2Rad), dy = std::sin(degrees * kDeg2Rad);
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.x + r.width - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.x - c.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.y + r.height - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.y - c.y) / dy);
    if (t > 1e29f) t = 0;
    return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

void Image::AddFilled(UiMesh& mesh, Rect r) const {
    float amount = std::clamp(fillAmount, 0.f, 1.f);
    if (amount <= 0) return;
    auto frac = [&](Vec2 p) {
        return Vec2{r.width > 0 ? (p.x - r.x) / r.width : 0.f, r.height > 0 ? (p.y - r.y) / r.height : 0.f};
    };
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        float f0x = 0, f1x = 1, f0y = 0, f1y = 1;
        if (fillMethod == FillMethod::Horizontal) {
            // The rect and the texture are cut by the same fractions, so the sprite is revealed,
            // not squeezed: amount 0.25 from the right draws x from 0.75 to 1. Other origin values
            // count as Left, or as Bottom when vertical.
            if (fillOrigin == int(OriginHorizontal::Right)) f0x = 1 - amount;
            else f1x = amount;
        } else {
            if (fillOrigin == int(OriginVertical::Top)) f0y = 1 - amount;
            else f1y = amount;
        }
        mesh.AddQuad({r.x + r.width * f0x, r.y + r.height * f0y}, {r.x + r.width * f1x, r.y + r.height * f1y},
                     Uv(f0x, f0y), Uv(f1x, f1y), color);
        return;
    }
    // Radial fills: a fan about the centre point, through the rect corners the sweep passes.
    float x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height, mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    Vec2 centre;
    float start = 0, range = 360;
    // Keeps the origin a valid index into the four-entry tables below.
    int o = std::clamp(fillOrigin, 0, 3);
    bool cw = fillClockwise;
    if (fillMethod == FillMethod::Radial360) {
        centre = {mx, my};
        // Index 1 is Right here but Left for Radial180, so the same fillOrigin means different
        // sides in the two methods.
        static const float kStart[4] = {-90, 0, 90, 180};  // Bottom, Right, Top, Left
        start = kStart[o];
    } else if (fillMethod == FillMethod::Radial180) {
        range = 180;
        static const Vec2 kCentre[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // Bottom, Left, Top, Right
        static const float kBase[4] = {0, -90, 180, 90};
        centre = {x0 + r.width * kCentre[o].x, y0 + r.height * kCentre[o].y};
        // The base angle is the counter-clockwise start; a clockwise sweep covers the same span
        // from its other end.
        start = cw ? kBase[o] + 180 : kBase[o];
    } else {
        range = 90;
        static const Vec2 kCentre[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR
        static const float kBase[4] = {0, -90, 180, 90};
        centre = {x0 + r.width * kCentre[o].x, y0 + r.height * kCentre[o].y};
        start = cw ? kBase[o] + 90 : kBase[o];
    }
    float sweep = amount * range;
    float sign = cw ? -1.f : 1.f;
    struct Pt {
        float progress;
        Vec2 p;
    };
    std::vector<Pt> pts;
    pts.push_back({0, RayExit(r, centre, start)});
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (Vec2 k : corners) {
        Vec2 d = k - centre;
        if (d.Length() < 1e-5f) continue;
        float ang = std::atan2(d.y, d.x) * kRad2Deg;
        // Degrees travelled from the start in the fill direction; adding 720 keeps the fmod
        // argument positive. Clockwise from Bottom at amount 0.5 on a square, the bottom-left
        // corner is at 45 and the top-left at 135, while the right corners, at 225 and 315, lie
        // beyond the sweep of 180.
        float prog = std::fmod((ang - start) * sign + 720.f, 360.f);
        if (prog > 1e-4f && prog < sweep - 1e-4f) pts.push_back({prog, k});
    }
    // The start point stays first and the end point is added after sorting, so the outline runs in
    // sweep order, as the fan needs.
    std::sort(pts.begin() + 1, pts.end(), [](const Pt& a, const Pt& b) { return a.progress < b.progress; });
    pts.push_back({sweep, RayExit(r, centre, start + sign * sweep)});
    int c = mesh.AddVertex(centre, color, [&] { Vec2 f = frac(centre); return Uv(f.x, f.y); }());
    // The first outline point has no predecessor and makes no triangle.
    int prev = -1;
    for (const Pt& pt : pts) {
        Vec2 f = frac(pt.p);
        int v = mesh.AddVertex(pt.p, color, Uv(f.x, f.y));
        if (prev >= 0) mesh.AddTriangle(c, prev, v);
        prev = v;
    }
}

}  // namespace engine

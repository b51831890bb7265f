/*
 * Computes UI layout on demand from a few stored anchors, offsets and sizes. Nothing is cached:
 * rect() climbs through the parents for their sizes, and LocalToCanvas() climbs the same chain to
 * compose the transforms, so a changed anchor shows in the next query and the cost grows with
 * nesting depth. Corner, hit-test and bounds queries build on these two. The ones that deal in
 * screen points also need the root canvas for the step between canvas and screen.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

// Inverts the 2x2 part, then sends the translation back through it. Scale 2 with tx 10 gives scale
// 0.5 with tx -5, which maps 10 back to 0.
Affine2 Affine2::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Scales first, then rotates counterclockwise (y is up), then translates. Zero degrees skips the
// trigonometry.
Affine2 Affine2::TRS(Vec2 t, float degrees, Vec2 s) {
    float cs = 1, sn = 0;
    if (degrees != 0) {
        cs = std::cos(degrees * kDeg2Rad);
        sn = std::sin(degrees * kDeg2Rad);
    }
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Vec3 RectTransform::anchoredPosition3D() const {
    return {anchoredPosition_.x, anchoredPosition_.y, transform().localPosition().z};
}

// Only z goes to the Transform; its local x and y are written back as they were.
void RectTransform::setAnchoredPosition3D(Vec3 v) {
    anchoredPosition_ = {v.x, v.y};
    Vec3 p = transform().localPosition();
    transform().setLocalPosition({p.x, p.y, v.z});
}

Vec2 RectTransform::offsetMin() const {
    return {anchoredPosition_.x - sizeDelta_.x * pivot_.x, anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vec2 RectTransform::offsetMax() const {
    return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x), anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and keeps the upper-right one. With size 100, pivot 0.5 and position
// 0, raising the minimum from -50 to -30 gives size 80 and position 10, so the maximum stays 50.
void RectTransform::setOffsetMin(Vec2 v) {
    Vec2 off = v - offsetMin();
    sizeDelta_ -= off;
    anchoredPosition_ += Vec2{off.x * (1 - pivot_.x), off.y * (1 - pivot_.y)};
}

void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 off = v - offsetMax();
    sizeDelta_ += off;
    anchoredPosition_ += Vec2{off.x * pivot_.x, off.y * pivot_.y};
}

// Solves RectFor for sizeDelta. In a parent 200 wide with anchors 0.25 and 0.75 the span is 100,
// so a size of 150 stores 50. Without a parent rect the span is zero and sizeDelta becomes the
// size itself.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    RectTransform* p = parentRect();
    Rect pr = p ? p->rect() : Rect{};
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
}

Rect RectTransform::RectFor(Vec2 parentSize, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 sizeDelta) {
    float w = parentSize.x * (aMax.x - aMin.x) + sizeDelta.x;
    float h = parentSize.y * (aMax.y - aMin.y) + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // Climbs to the top without stopping at the first hit, so an outer canvas replaces a nested
    // one.
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

Rect RectTransform::rect() const {
    if (Canvas* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) {
        // A camera canvas is centred on its origin and takes its size from the canvas, whatever
        // the anchors, pivot and sizeDelta say. In other modes a root canvas has a zero-sized
        // parent, so sizeDelta alone is its size.
        if (c->renderMode == RenderMode::ScreenSpaceCamera) {
            Vec2 s = c->size();
            return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
        }
        return RectFor({}, anchorMin_, anchorMax_, pivot_, sizeDelta_);
    }
    RectTransform* p = parentRect();
    Rect pr = p ? p->rect() : Rect{};
    return RectFor({pr.width, pr.height}, anchorMin_, anchorMax_, pivot_, sizeDelta_);
}

Affine2 RectTransform::LocalToParent(const Rect& pr) const {
    Vec2 refMin{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vec2 refMax{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    // The pivot also picks the reference point between the two anchors. In a parent spanning -100
    // to 100 with both anchors at 1, an anchored x of -10 lands at 90.
    Vec2 pos{refMin.x + (refMax.x - refMin.x) * pivot_.x + anchoredPosition_.x,
             refMin.y + (refMax.y - refMin.y) * pivot_.y + anchoredPosition_.y};
    const Transform& t = transform();
    Vec3 s = t.localScale();
    return Affine2::TRS(pos, t.localRotation(), {s.x, s.y});
}

Affine2 RectTransform::LocalToCanvas() const {
    // The root canvas ends the climb, so its own position, rotation and scale stay out of canvas
    // space.
    if (Canvas* c = gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return {};
    RectTransform* p = parentRect();
    if (!p) return LocalToParent({});
    // The right-hand map applies first: own space to parent, then parent to canvas.
    return p->LocalToCanvas() * LocalToParent(p->rect());
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    Rect r = rect();
    Affine2 m = LocalToCanvas();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.height});
    out[2] = m.Apply({r.x + r.width, r.y + r.height});
    out[3] = m.Apply({r.x + r.width, r.y});
}

bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2& local) const {
    Canvas* c = rootCanvas();
    Vec2 cp;
    if (!c || !c->ScreenToCanvas(screen, cp)) return false;
    local = LocalToCanvas().Inverse().Apply(cp);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    // The order matters: local is filled in only when the mapping succeeds.
    return ScreenPointToLocal(screen, local) && rect().Contains(local);
}

Rect RectTransform::ScreenBounds() const {
    Canvas* c = rootCanvas();
    if (!c) return {};
    Vec2 corners[4];
    GetWorldCorners(corners);
    // Starts inside out so the first corner sets all four limits. Minimum and maximum are taken
    // after mapping because rotation or a flipped y axis can change which corner is lowest.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 k : corners) {
        Vec2 s = c->CanvasToScreen(k);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

RectTransform& RequireRectTransform(GameObject& go) {
    if (RectTransform* rt = go.GetComponent<RectTransform>()) return *rt;
    return *go.AddComponent<RectTransform>();
}

}  // namespace engine

/*
 * Scrolls a content rect by writing its anchored position. Drag events place the content relative
 * to where the drag began, and LateUpdate does the rest: glide, pull-back, velocity tracking and
 * change reports. Both work from view_ and contentBounds_, measured in the view's own space.
 * CalculateOffset only reads those two, so UpdateBounds must run after anything moves and before
 * it is called.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Easing.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Dragging past the edge moves less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    float s = overStretching < 0 ? -1.f : 1.f;
    // Approaches viewSize but never reaches it. With a view of 100, an overshoot of 100 shows as
    // about 35.5.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * s;
}
}  // namespace

void ScrollRect::OnAttached() { RequireRectTransform(*gameObject()); }

void ScrollRect::setContent(RectTransform* rt) {
    content_ = Ref<RectTransform>(rt);
    // New content must not inherit the glide of the old one.
    velocity_ = {};
    // Moves from here on are reported, the first one included.
    UpdateBounds();
    UpdatePrev();
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport_.get()) return v;
    return gameObject()->GetComponent<RectTransform>();
}

// Measures both boxes in the view rect's own space. Without a view rect the outputs are left as
// they were.
void ScrollRect::ComputeBounds(Bounds& view, Bounds& content) const {
    RectTransform* vr = viewRect();
    RectTransform* c = content_.get();
    if (!vr) return;
    Rect r = vr->rect();
    view = {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
    if (!c) {
        content = {};
        return;
    }
    // Content space to canvas space, then back down into the view. All four corners are mapped
    // because rotated or scaled content still needs an axis-aligned box.
    Affine2 toView = vr->LocalToCanvas().Inverse() * c->LocalToCanvas();
    Rect cr = c->rect();
    const Vec2 corners[4] = {{cr.x, cr.y}, {cr.x, cr.y + cr.height}, {cr.x + cr.width, cr.y + cr.height}, {cr.x + cr.width, cr.y}};
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (Vec2 k : corners) {
        Vec2 p = toView.Apply(k);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // Content smaller than the view behaves as if it filled the view, about its pivot.
    Vec2 size = mx - mn, centre = (mn + mx) * 0.5f, pivot = c->pivot();
    Vec2 excess = view.size() - size;
    // The edge at the pivot stays put while the box grows. In a view from -50 to 50, content from
    // 10 to 50 with pivot y 1 becomes -50 to 50, so content resting at the top needs no
    // correction.
    if (excess.x > 0) {
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = view.size().x;
    }
    if (excess.y > 0) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = view.size().y;
    }
    content = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the shift that would close a gap between content and view edges if the content first
// moved by delta. With a view of 0 to 100 and content of 0 to 300, a delta of 20 gives -20.
// ComputeBounds makes the content at least as large as the view, so an axis has a gap at one end
// at most. The small tolerance keeps rounding noise from counting as a gap.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{};
    if (movementType == MovementType::Unrestricted) return offset;
    Vec2 mn = contentBounds_.min + delta, mx = contentBounds_.max + delta;
    if (horizontal) {
        float maxOffset = view_.max.x - mx.x, minOffset = view_.min.x - mn.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        float maxOffset = view_.max.y - mx.y, minOffset = view_.min.y - mn.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 p) {
    RectTransform* c = content_.get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    // A locked axis keeps its current coordinate, whatever the caller computed.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->setAnchoredPosition(p);
        UpdateBounds();
    }
}

bool ScrollRect::LocalCursor(const PointerEventData& e, Vec2& out) const {
    RectTransform* vr = viewRect();
    return vr && vr->ScreenPointToLocal(e.position, out);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
    UpdateBounds();
    if (!LocalCursor(e, pointerStart_)) return;
    contentStart_ = content_->anchoredPosition();
    // Set last: if the pointer cannot be mapped, no drag starts and OnDrag ignores the events that
    // follow.
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content_) return;
    Vec2 local;
    if (!LocalCursor(e, local)) return;
    UpdateBounds();
    // Measured from the start of the drag, not from the last event, so clamping and rubber
    // resistance do not build up as drift.
    Vec2 pos = contentStart_ + (local - pointerStart_);
    Vec2 offset = CalculateOffset(pos - content_->anchoredPosition());
    // Clamps fully first; the elastic case then gives back part of the overshoot. For an overshoot
    // of 100 in a view of 100, the offset of -100 is followed by about 35.5 back.
    pos += offset;
    if (movementType == MovementType::Elastic) {
        Vec2 vs = view_.size();
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, vs.x);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, vs.y);
    }
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // The velocity is kept, so LateUpdate can carry the glide on.
    dragging_ = false;
}

void ScrollRect::OnEnable() {
    if (content_) {
        UpdateBounds();
        // Takes a fresh snapshot, so changes made while disabled are not reported as a move.
        UpdatePrev();
    }
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::UpdatePrev() {
    prevPosition_ = content_ ? content_->anchoredPosition() : Vec2{};
    prevView_ = view_;
    prevContent_ = contentBounds_;
    hasPrev_ = true;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.get();
    if (!c) return;
    UpdateBounds();
    if (!hasPrev_) UpdatePrev();
    float dt = Time::unscaledDeltaTime();
    Vec2 offset = CalculateOffset({});
    if (dt > 0 && !dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 pos = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = At(velocity_, axis);
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float p = At(pos, axis);
                // The target is the position where the offset becomes zero.
                At(pos, axis) = SmoothDamp(p, p + At(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // The power makes the decay independent of frame rate: at a rate of 0.135, a speed
                // of 1000 is 135 after one second, however many frames that took.
                v *= std::pow(decelerationRate, dt);
                // Exponential decay would never reach zero by itself, so slow motion is cut off.
                if (std::fabs(v) < 1) v = 0;
                At(pos, axis) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition());
        SetContentPosition(pos);
    }
    if (dt > 0 && dragging_ && inertia) {
        // Must run before UpdatePrev below, which overwrites the previous position. The blend
        // smooths uneven pointer movement: a frame of 0.02 s takes 20 percent of the new speed,
        // and the cap at 1 prevents overshoot on long frames.
        Vec2 now = (c->anchoredPosition() - prevPosition_) / dt;
        float k = std::min(1.f, dt * 10);
        velocity_ = velocity_ + (now - velocity_) * k;
    }
    if (view_ != prevView_ || contentBounds_ != prevContent_ || c->anchoredPosition() != prevPosition_) {
        // The snapshot comes before the call, so a listener that moves the content is compared
        // against it and reported in the next pass.
        UpdatePrev();
        onValueChanged.Invoke(normalizedPosition());
    }
}

float ScrollRect::horizontalNormalizedPosition() const {
    Bounds v, c;
    ComputeBounds(v, c);
    // With nothing hidden the division below would be by about zero, so the answer is just one end
    // or the other. Otherwise, a view of 0 to 100 over content of -50 to 250 gives 50 / 200 =
    // 0.25.
    if (c.size().x <= v.size().x + 1e-4f) return v.min.x > c.min.x ? 1.f : 0.f;
    return (v.min.x - c.min.x) / (c.size().x - v.size().x);
}

float ScrollRect::verticalNormalizedPosition() const {
    Bounds v, c;
    ComputeBounds(v, c);
    if (c.size().y <= v.size().y + 1e-4f) return v.min.y > c.min.y ? 1.f : 0.f;
    return (v.min.y - c.min.y) / (c.size().y - v.size().y);
}

void ScrollRect::setNormalizedPosition(Vec2 v) {
    SetNormalized(v.x, 0);
    SetNormalized(v.y, 1);
}

// The inverse of the normalized getters: 0.25 with 200 hidden puts the content's minimum 50 below
// the view's. It writes the position directly, so it also works on an axis locked against
// dragging. Moves of 0.01 or less are ignored and leave the velocity alone.
void ScrollRect::SetNormalized(float value, int axis) {
    RectTransform* c = content_.get();
    if (!c) return;
    UpdateBounds();
    float hidden = At(contentBounds_.size(), axis) - At(view_.size(), axis);
    float contentMin = At(view_.min, axis) - value * hidden;
    Vec2 pos = c->anchoredPosition();
    float next = At(pos, axis) + contentMin - At(contentBounds_.min, axis);
    if (std::fabs(next - At(pos, axis)) > 0.01f) {
        At(pos, axis) = next;
        c->setAnchoredPosition(pos);
        At(velocity_, axis) = 0;
        UpdateBounds();
    }
}

}  // namespace engine

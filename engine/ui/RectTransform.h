#pragma once
#include "engine/core/GameObject.h"

namespace engine {

class Canvas;

// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This map after `o`.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
                b * o.tx + d * o.ty + ty};
    }
    // Identity when the map is degenerate (a zero scale), so callers never see NaN.
    Affine2 Inverse() const;
    static Affine2 TRS(Vec2 translation, float degrees, Vec2 scale);
};

// Layout of a UI element inside its parent's rect: anchors and pivot are fractions of the parent
// rect and of this rect; anchoredPosition is the pivot's offset from the anchor reference point;
// sizeDelta is the size beyond the anchors' span. Rotation, scale and sibling order are the
// Transform's. Units are canvas units, y up; a root canvas's rect is the whole canvas.
class RectTransform : public Component {
    ENGINE_TYPE(RectTransform, Component)
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vec2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vec2 v) { anchorMin_ = v; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vec2 v) { anchorMax_ = v; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 v) { pivot_ = v; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    // z is the Transform's local z.
    Vec3 anchoredPosition3D() const;
    void setAnchoredPosition3D(Vec3 v);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 v) { sizeDelta_ = v; }
    // Corner offsets from the anchors (lower-left and upper-right).
    Vec2 offsetMin() const;
    void setOffsetMin(Vec2 v);
    Vec2 offsetMax() const;
    void setOffsetMax(Vec2 v);
    // Sets sizeDelta so the rect has `size` on that axis with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // This element's rect in its own space: the pivot at the origin.
    Rect rect() const;
    // The parent element, when the parent has a rect transform.
    RectTransform* parentRect() const;
    // The topmost canvas above (or on) this element; null outside any canvas.
    Canvas* rootCanvas() const;
    // Own space to the parent's space, given the parent's rect.
    Affine2 LocalToParent(const Rect& parentRect) const;
    // Own space to the root canvas's space.
    Affine2 LocalToCanvas() const;
    // Corners in canvas space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;

    // A screen pixel (design resolution, origin top-left) in this element's space; false
    // outside any canvas or when the canvas cannot map the point.
    bool ScreenPointToLocal(Vec2 screen, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screen) const;
    // The element's canvas corners mapped to the screen, as an axis-aligned box.
    Rect ScreenBounds() const;

    // The own-space rect of an element with these settings inside a parent of `parentSize`.
    static Rect RectFor(Vec2 parentSize, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta);

private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{};
    Vec2 sizeDelta_{100.f, 100.f};
};

// The element's rect transform, added when missing (graphics and widgets need one).
RectTransform& RequireRectTransform(GameObject& go);

}  // namespace engine

#pragma once
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A viewport over a larger content rect moved by dragging. Released, the content glides on
// (inertia, slowing by decelerationRate per second) and is pulled back inside the viewport
// (elastic) or held inside (clamped). onValueChanged reports the normalized position after
// every move of the content, also moves made by code, in the late pass.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    ENGINE_TYPE(ScrollRect, Behaviour)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds the elastic pull-back takes, roughly.
    float elasticity = 0.1f;
    bool inertia = true;
    // Fraction of the velocity kept after one second.
    float decelerationRate = 0.135f;
    UiEvent<Vec2> onValueChanged;

    RectTransform* content() const { return content_.get(); }
    void setContent(RectTransform* rt);
    RectTransform* viewport() const { return viewport_.get(); }
    void setViewport(RectTransform* rt) { viewport_ = Ref<RectTransform>(rt); }
    // The viewport, else this object's rect.
    RectTransform* viewRect() const;

    // Content units per second.
    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // 0 at the left or bottom end, 1 at the right or top end.
    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void setNormalizedPosition(Vec2 v);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v) { SetNormalized(v, 1); }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void OnAttached() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    void ComputeBounds(Bounds& view, Bounds& content) const;
    void UpdateBounds() { ComputeBounds(view_, contentBounds_); }
    Vec2 CalculateOffset(Vec2 delta) const;
    bool LocalCursor(const PointerEventData& e, Vec2& out) const;
    void SetContentPosition(Vec2 p);
    void SetNormalized(float v, int axis);
    void UpdatePrev();

    Ref<RectTransform> content_, viewport_;
    Vec2 velocity_{};
    bool dragging_ = false;
    Vec2 pointerStart_{}, contentStart_{};
    Bounds view_{}, contentBounds_{}, prevView_{}, prevContent_{};
    Vec2 prevPosition_{};
    bool hasPrev_ = false;
};

}  // namespace engine

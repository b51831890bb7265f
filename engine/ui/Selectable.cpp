/*
 * Runs the pointer-driven widgets. Pointer handlers in the base only record flags; each Update
 * derives the selection state from them and fades the target graphic's tint towards that state's
 * colour. Button, Toggle and Slider act on left-button events while IsInteractable() holds. Toggle
 * and Slider store the new value and refresh their visuals before they notify, so listeners see a
 * consistent widget.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
// Alpha is scaled too, so a multiplier of 0.5 also halves the opacity.
Color Mul(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// ---- Selectable ----

void Selectable::OnAttached() {
    RequireRectTransform(*gameObject());
    // A graphic chosen earlier is kept; otherwise the one on this object is used.
    if (!targetGraphic_) setTargetGraphic(gameObject()->GetComponent<Graphic>());
}

bool Selectable::IsInteractable() const {
    return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableAt(*gameObject());
}

// The order is the priority. A press dragged off the widget shows Normal and shows Pressed again
// when the pointer returns with the button still held.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Recorded even while not interactable; currentSelectionState checks that first.
    pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }

void Selectable::OnEnable() { UpdateTint(true); }

void Selectable::OnDisable() {
    // Clears the flags so the widget does not come back hovered or pressed from an earlier
    // interaction.
    pointerInside_ = pointerDown_ = false;
    if (Graphic* g = targetGraphic(); g && transition == Transition::ColorTint) g->setTintColor({});
    // Makes the next tint apply at once instead of fading in.
    tintStarted_ = false;
}

void Selectable::Update() { UpdateTint(false); }

void Selectable::UpdateTint(bool instant) {
    Graphic* g = targetGraphic();
    if (!g || transition != Transition::ColorTint) return;
    SelectionState s = currentSelectionState();
    // A fade is set up only when the state changes, so edits to colors take effect at the next
    // change of state.
    if (!tintStarted_ || s != tintState_) {
        Color target = colors.normalColor;
        switch (s) {
            case SelectionState::Highlighted:
                target = colors.highlightedColor;
                break;
            case SelectionState::Pressed:
                target = colors.pressedColor;
                break;
            case SelectionState::Disabled:
                target = colors.disabledColor;
                break;
            case SelectionState::Normal:
                break;
        }
        // Starts from the tint now showing, so a fade interrupted halfway turns without a jump.
        fadeFrom_ = g->tintColor();
        fadeTo_ = Mul(target, colors.colorMultiplier);
        fadeTime_ = 0;
        fadeDuration_ = instant || !tintStarted_ ? 0.f : colors.fadeDuration;
        tintState_ = s;
        tintStarted_ = true;
    }
    // The colour test also restores the tint if something else has changed it after the fade
    // ended.
    if (fadeTime_ >= fadeDuration_ && g->tintColor() == fadeTo_) return;
    fadeTime_ += instant ? fadeDuration_ : Time::unscaledDeltaTime();
    // A zero duration goes straight to the target and avoids dividing by zero. With a fade of 0.1
    // s, 0.025 s gives 0.25.
    float t = fadeDuration_ > 0 ? std::clamp(fadeTime_ / fadeDuration_, 0.f, 1.f) : 1.f;
    g->setTintColor(Lerp(fadeFrom_, fadeTo_, t));
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    onClick.Invoke();
}

// ---- Toggle ----

void Toggle::setGraphic(Graphic* g) {
    graphic_ = Ref<Graphic>(g);
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic_.get()) g->setEnabled(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::setIsOn(bool on) {
    // Listeners hear only real changes; setting the same value does nothing.
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    setIsOn(!isOn_);
}

// ---- Slider ----

void Slider::setMinValue(float v) {
    min_ = v;
    // Fits the current value to the new limit and notifies if it moved: a value of 0 with a new
    // minimum of 2 and a maximum of 5 becomes 2.
    Set(value_, true);
}
void Slider::setMaxValue(float v) {
    max_ = v;
    Set(value_, true);
}
void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range counts as 0 instead of dividing by zero.
    if (std::fabs(max_ - min_) < 1e-9f) return 0.f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::setNormalizedValue(float v) { setValue(min_ + (max_ - min_) * std::clamp(v, 0.f, 1.f)); }

void Slider::setFillRect(RectTransform* rt) {
    fillRect_ = Ref<RectTransform>(rt);
    UpdateVisuals();
}

void Slider::setHandleRect(RectTransform* rt) {
    handleRect_ = Ref<RectTransform>(rt);
    UpdateVisuals();
}

void Slider::Set(float v, bool notify) {
    // The limits may be given in reverse order. With min 10 and max 0, a value of 2.5 is accepted
    // and normalizes to 0.75.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    bool changed = v != value_;
    value_ = v;
    // Runs even when the value is unchanged, because a new range moves the fill and handle too.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int a = axis();
    // The fill stretches by its anchors: at 0.25 it covers 0 to 0.25 of its parent, or 0.75 to 1
    // when reversed.
    if (RectTransform* f = fillRect_.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        if (reversed())
            (a == 0 ? mn.x : mn.y) = 1 - n;
        else
            (a == 0 ? mx.x : mx.y) = n;
        f->setAnchorMin(mn);
        f->setAnchorMax(mx);
    }
    // Both anchors meet at one point along the slider's axis and span the full parent across it.
    if (RectTransform* h = handleRect_.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        float p = reversed() ? 1 - n : n;
        (a == 0 ? mn.x : mn.y) = p;
        (a == 0 ? mx.x : mx.y) = p;
        h->setAnchorMin(mn);
        h->setAnchorMax(mx);
    }
}

void Slider::SetFromPointer(const PointerEventData& e) {
    // The handle and fill are anchored as fractions of their parents, so the pointer is measured
    // in the same rect: the handle's parent, then the fill's, then this object's own.
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect_.get()) area = h->parentRect();
    if (!area)
        if (RectTransform* f = fillRect_.get()) area = f->parentRect();
    if (!area) area = gameObject()->GetComponent<RectTransform>();
    Vec2 local;
    if (!area || !area->ScreenPointToLocal(e.position, local)) return;
    Rect r = area->rect();
    float size = axis() == 0 ? r.width : r.height;
    if (size <= 0) return;
    // In a rect from -100 to 100, a local x of -50 gives 0.25, or 0.75 when reversed. The clamp
    // lets a drag beyond the ends hold the end value.
    float t = std::clamp(axis() == 0 ? (local.x - r.x) / size : (local.y - r.y) / size, 0.f, 1.f);
    setNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base call keeps the pressed flag, and with it the pressed tint, working.
    Selectable::OnPointerDown(e);
    if (e.button == PointerEventData::InputButton::Left && IsInteractable()) SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left && IsInteractable()) SetFromPointer(e);
}

}  // namespace engine

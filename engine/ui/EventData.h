#pragma once
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class EventSystem;
class Graphic;
class GraphicRaycaster;

// One hit of a pointer raycast.
struct RaycastResult {
    Ref<GameObject> gameObject;
    Graphic* graphic = nullptr;
    GraphicRaycaster* module = nullptr;
    // Drawing position among all hits of the cast: 0 is the topmost.
    int index = 0;
    // Drawing order inside its canvas.
    int depth = 0;
    int sortingOrder = 0;
    Vec2 screenPosition;
    bool isValid() const { return gameObject.get() != nullptr; }
};

struct BaseEventData {
    EventSystem* eventSystem = nullptr;
    // Set by a handler that consumed the event.
    bool used = false;
    void Use() { used = true; }
    virtual ~BaseEventData() = default;
};

// The one pointer (mouse or single touch), in screen pixels of the design resolution, origin
// at the top left.
struct PointerEventData : BaseEventData {
    enum class InputButton { Left, Right, Middle };
    int pointerId = -1;
    InputButton button = InputButton::Left;
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Ref<GameObject> pointerEnter;
    // The object that took the press (its down handler, else its click handler).
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> lastPress;
    // The object receiving the drag events.
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;

    bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0; }
};

// Event handlers: components implement the interfaces for the events they take. Events go to
// the hit object, or bubble up to the nearest ancestor that takes them, except enter and exit,
// which every object on the hovered path gets.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& e) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& e) = 0;
};
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
public:
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};

}  // namespace engine

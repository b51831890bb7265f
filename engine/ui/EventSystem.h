#pragma once
#include <functional>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// Hit tests the graphics of the canvas on its object.
class GraphicRaycaster : public Behaviour {
    ENGINE_TYPE(GraphicRaycaster, Behaviour)
public:
    Canvas* canvas() const { return gameObject()->GetComponent<Canvas>(); }
    // Hits at a screen point through `camera` (the canvas's drawing camera), topmost first.
    void Raycast(Vec2 screen, const Camera* camera, std::vector<RaycastResult>& out) const;
    void OnAttached() override;
};

// Calling handlers on objects.
namespace ExecuteEvents {

template <class H>
bool CanHandle(const GameObject* go) {
    if (!go || go->isDestroyed() || !go->activeInHierarchy()) return false;
    for (const auto& c : go->components()) {
        if (c->isDestroyed()) continue;
        auto* b = TypeCast<Behaviour>(c.get());
        if (b && b->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    }
    return false;
}

// Calls `fn` on every active handler H of `go`; true when there was one.
template <class H, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
    if (!go || go->isDestroyed()) return false;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : go->components())
        if (!c->isDestroyed() && dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
    bool any = false;
    for (auto& ref : handlers) {
        Component* c = ref.get();  // a handler may destroy another at once
        auto* b = c ? TypeCast<Behaviour>(c) : nullptr;
        if (!b || !b->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}

// The object itself or its nearest ancestor with an active handler H.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (CanHandle<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}

// Executes on the nearest handler up the hierarchy; returns that object.
template <class H, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
    GameObject* h = GetEventHandler<H>(go);
    if (h) Execute<H>(h, fn);
    return h;
}

}  // namespace ExecuteEvents

// Turns the pointer into UI events once per frame (in its Update): hit test over every canvas
// from the topmost down, enter and exit along the hovered path, down, up, click (down and up on
// the same object), begin-drag once the pointer moved `pixelDragThreshold` pixels from the
// press, drag, end-drag, drop; selection follows the press. One pointer; multi-touch is off.
class EventSystem : public Behaviour {
    ENGINE_TYPE(EventSystem, Behaviour)
public:
    static EventSystem* current();

    int pixelDragThreshold = 10;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    // Every hit at the event's position, topmost first.
    void RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& out) const;
    static void RaycastAllAt(Vec2 screen, std::vector<RaycastResult>& out);
    // Whether the last processed pointer position is over a UI element.
    bool IsPointerOverGameObject() const { return data_.pointerCurrentRaycast.isValid(); }
    const PointerEventData& pointer() const { return data_; }

    // One frame of pointer processing from Input.
    void Process();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override { Process(); }

private:
    void ProcessPress(bool pressed, bool released);
    void ProcessDrag();
    void HandleEnterExit(GameObject* newEnter);

    PointerEventData data_;
    bool hasPosition_ = false;
    Ref<GameObject> selected_;
    std::vector<RaycastResult> hits_;
};

// Plain callbacks for the pointer, drag and selection events of its object.
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IUpdateSelectedHandler {
    ENGINE_TYPE(EventTrigger, Behaviour)
public:
    enum class EventType {
        PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, Drag, Drop, Select, UpdateSelected,
        Deselect, InitializePotentialDrag, BeginDrag, EndDrag
    };
    struct Entry {
        EventType eventID;
        UiEvent<BaseEventData&> callback;
    };
    std::vector<Entry> triggers;

    void OnPointerEnter(PointerEventData& e) override { Run(EventType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Run(EventType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Run(EventType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Run(EventType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Run(EventType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Run(EventType::InitializePotentialDrag, e); }
    void OnBeginDrag(PointerEventData& e) override { Run(EventType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Run(EventType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Run(EventType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Run(EventType::Drop, e); }
    void OnSelect(BaseEventData& e) override { Run(EventType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Run(EventType::Deselect, e); }
    void OnUpdateSelected(BaseEventData& e) override { Run(EventType::UpdateSelected, e); }

protected:
    void Run(EventType type, BaseEventData& e);
};

}  // namespace engine

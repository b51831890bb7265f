/*
 * Turns the mouse position and button 0 into UI events. Process notifies the selected object,
 * casts the pointer against the canvases, then sends enter and exit, press and release, and drag
 * events, in that order. These steps share data_, which carries the pressed, dragged and hovered
 * objects from one call to the next, so the order of the steps matters. Raycasts go through the
 * canvas draw list backwards, so that what is drawn last is hit first.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDraw.h"

namespace engine {

// ---- GraphicRaycaster ----

void GraphicRaycaster::OnAttached() {
    if (!gameObject()->GetComponent<Canvas>()) gameObject()->AddComponent<Canvas>();
}

// Appends to `out` and leaves earlier hits alone. The walk starts at the root canvas, so `cp` is
// in the root's units even if this raycaster sits on a nested canvas.
void GraphicRaycaster::Raycast(Vec2 screen, const Camera* cam, std::vector<RaycastResult>& out) const {
    Canvas* c = canvas();
    if (!c) return;
    Canvas* root = c->rootCanvas();
    Vec2 cp;
    if (!ui_detail::ScreenToCanvas(*root, cam, screen, cp)) return;
    size_t first = out.size();
    int depth = 0;
    ui_detail::CanvasMappingScope mapping(*root, cam);
    ui_detail::WalkCanvas(
        *root, cam,
        [&](const ui_detail::UiNode& node) {
            if (node.clipped && !node.clip.Contains(screen)) return false;  // children share the clip
            for (const auto& comp : node.go->components()) {
                auto* g = TypeCast<Graphic>(comp.get());
                if (!g || g->isDestroyed() || !g->enabled()) continue;
                // Counted before the target tests, so depth is the drawing position among enabled
                // graphics: if the second of three is no raycast target, the hits carry depths 0
                // and 2.
                int d = depth++;
                if (!g->raycastTarget || !node.blocksRaycasts) continue;
                // Takes the pointer from canvas units into the node's own space, where its rect is
                // given.
                Vec2 local = node.toCanvas.Inverse().Apply(cp);
                if (!g->IsRaycastLocationValid(local, node.rect)) continue;
                RaycastResult r;
                r.gameObject = Ref<GameObject>(node.go);
                r.graphic = g;
                r.module = const_cast<GraphicRaycaster*>(this);
                r.depth = d;
                r.sortingOrder = root->sortingOrder;
                r.screenPosition = screen;
                out.push_back(r);
            }
            return true;
        },
        [](const ui_detail::UiNode&) {});
    // Sorts just the hits added by this call, last drawn first; those before `first` belong to
    // canvases already cast.
    std::stable_sort(out.begin() + first, out.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
}

// ---- EventSystem ----

namespace {
Ref<EventSystem>& Current() {
    static Ref<EventSystem> c;
    return c;
}
constexpr double kDoubleClickTime = 0.3;
}  // namespace

EventSystem* EventSystem::current() {
    // The remembered system is used while it is active; otherwise the first active one found
    // replaces it.
    if (EventSystem* e = Current().get(); e && e->isActiveAndEnabled()) return e;
    for (EventSystem* e : World::FindObjectsOfType<EventSystem>())
        if (e->isActiveAndEnabled()) {
            Current() = Ref<EventSystem>(e);
            return e;
        }
    return nullptr;
}

// The system enabled last becomes the current one.
void EventSystem::OnEnable() { Current() = Ref<EventSystem>(this); }

void EventSystem::OnDisable() {
    // Disabling an older system must not clear a newer one that has taken over.
    if (Current().get() == this) Current().reset();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (selected_.get() == go) return;
    BaseEventData e;
    e.eventSystem = this;
    // OnDeselect runs while selected_ still holds the old object, OnSelect once it holds the new
    // one. Both get the same event data, so a `used` flag set by the first is seen by the second.
    if (GameObject* old = selected_.get())
        ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(e); });
    selected_ = Ref<GameObject>(go);
    if (go) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
}

void EventSystem::RaycastAllAt(Vec2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    auto list = Canvas::DrawList();
    // Topmost first; a world-space canvas drawn by several cameras counts once, at its top.
    std::vector<Canvas*> seen;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::find(seen.begin(), seen.end(), it->canvas) != seen.end()) continue;
        seen.push_back(it->canvas);
        // A root canvas without an active raycaster on its own object takes no hits, but does not
        // block the canvases behind it.
        auto* rc = it->canvas->gameObject()->GetComponent<GraphicRaycaster>();
        if (!rc || !rc->isActiveAndEnabled()) continue;
        rc->Raycast(screen, it->camera, out);
    }
    // Numbered after all canvases are in, so index 0 is the topmost hit overall.
    for (size_t i = 0; i < out.size(); ++i) out[i].index = int(i);
}

void EventSystem::RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& out) const {
    RaycastAllAt(e.position, out);
}

void EventSystem::Process() {
    if (GameObject* sel = selected_.get()) {
        BaseEventData e;
        e.eventSystem = this;
        ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(e); });
    }
    data_.eventSystem = this;
    data_.pointerId = -1;
    Vec2 pos = Input::mousePosition();
    // The first call has no earlier position to compare with, so it reports no movement.
    data_.delta = hasPosition_ ? pos - data_.position : Vec2{};
    data_.position = pos;
    hasPosition_ = true;
    RaycastAll(data_, hits_);
    data_.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();

    // Enter before down: a touch arrives where it presses.
    HandleEnterExit(data_.pointerCurrentRaycast.gameObject.get());
    ProcessPress(Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
    ProcessDrag();
}

// Press is handled before release, so a tap that begins and ends within one frame still gets down,
// up and click.
void EventSystem::ProcessPress(bool pressed, bool released) {
    GameObject* over = data_.pointerCurrentRaycast.gameObject.get();
    PointerEventData& d = data_;
    if (pressed) {
        d.eligibleForClick = true;
        // A touch can jump to where it presses; clearing the delta keeps that jump from counting
        // as drag movement in ProcessDrag.
        d.delta = {};
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        d.used = false;

        GameObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
        // Pressing anything but the selected object drops the selection before the down handlers
        // run; the new object is selected after them.
        if (selectable != selected_.get()) SetSelectedGameObject(nullptr);

        GameObject* newPressed =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
        // An object with a click handler but no down handler can still take the press.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);

        double now = Time::unscaledTime();
        // Times are measured from press to press on the same object: presses at 1.0, 1.2 and 1.4 s
        // count 1, 2, 3, and one at 1.8 s starts again at 1.
        if (newPressed && newPressed == d.lastPress.get() && now - d.clickTime < kDoubleClickTime)
            ++d.clickCount;
        else
            d.clickCount = 1;
        d.clickTime = now;
        d.pointerPress = Ref<GameObject>(newPressed);
        d.rawPointerPress = Ref<GameObject>(over);

        // Looked up apart from the press, so a drag can belong to an ancestor of the pressed
        // object. The handler called below runs after useDragThreshold was reset and may turn it
        // off for this press.
        GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        d.pointerDrag = Ref<GameObject>(drag);
        if (drag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
        if (selectable && selectable != selected_.get()) SetSelectedGameObject(selectable);
    }
    if (released) {
        // The up event goes to the object that took the press, even if the pointer has since left
        // it.
        if (GameObject* p = d.pointerPress.get())
            ExecuteEvents::Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        GameObject* press = d.pointerPress.get();
        // A click needs the release to resolve to the pressed object, with no drag in between. If
        // a child took the down event and its parent has the click handler, the two differ and no
        // click is sent.
        if (press && press == clickHandler && d.eligibleForClick) {
            ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
        } else if (d.pointerDrag.get() && d.dragging) {
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(d); });
        }
        d.eligibleForClick = false;
        // After a drag that took the press away this stores null, so the next press counts as 1.
        d.lastPress = d.pointerPress;
        d.pointerPress.reset();
        d.rawPointerPress.reset();
        // Comes after the drop, and `dragging` is still true while both handlers run.
        if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
        d.dragging = false;
        d.pointerDrag.reset();
    }
}

void EventSystem::ProcessDrag() {
    PointerEventData& d = data_;
    GameObject* drag = d.pointerDrag.get();
    // A pointer held still sends no drag events. On release ProcessPress has already cleared
    // pointerDrag, so nothing follows the end of a drag.
    if (!drag || !Input::GetMouseButton(0) || !d.IsPointerMoving()) return;
    if (!d.dragging) {
        Vec2 moved = d.pressPosition - d.position;
        float t = float(pixelDragThreshold);
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 100 >=
        // 100 and starts the drag.
        if (!d.useDragThreshold || moved.x * moved.x + moved.y * moved.y >= t * t) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            d.dragging = true;
        }
    }
    if (!d.dragging) return;
    // A drag ends the press: no click follows it.
    if (GameObject* p = d.pointerPress.get(); p && p != drag) {
        ExecuteEvents::Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.pointerPress.reset();
        d.rawPointerPress.reset();
    }
    // Needed even when the dragged object is also the pressed one, whose press is kept above.
    d.eligibleForClick = false;
    // Read again because the handlers above may have destroyed or cleared the target.
    if ((drag = d.pointerDrag.get()))
        ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::HandleEnterExit(GameObject* newEnter) {
    PointerEventData& d = data_;
    auto exitAll = [&] {
        // Works on a copy, so the exit handlers already find the hovered list empty.
        auto hovered = d.hovered;
        d.hovered.clear();
        for (auto& h : hovered)
            if (GameObject* g = h.get())
                ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    };
    GameObject* oldEnter = d.pointerEnter.get();
    // A null oldEnter can also mean that the object was destroyed; whatever is left in the hovered
    // list then gets its exit before the new path is entered.
    if (!newEnter || !oldEnter) {
        exitAll();
        d.pointerEnter.reset();
        if (!newEnter) return;
    }
    if (oldEnter == newEnter) return;
    // Objects above the common ancestor stay hovered.
    GameObject* common = nullptr;
    if (oldEnter)
        for (Transform* a = &oldEnter->transform(); a && !common; a = a->parent())
            for (Transform* b = &newEnter->transform(); b; b = b->parent())
                if (a == b) {
                    // The search includes both objects themselves: moving from a child to its
                    // parent makes the parent the common one, so just the child exits. Between
                    // siblings A and B under one panel, A exits and B enters.
                    common = a->gameObject();
                    break;
                }
    if (oldEnter) {
        for (Transform* t = &oldEnter->transform(); t; t = t->parent()) {
            if (common && t->gameObject() == common) break;
            GameObject* g = t->gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
            // Drops references to destroyed objects along with the one just left.
            d.hovered.erase(std::remove_if(d.hovered.begin(), d.hovered.end(),
                                           [g](const Ref<GameObject>& r) { return r.get() == g || !r.get(); }),
                            d.hovered.end());
        }
    }
    // Changed between the two walks, so exit handlers see the old pointerEnter and enter handlers
    // the new one.
    d.pointerEnter = Ref<GameObject>(newEnter);
    for (Transform* t = &newEnter->transform(); t; t = t->parent()) {
        // Without a common ancestor this never matches, and the walk enters everything up to the
        // root.
        if (t->gameObject() == common) break;
        GameObject* g = t->gameObject();
        ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
        d.hovered.emplace_back(g);
    }
}

// ---- EventTrigger ----

void EventTrigger::Run(EventType type, BaseEventData& e) {
    // Several entries may share a type; they run in list order.
    for (auto& entry : triggers)
        if (entry.eventID == type) entry.callback.Invoke(e);
}

}  // namespace engine

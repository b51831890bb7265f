/*
 * Passes an object's drag events on to handlers set from outside. Get reuses a listener already on
 * the object, so repeated calls share one component and its handlers.
 */
#include "framework/ui_data/MDragEventTriggerListener.h"

namespace framework {

MDragEventTriggerListener* MDragEventTriggerListener::Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* listener = go->GetComponent<MDragEventTriggerListener>()) return listener;
    return go->AddComponent<MDragEventTriggerListener>();
}

void MDragEventTriggerListener::OnBeginDrag(engine::PointerEventData& e) {
    // An event without a handler is dropped.
    if (onBeginDrag) onBeginDrag(e);
}
void MDragEventTriggerListener::OnDrag(engine::PointerEventData& e) {
    if (onDrag) onDrag(e);
}
void MDragEventTriggerListener::OnEndDrag(engine::PointerEventData& e) {
    if (onEndDrag) onEndDrag(e);
}

}  // namespace framework

/*
 * Forwards engine input events to the matching callback field, handing over the object that
 * carries the listener and dropping the event data. Get returns an object's single shared
 * listener, through which callers set the callbacks.
 */
#include "framework/ui_data/VEventTriggerListener.h"

namespace framework {

VEventTriggerListener* VEventTriggerListener::Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* listener = go->GetComponent<VEventTriggerListener>()) return listener;
    return go->AddComponent<VEventTriggerListener>();
}

void VEventTriggerListener::Raise(const VoidDelegate& callback) {
    // A field with no callbacks is skipped, so an event nobody asked for costs no snapshot copy of
    // the callback list.
    if (callback) callback(gameObject());
}

void VEventTriggerListener::OnPointerClick(engine::PointerEventData&) { Raise(onClick); }
void VEventTriggerListener::OnPointerDown(engine::PointerEventData&) { Raise(onDown); }
void VEventTriggerListener::OnPointerEnter(engine::PointerEventData&) { Raise(onEnter); }
void VEventTriggerListener::OnPointerExit(engine::PointerEventData&) { Raise(onExit); }
void VEventTriggerListener::OnPointerUp(engine::PointerEventData&) { Raise(onUp); }
void VEventTriggerListener::OnSelect(engine::BaseEventData&) { Raise(onSelect); }
void VEventTriggerListener::OnUpdateSelected(engine::BaseEventData&) { Raise(onUpdateSelect); }

}  // namespace framework

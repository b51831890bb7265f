#pragma once
#include "engine/ui/EventSystem.h"
#include "framework/ui_data/VDelegate.h"

namespace framework {

// Turns the drag events of its object into plain callbacks that receive the pointer data.
class MDragEventTriggerListener : public engine::EventTrigger {
    ENGINE_TYPE(MDragEventTriggerListener, engine::EventTrigger)
  public:
    using VoidDelegate = VDelegate<engine::PointerEventData&>;

    VoidDelegate onBeginDrag;
    VoidDelegate onDrag;
    VoidDelegate onEndDrag;

    // The drag listener on `go`, added when it has none; null for a null object.
    static MDragEventTriggerListener* Get(engine::GameObject* go);

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
};

}  // namespace framework

#pragma once
#include "engine/ui/EventSystem.h"
#include "framework/ui_data/VDelegate.h"

namespace framework {

// Turns the pointer and selection events of its object into plain callbacks that receive the
// object. Those seven events run only these callbacks, not the trigger's entry list.
class VEventTriggerListener : public engine::EventTrigger {
    ENGINE_TYPE(VEventTriggerListener, engine::EventTrigger)
  public:
    using VoidDelegate = VDelegate<engine::GameObject*>;

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    // The listener on `go`, added when it has none; null for a null object.
    static VEventTriggerListener* Get(engine::GameObject* go);

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnSelect(engine::BaseEventData& e) override;
    void OnUpdateSelected(engine::BaseEventData& e) override;

  private:
    void Raise(const VoidDelegate& callback);
};

}  // namespace framework

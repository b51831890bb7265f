/*
 * Caches references to a UI object, its view and its rect transform; wrapping null clears the
 * object reference and leaves the other two as they were.
 */
#include "framework/ui_data/VUIComponent.h"

namespace framework {

VUIComponent::VUIComponent(engine::GameObject* gb) { Wrap(gb); }

void VUIComponent::Wrap(engine::GameObject* gb) {
    _gameobject = engine::Ref<engine::GameObject>(gb);
    if (!gb) return;
    _view = engine::Ref<VUIView>(gb->GetComponent<VUIView>());
    _recttransform = engine::Ref<engine::RectTransform>(gb->GetComponent<engine::RectTransform>());
}

}  // namespace framework

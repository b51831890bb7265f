#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/VLogic.h"
#include "framework/ui_data/VUIView.h"

namespace framework {

// A small reusable piece of a screen driven as a logic object over one UI scene object.
class VUIComponent : public VLogic {
    ENGINE_TYPE(VUIComponent, VLogic)
  public:
    // gb may be null.
    explicit VUIComponent(engine::GameObject* gb);

    engine::GameObject* gameobject() const { return _gameobject.get(); }
    engine::RectTransform* recttransform() const { return _recttransform.get(); }
    engine::RectTransform* transform() const { return _recttransform.get(); }

    // The view on the object itself when it is a T.
    template <class T>
    T* GetView() const {
        return engine::TypeCast<T>(_view.get());
    }

  protected:
    VUIComponent() = default;
    void Wrap(engine::GameObject* gb);

    engine::Ref<engine::GameObject> _gameobject;
    engine::Ref<engine::RectTransform> _recttransform;
    engine::Ref<VUIView> _view;
};

}  // namespace framework

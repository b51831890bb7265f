#pragma once
#include <string>

#include "framework/ui_data/VUIComponent.h"

namespace framework {

// A UI component whose object is an instance of a component template from the component pool,
// given back for reuse when the component is destroyed. The template must already be in the
// pool (the owning panel pre-loads it); otherwise the component has no object.
class VPoolUIComponent : public VUIComponent {
    ENGINE_TYPE(VPoolUIComponent, VUIComponent)
  public:
    // parent may be null (the scene root).
    VPoolUIComponent(std::string prefabName, engine::Transform* parent);

    const std::string& prefabName() const { return _prefabName; }
    // Whether destroying the component destroys its object instead of returning it.
    virtual bool destroyInstance() const { return false; }

    void DoDestroy() override;

  private:
    std::string _prefabName;
};

}  // namespace framework

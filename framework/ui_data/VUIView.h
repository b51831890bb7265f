#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"

namespace framework {

// Base of every view script: the holder of a template's widget references. A template names
// each field's widget by the path of its object below the view's object ("" is the object
// itself); the widget is looked up by that path on first use, since a template's children are
// built after its components.
class VUIView : public engine::Behaviour {
    ENGINE_TYPE(VUIView, engine::Behaviour)
  public:
    void SetFieldPath(const std::string& field, std::string path);
    bool HasField(const std::string& field) const { return _fieldPaths.count(field) > 0; }

    // The field's widget of type T, or null when the field is not bound or its object or
    // component is missing.
    template <class T>
    T* GetField(const std::string& field) const {
        return engine::TypeCast<T>(FieldComponent(field, T::StaticType()));
    }

    // Lets templates carry view V under `typeName`: every string field but "type" binds the
    // field of that name to a child path.
    template <class V>
    static void RegisterViewType(const std::string& typeName) {
        engine::ComponentFactory::Register(typeName, [](engine::GameObject& go, const nlohmann::json& fields,
                                                        const engine::InstantiateContext&) {
            V* view = go.AddComponent<V>();
            if (view) view->BindFields(fields);
            return static_cast<engine::Component*>(view);
        });
    }

  private:
    void BindFields(const nlohmann::json& fields);
    engine::Component* FieldComponent(const std::string& field, const engine::TypeInfo* type) const;

    std::map<std::string, std::string> _fieldPaths;
    mutable std::map<std::string, engine::Ref<engine::Component>> _resolved;
};

}  // namespace framework

/*
 * Ties a view's field names to components found by child path. BindFields passes string entries to
 * SetFieldPath, and FieldComponent turns a path into a component on first request, keeping it for
 * later calls until the path changes.
 */
#include "framework/ui_data/VUIView.h"

namespace framework {

void VUIView::SetFieldPath(const std::string& field, std::string path) {
    _fieldPaths[field] = std::move(path);
    _resolved.erase(field);
}

void VUIView::BindFields(const nlohmann::json& fields) {
    if (!fields.is_object()) return;
    for (const auto& [key, value] : fields.items())
        if (key != "type" && value.is_string()) SetFieldPath(key, value.get<std::string>());
}

engine::Component* VUIView::FieldComponent(const std::string& field, const engine::TypeInfo* type) const {
    auto cached = _resolved.find(field);
    if (cached != _resolved.end()) {
        engine::Component* c = cached->second.get();
        if (c && c->GetType()->IsOrDerivesFrom(type)) return c;
    }
    auto it = _fieldPaths.find(field);
    if (it == _fieldPaths.end() || !gameObject()) return nullptr;
    engine::Transform* t = it->second.empty() ? &transform() : transform().Find(it->second);
    if (!t) return nullptr;
    for (const auto& c : t->gameObject()->components()) {
        if (c->isDestroyed() || !c->GetType()->IsOrDerivesFrom(type)) continue;
        // Only a hit is stored, so a field whose object is not built yet is searched for again at
        // the next call.
        _resolved[field] = engine::Ref<engine::Component>(c);
        return c.get();
    }
    return nullptr;
}

}  // namespace framework

/*
 * Registers factories that build UI behaviours from a template's JSON fields. Behaviours without
 * settings share MakePlain, while the fit tool and the cache panel check their fields before
 * adding anything, so that bad input gives null and leaves the object unchanged. The cache panel's
 * widget links are child paths that cannot be resolved while the object is being built, so its
 * factory adds a helper behaviour that resolves them in Awake and then removes itself.
 */
#include "framework/ui_data/VUIBehaviourFactories.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "framework/ui_data/MDragEventTriggerListener.h"
#include "framework/ui_data/VCleanCacheTools.h"
#include "framework/ui_data/VEventTriggerListener.h"
#include "framework/ui_data/VFPSTool.h"
#include "framework/ui_data/VUIFitTool.h"

namespace framework {

namespace {

using engine::Component;
using engine::GameObject;
using engine::InstantiateContext;
using Json = nlohmann::json;

template <class T>
Component* MakePlain(GameObject& go, const Json&, const InstantiateContext&) {
    return go.AddComponent<T>();
}

Component* MakeFitTool(GameObject& go, const Json& f, const InstantiateContext&) {
    Side side = Side::Top;
    if (f.contains("fitSide")) {
        static const char* const names[] = {"Top", "Right", "Bottom", "Left"};
        const Json& v = f["fitSide"];
        bool found = false;
        // A value that is not a string skips the loop and is rejected below like an unknown name.
        // The order of `names` must match the values of Side: "Bottom" is found at index 2 and
        // becomes static_cast<Side>(2).
        for (int i = 0; i < 4 && v.is_string(); ++i)
            if (v.get<std::string>() == names[i]) {
                side = static_cast<Side>(i);
                found = true;
            }
        // An absent field keeps Top, but one that is present and unreadable fails the whole
        // component.
        if (!found) return nullptr;
    }
    auto* tool = go.AddComponent<VUIFitTool>();
    if (tool) tool->fitSide = side;
    return tool;
}

// Finds the cache panel's widgets once the template's children exist, before its first frame.
class CleanCacheLinks : public engine::Behaviour {
    ENGINE_TYPE(CleanCacheLinks, engine::Behaviour)
  public:
    std::string labelPath, cachePath, dataPath;
    // Separate flags are needed because an empty path is meaningful: it selects the object itself,
    // so it cannot also stand for an absent field.
    bool hasLabel = false, hasCache = false, hasData = false;
    void Awake() override {
        if (auto* tools = gameObject()->GetComponent<VCleanCacheTools>()) {
            // Without its flag a link keeps whatever value the component already had; with the
            // flag set, a path that leads nowhere makes it null.
            if (hasLabel) tools->_label = engine::Ref<engine::Text>(Find<engine::Text>(labelPath));
            if (hasCache) tools->_cache_btn = engine::Ref<engine::Button>(Find<engine::Button>(cachePath));
            if (hasData) tools->_data_btn = engine::Ref<engine::Button>(Find<engine::Button>(dataPath));
        }
        // Destroys the helper component, not the object it sits on; its work is done after one
        // Awake.
        engine::World::Destroy(this);
    }

  private:
    template <class W>
    W* Find(const std::string& path) const {
        engine::Transform* t = path.empty() ? &transform() : transform().Find(path);
        // Gives null both when the path finds no child and when the child lacks a component of
        // type W.
        return t ? t->gameObject()->GetComponent<W>() : nullptr;
    }
};

Component* MakeCleanCacheTools(GameObject& go, const Json& f, const InstantiateContext&) {
    // The contains test must come first: operator[] on a const JSON object is undefined for a
    // missing key.
    for (const char* key : {"_label", "_cache_btn", "_data_btn"})
        if (f.contains(key) && !f[key].is_string()) return nullptr;
    auto* tools = go.AddComponent<VCleanCacheTools>();
    if (!tools) return nullptr;
    // With no links given, the helper is not added at all.
    if (f.contains("_label") || f.contains("_cache_btn") || f.contains("_data_btn")) {
        if (auto* links = go.AddComponent<CleanCacheLinks>()) {
            links->hasLabel = f.contains("_label");
            links->hasCache = f.contains("_cache_btn");
            links->hasData = f.contains("_data_btn");
            // An absent key gives an empty path here, which is harmless because its flag is false
            // and Awake skips it. The type check above ensures that value() does not throw on a
            // non-string.
            links->labelPath = f.value("_label", std::string{});
            links->cachePath = f.value("_cache_btn", std::string{});
            links->dataPath = f.value("_data_btn", std::string{});
        }
    }
    return tools;
}

void RegisterIfMissing(const char* type, engine::ComponentFactory::Fn fn) {
    // Testing first keeps a factory that was registered earlier under the same name, and makes
    // repeated registration harmless.
    if (!engine::ComponentFactory::IsRegistered(type))
        engine::ComponentFactory::Register(type, std::move(fn));
}

}  // namespace

void RegisterUIBehaviourComponents() {
    RegisterIfMissing("VUIFitTool", MakeFitTool);
    RegisterIfMissing("VEventTriggerListener", MakePlain<VEventTriggerListener>);
    RegisterIfMissing("MDragEventTriggerListener", MakePlain<MDragEventTriggerListener>);
    RegisterIfMissing("VFPSTool", MakePlain<VFPSTool>);
    RegisterIfMissing("VCleanCacheTools", MakeCleanCacheTools);
}

}  // namespace framework

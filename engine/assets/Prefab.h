#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {

class AssetBundle;

// An object tree node, as templates and scenes store it:
//   {"name": "Panel", "layer": 5, "active": true, "tag": "",
//    "transform": {"position": [x, y, z], "rotation": degrees, "scale": [x, y, z]},
//    "components": [{"type": "SpriteRenderer", ...fields}],
//    "children": [ ...nodes ]}
// Only "name" is required. Asset references inside component fields are JSON objects such as
// {"atlas": "Game_Atlas", "sprite": "ball"} or {"asset": "name", "bundle": "bundle name"}.
namespace ObjectTree {
// Structure check shared by the asset tool and the loader; `error` names the offending node.
bool Validate(const nlohmann::json& node, std::string* error);
// Every asset reference found in component fields (objects holding "atlas" or "asset").
void CollectReferences(const nlohmann::json& node, std::vector<nlohmann::json>& out);
}  // namespace ObjectTree

// What a component factory gets besides the fields: where the tree came from and a way to
// resolve asset references.
struct InstantiateContext {
    std::string sourceName;                // template or scene name, for messages
    std::shared_ptr<AssetBundle> origin;   // bundle the tree was loaded from, may be null
    std::shared_ptr<Object> Resolve(const nlohmann::json& ref) const;
};

// Makes components from template fields by type name. Open: every subsystem registers its own.
class ComponentFactory {
public:
    // Adds the component to `go` and applies `fields`; null when the fields are unusable.
    using Fn = std::function<Component*(GameObject& go, const nlohmann::json& fields, const InstantiateContext&)>;
    static void Register(const std::string& type, Fn fn);
    static void Unregister(const std::string& type);
    static bool IsRegistered(const std::string& type);
    // Unknown type: a warning and null.
    static Component* Create(const std::string& type, GameObject& go, const nlohmann::json& fields,
                             const InstantiateContext& ctx);
};

// Builds scene objects from a validated node; the root goes under `parent` (or to the scene root).
// Hooks run once the whole tree exists, as for any object made active.
std::shared_ptr<GameObject> InstantiateTree(const nlohmann::json& node, Transform* parent,
                                            const InstantiateContext& ctx);

// A template (prefab): an object tree that instantiates into new scene objects.
class Prefab : public Object {
    ENGINE_TYPE(Prefab, Object)
public:
    // Null and `error` when the tree is malformed.
    static std::shared_ptr<Prefab> FromJson(nlohmann::json root, std::string* error = nullptr);
    const nlohmann::json& root() const { return root_; }
    void setOrigin(const std::shared_ptr<AssetBundle>& bundle) { origin_ = bundle; }

    // Null (and an error) once the template was destroyed by its bundle's unload.
    std::shared_ptr<GameObject> Instantiate(Transform* parent = nullptr) const;

private:
    nlohmann::json root_;
    std::weak_ptr<AssetBundle> origin_;
};

// A scene: its root object trees.
class SceneAsset : public Object {
    ENGINE_TYPE(SceneAsset, Object)
public:
    static std::shared_ptr<SceneAsset> FromJson(nlohmann::json scene, std::string* error = nullptr);
    const nlohmann::json& roots() const { return roots_; }
    void setOrigin(const std::shared_ptr<AssetBundle>& bundle) { origin_ = bundle; }
    // Makes every root object in the current scene.
    std::vector<std::shared_ptr<GameObject>> InstantiateRoots() const;

private:
    nlohmann::json roots_;
    std::weak_ptr<AssetBundle> origin_;
};

}  // namespace engine

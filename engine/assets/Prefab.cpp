/*
 * Checks JSON object trees and builds live GameObjects from them. Trees enter through the two
 * FromJson functions, which validate the whole structure before storing it, so the building code
 * reads fields without checking them again. Instantiating runs from InstantiateTree into the
 * recursive BuildNode, which asks ComponentFactory for each component by type name. A component
 * that cannot be made costs a warning and is left out, while the rest of the tree is still built.
 */
#include "engine/assets/Prefab.h"

#include <map>
#include <mutex>

#include "engine/assets/AssetBundle.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

// The map is constructed before EnsureBuiltinAssetTypes runs, and that order matters: the built-in
// registrations come back through Register into this function and need a finished map to write to.
std::map<std::string, ComponentFactory::Fn>& Factories() {
    static std::map<std::string, ComponentFactory::Fn> f;
    EnsureBuiltinAssetTypes();
    return f;
}

// Both bounds are inclusive. With 2 and 3, [1, 2] passes, while [1] and [1, "a"] fail.
bool IsNumberArray(const nlohmann::json& a, size_t minSize, size_t maxSize) {
    if (!a.is_array() || a.size() < minSize || a.size() > maxSize) return false;
    for (const auto& v : a)
        if (!v.is_number()) return false;
    return true;
}

// Walks the tree depth first and stops at the first fault, so `error` describes one problem only
// and stays untouched on success. `path` holds the names of the ancestors joined by slashes: a bad
// layer on "Icon" under "Panel" is reported as starting with "Panel/Icon: ".
bool ValidateNode(const nlohmann::json& node, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return false;
    };
    if (!node.is_object()) return fail("an object node must be a JSON object");
    if (!node.contains("name") || !node["name"].is_string()) return fail("\"name\" must be a string");
    std::string here = path.empty() ? node["name"].get<std::string>() : path + "/" + node["name"].get<std::string>();
    auto failHere = [&](const std::string& what) {
        if (error) *error = here + ": " + what;
        return false;
    };
    // The type test must come first, because get<int> throws on a string. A float such as 3.0 is
    // refused too.
    if (node.contains("layer") && (!node["layer"].is_number_integer() || node["layer"].get<int>() < 0 ||
                                   node["layer"].get<int>() > 31))
        return failHere("\"layer\" must be an integer 0..31");
    if (node.contains("active") && !node["active"].is_boolean()) return failHere("\"active\" must be true or false");
    if (node.contains("tag") && !node["tag"].is_string()) return failHere("\"tag\" must be a string");
    if (node.contains("transform")) {
        const auto& t = node["transform"];
        if (!t.is_object()) return failHere("\"transform\" must be an object");
        if (t.contains("position") && !IsNumberArray(t["position"], 2, 3))
            return failHere("\"position\" must be 2 or 3 numbers");
        if (t.contains("scale") && !IsNumberArray(t["scale"], 2, 3))
            return failHere("\"scale\" must be 2 or 3 numbers");
        if (t.contains("rotation") && !t["rotation"].is_number()) return failHere("\"rotation\" must be a number");
    }
    if (node.contains("components")) {
        if (!node["components"].is_array()) return failHere("\"components\" must be a list");
        // Only the type name is checked here. Whether the type is registered and its fields make
        // sense is decided by ComponentFactory::Create when the tree is built.
        for (const auto& c : node["components"])
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string() || c["type"].get<std::string>().empty())
                return failHere("every component needs a \"type\" name");
    }
    if (node.contains("children")) {
        if (!node["children"].is_array()) return failHere("\"children\" must be a list");
        for (const auto& child : node["children"])
            if (!ValidateNode(child, here, error)) return false;
    }
    return true;
}

// A matching object is taken whole and not searched further; anything else is searched at every
// depth, through objects and lists. The component object itself is tested first, so a string
// "asset" directly among its fields makes the entire component the collected entry.
void CollectFromValue(const nlohmann::json& v, std::vector<nlohmann::json>& out) {
    if (v.is_object()) {
        if ((v.contains("atlas") && v["atlas"].is_string()) || (v.contains("asset") && v["asset"].is_string())) {
            out.push_back(v);
            return;
        }
        for (const auto& [k, item] : v.items()) CollectFromValue(item, out);
    } else if (v.is_array()) {
        for (const auto& item : v) CollectFromValue(item, out);
    }
}

// Missing trailing numbers keep the fallback's value: a scale of [3, 4] with fallback (1, 1, 1)
// gives (3, 4, 1).
Vec3 ReadVec3(const nlohmann::json& a, Vec3 fallback) {
    Vec3 v = fallback;
    if (a.size() > 0) v.x = a[0].get<float>();
    if (a.size() > 1) v.y = a[1].get<float>();
    if (a.size() > 2) v.z = a[2].get<float>();
    return v;
}

// Fills in an object that already exists, and needs a node that passed ValidateNode. Name and
// active state are the caller's work, since the root must stay inactive until everything is built.
// The transform is set before the components, so factories find it in place, and a node's own
// components are made before its children.
void BuildNode(const nlohmann::json& node, GameObject& go, const InstantiateContext& ctx) {
    go.setLayer(node.value("layer", 0));
    go.tag = node.value("tag", std::string{});
    if (node.contains("transform")) {
        const auto& t = node["transform"];
        if (t.contains("position")) go.transform().setLocalPosition(ReadVec3(t["position"], Vec3{0, 0, 0}));
        if (t.contains("rotation")) go.transform().setLocalRotation(t["rotation"].get<float>());
        if (t.contains("scale")) go.transform().setLocalScale(ReadVec3(t["scale"], Vec3{1, 1, 1}));
    }
    // The result is ignored on purpose of the loop going on: a null component has already been
    // logged by Create.
    if (node.contains("components"))
        for (const auto& c : node["components"]) ComponentFactory::Create(c["type"].get<std::string>(), go, c, ctx);
    if (node.contains("children"))
        for (const auto& childNode : node["children"]) {
            auto child = GameObject::Create(childNode["name"].get<std::string>());
            child->SetActive(childNode.value("active", true));
            // The child is attached before its own components are made, so they are added beneath
            // the still inactive root.
            child->transform().SetParent(&go.transform(), false);
            BuildNode(childNode, *child, ctx);
        }
}

}  // namespace

bool ObjectTree::Validate(const nlohmann::json& node, std::string* error) { return ValidateNode(node, "", error); }

// Appends to `out` without clearing it and keeps duplicates, in the order parent first, then
// children. Only component fields are searched, not the other keys of a node.
void ObjectTree::CollectReferences(const nlohmann::json& node, std::vector<nlohmann::json>& out) {
    if (node.contains("components"))
        for (const auto& c : node["components"]) CollectFromValue(c, out);
    if (node.contains("children"))
        for (const auto& child : node["children"]) CollectReferences(child, out);
}

std::shared_ptr<Object> InstantiateContext::Resolve(const nlohmann::json& ref) const {
    return AssetSystem::Resolve(ref, origin);
}

// Registering a name again replaces the earlier factory.
void ComponentFactory::Register(const std::string& type, Fn fn) { Factories()[type] = std::move(fn); }
void ComponentFactory::Unregister(const std::string& type) { Factories().erase(type); }
bool ComponentFactory::IsRegistered(const std::string& type) { return Factories().count(type) > 0; }

Component* ComponentFactory::Create(const std::string& type, GameObject& go, const nlohmann::json& fields,
                                    const InstantiateContext& ctx) {
    auto it = Factories().find(type);
    if (it == Factories().end()) {
        Log::Warning("unknown component type \"" + type + "\" on \"" + go.name() + "\" in \"" + ctx.sourceName +
                     "\"; skipped");
        return nullptr;
    }
    // The iterator is still in use here. A factory may register further types while it runs, as
    // inserting into a std::map leaves iterators valid, but it must not unregister its own type.
    Component* c = it->second(go, fields, ctx);
    if (!c)
        Log::Warning("component \"" + type + "\" on \"" + go.name() + "\" in \"" + ctx.sourceName +
                     "\" could not be made from its fields");
    return c;
}

// The node must have been validated: looking up a missing "name" in const JSON is undefined
// behaviour.
std::shared_ptr<GameObject> InstantiateTree(const nlohmann::json& node, Transform* parent,
                                            const InstantiateContext& ctx) {
    auto root = GameObject::Create(node["name"].get<std::string>());
    // Built inactive, so Awake and OnEnable see the finished tree.
    root->SetActive(false);
    if (parent) root->transform().SetParent(parent, false);
    BuildNode(node, *root, ctx);
    // Comes last, because activating is what lets the hooks run. A root stored with "active" false
    // simply stays inactive.
    root->SetActive(node.value("active", true));
    return root;
}

// The name has to be copied out before the tree is moved into the prefab.
std::shared_ptr<Prefab> Prefab::FromJson(nlohmann::json root, std::string* error) {
    if (!ObjectTree::Validate(root, error)) return nullptr;
    auto p = std::make_shared<Prefab>();
    p->setName(root["name"].get<std::string>());
    p->root_ = std::move(root);
    return p;
}

std::shared_ptr<GameObject> Prefab::Instantiate(Transform* parent) const {
    if (isDestroyed()) {
        Log::Error("template \"" + name() + "\" was unloaded; nothing instantiated");
        return nullptr;
    }
    // The stored tree is only read, so one prefab can be instantiated many times. Locking the weak
    // origin keeps the bundle alive while the tree is built; if the bundle is already gone, the
    // context carries null and building goes on.
    return InstantiateTree(root_, parent, InstantiateContext{name(), origin_.lock()});
}

// An empty "roots" list is accepted, but one malformed root rejects the whole scene. Only the list
// is kept, so other keys of the scene object are dropped.
std::shared_ptr<SceneAsset> SceneAsset::FromJson(nlohmann::json scene, std::string* error) {
    if (!scene.is_object() || !scene.contains("roots") || !scene["roots"].is_array()) {
        if (error) *error = "a scene needs a \"roots\" list";
        return nullptr;
    }
    for (const auto& r : scene["roots"])
        if (!ObjectTree::Validate(r, error)) return nullptr;
    auto s = std::make_shared<SceneAsset>();
    s->roots_ = std::move(scene["roots"]);
    return s;
}

std::vector<std::shared_ptr<GameObject>> SceneAsset::InstantiateRoots() const {
    std::vector<std::shared_ptr<GameObject>> out;
    InstantiateContext ctx{name(), origin_.lock()};
    // Each root is activated before the next one is built, so hooks of an earlier root cannot
    // count on later roots being there.
    for (const auto& r : roots_) out.push_back(InstantiateTree(r, nullptr, ctx));
    return out;
}

}  // namespace engine

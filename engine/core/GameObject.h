#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
struct Collision2D;
class Collider2D;

// A part of a scene object. Owned by its GameObject.
class Component : public Object {
    ENGINE_TYPE(Component, Object)
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    // Set once the component is attached; used by subclasses that need set-up with a known owner.
    virtual void OnAttached() {}
    // Called when the owner's active-in-hierarchy state or this component's enabled state changes.
    virtual void OnActiveChanged() {}
    // What the frame's walks look for: renderers and cameras (the display's walk of the
    // hierarchy) and graphics (the canvases' walks, drawing and hit tests).
    enum class DrawnBy { Nothing, Display, Canvas };
    virtual DrawnBy drawnBy() const { return DrawnBy::Nothing; }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
};

// Position (world units), rotation about z (degrees) and scale, relative to the parent.
class Transform : public Component {
    ENGINE_TYPE(Transform, Component)
public:
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { Set(localPosition_, p); }
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees) { Set(localRotation_, degrees); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { Set(localScale_, s); }

    Vec3 position() const;
    void setPosition(Vec3 p);
    float rotation() const;
    void setRotation(float degrees);
    Vec3 lossyScale() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(i); }
    Transform* Find(const std::string& childName) const;  // a direct child, or a path "a/b"
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // The world pose, kept until this transform or one above it changes: most are read far
    // more often than they move.
    struct WorldPose {
        Vec3 position;
        float rotation = 0;
        Vec3 scale;
    };
    // position(), rotation() and lossyScale() at once, for readers of more than one: the chain
    // is checked once.
    const WorldPose& worldPose() const { return Pose(); }

    // For a reader outside the hierarchy that follows some transforms' poses (the physics): a
    // change of a followed transform, of one above it, or of a followed object's layer lists the
    // changed transform, once, until the reader takes the list. The marks stay once set: a
    // stale one only lists a change nobody needs.
    ~Transform() override;
    void MarkFollowed();
    bool followed() const { return followed_; }
    // Some transform below this one is followed.
    bool followedBelow() const { return followedBelow_; }
    static const std::vector<Transform*>& listedChanges() { return Listed(); }
    // Unlists the transforms from index `from` on for which `drop` holds.
    template <class Pred>
    static void UnlistFrom(size_t from, Pred drop) {
        std::vector<Transform*>& listed = Listed();
        size_t out = from;
        for (size_t i = from; i < listed.size(); ++i) {
            Transform* t = listed[i];
            if (drop(t))
                t->listedNow_ = false;
            else
                listed[out++] = t;
        }
        listed.resize(out);
    }
    static void ClearListed() {
        UnlistFrom(0, [](Transform*) { return true; });
    }

private:
    friend class GameObject;
    friend class World;
    const WorldPose& Pose() const;
    // Every change takes a new stamp from one counter, so a pose made at stamp N is current
    // while no transform on its chain has a later one.
    static inline uint64_t changes_ = 1;
    void Touch() {
        changed_ = ++changes_;
        if (followed_ || followedBelow_) List();
    }
    void MarkFollowedAbove();
    void List() {
        if (listedNow_) return;
        listedNow_ = true;
        Listed().push_back(this);
    }
    // Never destroyed: transforms may go at exit, after static lists.
    static std::vector<Transform*>& Listed() {
        static auto* listed = new std::vector<Transform*>();
        return *listed;
    }
    bool followed_ = false, followedBelow_ = false, listedNow_ = false;
    // Setting what is already there, bit for bit, keeps the poses below.
    template <class T>
    void Set(T& field, const T& value) {
        if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
        field = value;
        Touch();
    }
    uint64_t changed_ = 0;
    mutable uint64_t poseAt_ = 0;  // 0: none made yet
    mutable WorldPose pose_;

    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// A component with the engine's life-cycle hooks, called in the frame order documented in World.h.
class Behaviour : public Component {
    ENGINE_TYPE(Behaviour, Component)
public:
    ~Behaviour() override;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D*) {}
    virtual void OnTriggerStay2D(Collider2D*) {}
    virtual void OnTriggerExit2D(Collider2D*) {}

    void OnActiveChanged() override;

    // The per-frame calls the world walks for; a class that keeps the empty default of one is
    // left out of that walk.
    enum Callback : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8 };
    template <class T>
    static constexpr uint8_t CallbacksOf() {
        using Default = void (Behaviour::*)();
        uint8_t has = kFixedUpdate | kUpdate | kLateUpdate | kOnGUI;
        // Name lookup finds Behaviour's own only when no class on the way overrides it; an
        // override out of reach (private) or overloaded counts as implemented.
        if constexpr (requires { requires std::is_same_v<decltype(&T::FixedUpdate), Default>; })
            has &= ~kFixedUpdate;
        if constexpr (requires { requires std::is_same_v<decltype(&T::Update), Default>; }) has &= ~kUpdate;
        if constexpr (requires { requires std::is_same_v<decltype(&T::LateUpdate), Default>; })
            has &= ~kLateUpdate;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnGUI), Default>; }) has &= ~kOnGUI;
        return has;
    }
    uint8_t callbacks() const { return callbacks_; }

private:
    friend class World;
    friend class GameObject;
    uint8_t callbacks_ = kFixedUpdate | kUpdate | kLateUpdate | kOnGUI;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool registered_ = false;
};

class GameObject : public Object {
    ENGINE_TYPE(GameObject, Object)
public:
    // Makes an object at the root of the loaded scene.
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject");
    ~GameObject() override;

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    int layer() const { return layer_; }
    void setLayer(int layer) {
        if (layer == layer_) return;
        layer_ = layer;
        if (transform_->followed_) transform_->List();
    }
    // This object and every descendant, inactive ones included.
    void SetLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date by SetActive and SetParent: every update pass asks it of every behaviour.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    std::string tag;

    // Null when the component destroyed itself in its creation hook; held until then, since
    // such a component is no longer owned by the object.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        if constexpr (std::is_base_of_v<Behaviour, T>) c->callbacks_ = Behaviour::CallbacksOf<T>();
        Attach(c);
        return c->isDestroyed() ? nullptr : c.get();
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->isDestroyed())
                if (T* t = TypeCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->isDestroyed())
                if (T* t = TypeCast<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy())
            if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    // The behaviours among them, in the same order.
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

    bool keepAcrossScenes() const { return keepAcrossScenes_; }
    // Components drawn by the display on this object and its descendants (those destroyed but
    // not yet removed included), so the display's walk skips trees that hold none.
    int displayedInTree() const { return displayedInTree_; }
    // The same count for components drawn by canvases.
    int graphicsInTree() const { return graphicsInTree_; }
    // This object's own such components, in the order they were added.
    const std::vector<Component*>& displayedComponents() const { return displayed_; }
    std::shared_ptr<GameObject> shared() { return std::static_pointer_cast<GameObject>(shared_from_this()); }
    // Rises, here and on every object above, whenever what the display finds in this tree may
    // change: its drawn components added, removed, enabled or disabled, objects in it made
    // active or inactive, moved in or out, reordered or destroyed. A walk keeps what it found
    // in a tree while the tree's stamp is not past the walk's `drawnStampNow()`.
    uint64_t drawnTreeStamp() const { return drawnTreeStamp_; }
    static uint64_t drawnStampNow() { return drawnStamps_; }

private:
    friend class World;
    friend class Transform;
    friend class Behaviour;
    static void MarkDrawnTree(GameObject* from);
    static inline uint64_t drawnStamps_ = 0;
    uint64_t drawnTreeStamp_ = ++drawnStamps_;
    GameObject() = default;
    void Attach(std::shared_ptr<Component> c);
    void PropagateActive(bool wasActive);
    // The flag of this object and its descendants after its own or a parent's change.
    void RefreshActiveInHierarchy();
    // Adds to the two counts of `from` and of every object above it.
    static void CountDrawn(GameObject* from, int displayed, int graphics);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (!c->isDestroyed())
                if (T* t = TypeCast<T>(c.get())) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool keepAcrossScenes_ = false;
    bool destroyQueued_ = false;
    bool isRoot_ = false;
    int displayedInTree_ = 0;
    int graphicsInTree_ = 0;
    std::vector<Component*> displayed_;
};

}  // namespace engine

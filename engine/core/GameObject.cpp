/*
 * Keeps the scene tree consistent while objects move, change parent and switch on or off. World
 * poses are built on demand and cached against one global change counter, so a setter only stamps
 * the transform it touches. A change of activity runs in two passes: RefreshActiveInHierarchy
 * settles the flags of the subtree, then PropagateActive calls the hooks, which may alter the tree
 * again. Stamps and counts of drawn components are pushed up to the ancestors, so reparenting must
 * handle the old chain before the new one.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }

// ---- Transform ----

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotate, then translate. With scale 2, rotation 90 and position (5, 0), local (1,
    // 0) becomes (2, 0), then (0, 2), then (5, 2), which the parent maps in the same way.
    Vec2 scaled{local.x * localScale_.x, local.y * localScale_.y};
    Vec2 r = Rotate(scaled, localRotation_);
    Vec3 p{r.x + localPosition_.x, r.y + localPosition_.y, local.z * localScale_.z + localPosition_.z};
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint from the root down, each level in reverse order. An axis with scale 0
// cannot be inverted and yields 0 instead of infinity.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec2 d = Rotate(Vec2{p.x - localPosition_.x, p.y - localPosition_.y}, -localRotation_);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.f; };
    return {div(d.x, localScale_.x), div(d.y, localScale_.y), div(p.z - localPosition_.z, localScale_.z)};
}

// The cached pose holds while no transform on the chain carries a later stamp: one made at 7 is
// stale once a parent is touched at 8. The walk up the chain ends at the first later stamp.
const Transform::WorldPose& Transform::Pose() const {
    bool current = poseAt_ != 0;
    for (const Transform* t = this; t && current; t = t->parent_) current = t->changed_ <= poseAt_;
    if (current) return pose_;
    WorldPose w{localPosition_, localRotation_ + 0.f, localScale_};
    if (parent_) {
        const WorldPose& up = parent_->Pose();
        w.position = parent_->TransformPoint(localPosition_);
        w.rotation = localRotation_ + up.rotation;
        w.scale = {localScale_.x * up.scale.x, localScale_.y * up.scale.y, localScale_.z * up.scale.z};
    }
    pose_ = w;
    // The global counter rather than this transform's own stamp, as the pose also depends on the
    // ancestors' changes up to now.
    poseAt_ = changes_;
    return pose_;
}

Vec3 Transform::position() const { return Pose().position; }

void Transform::setPosition(Vec3 p) { Set(localPosition_, parent_ ? parent_->InverseTransformPoint(p) : p); }

float Transform::rotation() const { return Pose().rotation; }

void Transform::setRotation(float degrees) {
    Set(localRotation_, degrees - (parent_ ? parent_->rotation() : 0.f));
}

Vec3 Transform::lossyScale() const { return Pose().scale; }

Transform::~Transform() {
    if (listedNow_) std::erase(Listed(), this);
}

void Transform::MarkFollowed() {
    followed_ = true;
    MarkFollowedAbove();
}

void Transform::MarkFollowedAbove() {
    // Can stop at the first marked ancestor: whatever is above it was marked along with it or when
    // it was reparented.
    for (Transform* p = parent_; p && !p->followedBelow_; p = p->parent_) p->followedBelow_ = true;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // no cycles
    GameObject* go = gameObject();
    bool wasActive = go->activeInHierarchy();
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();
    const int displayed = go->displayedInTree_, graphics = go->graphicsInTree_;
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        GameObject::CountDrawn(parent_->gameObject(), -displayed, -graphics);
    }
    // Stamps the old chain, which the call for `go` below no longer reaches.
    if (parent_) GameObject::MarkDrawnTree(parent_->gameObject());
    parent_ = parent;
    if (followed_ || followedBelow_) MarkFollowedAbove();
    // Needed even if the local values end up unchanged: the poses cached here and below were built
    // through the old parent.
    Touch();
    if (parent_) {
        parent_->children_.push_back(this);
        GameObject::CountDrawn(parent_->gameObject(), displayed, graphics);
    }
    GameObject::MarkDrawnTree(go);
    go->isRoot_ = parent_ == nullptr;
    go->RefreshActiveInHierarchy();
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // World scale 2 under a parent of scale 4 gives 0.5; where the parent's scale is 0, the
        // world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        Touch();
    }
    // Last, so that the hooks run with the new parent, flags and pose all in place.
    go->PropagateActive(wasActive);
}

// Siblings may share a name: for "a/b" each child called a is tried until one has a b below it.
Transform* Transform::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject()->name() != head) continue;
        if (slash == std::string::npos) return c;
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal, so among three children the highest index is 2, which appends.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
    GameObject::MarkDrawnTree(gameObject());
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// ---- Behaviour ----

Behaviour::~Behaviour() {
    if (registered_) World::Get().UnregisterBehaviour(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !isDestroyed() && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (drawnBy() == DrawnBy::Display && gameObject()) GameObject::MarkDrawnTree(gameObject());
    if (on) World::Get().startsPending_ = true;
    OnActiveChanged();
}

void Behaviour::OnActiveChanged() {
    if (isDestroyed() || !gameObject()) return;
    bool active = gameObject()->activeInHierarchy();
    if (active && !awoken_) {
        // Set before the hook, so a nested call from Awake does not run it twice. Awake needs only
        // an active object, even if the behaviour is disabled.
        awoken_ = true;
        Awake();
        if (isDestroyed() || !gameObject()->activeInHierarchy()) return;
    }
    bool shouldBeEnabled = active && enabled_;
    if (shouldBeEnabled && !enabledCalled_) {
        // The flag turns first, so an OnEnable that disables its own behaviour gets the matching
        // OnDisable from the nested call.
        enabledCalled_ = true;
        OnEnable();
    } else if (!shouldBeEnabled && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

// ---- GameObject ----

std::shared_ptr<GameObject> GameObject::Create(std::string name) {
    std::shared_ptr<GameObject> go(new GameObject());
    go->setName(std::move(name));
    auto t = std::make_shared<Transform>();
    t->gameObject_ = go.get();
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    go->isRoot_ = true;
    World::Get().AddObject(go);
    return go;
}

GameObject::~GameObject() = default;

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = transform_->parent();
    const bool now = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    // Descendants depend on the activity above only through this flag, so if it stays, theirs do
    // too.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    MarkDrawnTree(this);
    if (now) World::Get().startsPending_ = true;
    // All flags first, so that the hooks PropagateActive runs see the whole new state.
    for (Transform* child : transform_->children()) child->gameObject()->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    bool was = activeInHierarchy();
    activeSelf_ = on;
    RefreshActiveInHierarchy();
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    if (wasActive == activeInHierarchy()) return;
    // Snapshot: hooks may add or remove components and children.
    auto comps = components_;
    for (auto& c : comps)
        if (!c->isDestroyed()) c->OnActiveChanged();
    auto kids = transform_->children();
    for (Transform* child : kids) {
        GameObject* cg = child->gameObject();
        // A child switched off itself was inactive before and stays so; its subtree has nothing to
        // hear.
        if (cg->activeSelf_) cg->PropagateActive(wasActive);
    }
}

void GameObject::SetLayerRecursively(int layer) {
    setLayer(layer);
    for (Transform* child : transform_->children()) child->gameObject()->SetLayerRecursively(layer);
}

void GameObject::MarkDrawnTree(GameObject* from) {
    const uint64_t stamp = ++drawnStamps_;
    for (GameObject* g = from; g;) {
        g->drawnTreeStamp_ = stamp;
        const Transform* up = g->transform_->parent();
        g = up ? up->gameObject() : nullptr;
    }
}

void GameObject::CountDrawn(GameObject* from, int displayed, int graphics) {
    if (displayed == 0 && graphics == 0) return;
    for (GameObject* g = from; g;) {
        g->displayedInTree_ += displayed;
        g->graphicsInTree_ += graphics;
        const Transform* up = g->transform_->parent();
        g = up ? up->gameObject() : nullptr;
    }
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    if (auto* b = TypeCast<Behaviour>(raw)) behaviours_.push_back(b);
    if (const auto by = raw->drawnBy(); by == Component::DrawnBy::Display) {
        displayed_.push_back(raw);
        CountDrawn(this, 1, 0);
        MarkDrawnTree(this);
    } else if (by == Component::DrawnBy::Canvas) {
        CountDrawn(this, 0, 1);
    }
    // Runs with owner and counts in place but before Awake, which may follow at once through
    // OnActiveChanged when the object is active.
    raw->OnAttached();
    if (auto* b = TypeCast<Behaviour>(raw)) {
        World::Get().RegisterBehaviour(b);
        if (activeInHierarchy()) b->OnActiveChanged();
    }
}

}  // namespace engine

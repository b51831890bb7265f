/*
 * Holds the scene's objects and behaviours and runs the life-cycle passes over them. Registering a
 * behaviour stores its raw pointer in the full list, the unstarted list and one list per callback
 * it declares, and the passes walk these by index. Unregistering only nulls the entries, because a
 * walk may be running; FlushDestroyed closes the holes later. Destroy queues weak handles that
 * FlushDestroyed passes to DestroyImmediate, so objects go at one point of the frame unless a
 * caller destroys them directly.
 */
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

World& World::Get() {
    static World* world = new World();  // outlives every object, so destructors may unregister
    return *world;
}

void World::AddObject(std::shared_ptr<GameObject> go) { objects_.push_back(std::move(go)); }

void World::RegisterBehaviour(Behaviour* b) {
    b->registered_ = true;
    behaviours_.push_back(b);
    unstarted_.push_back(b);
    startsPending_ = true;
    uint8_t has = b->callbacks();
    if (has & Behaviour::kFixedUpdate) fixedUpdates_.push_back(b);
    if (has & Behaviour::kUpdate) updates_.push_back(b);
    if (has & Behaviour::kLateUpdate) lateUpdates_.push_back(b);
    if (has & Behaviour::kOnGUI) guis_.push_back(b);
}

void World::UnregisterBehaviour(Behaviour* b) {
    auto clear = [b](std::vector<Behaviour*>& list) {
        // Newest first: short-lived behaviours (balls, effects) sit near the end.
        auto it = std::find(list.rbegin(), list.rend(), b);
        // A null keeps the indexes of a running walk valid; erasing here would shift the next
        // behaviour into a slot already passed.
        if (it != list.rend()) *it = nullptr;
    };
    clear(behaviours_);
    clear(unstarted_);
    // This mask must equal the one read at registration: a bit lost in between would leave a stale
    // pointer in that list.
    uint8_t has = b->callbacks();
    if (has & Behaviour::kFixedUpdate) clear(fixedUpdates_);
    if (has & Behaviour::kUpdate) clear(updates_);
    if (has & Behaviour::kLateUpdate) clear(lateUpdates_);
    if (has & Behaviour::kOnGUI) clear(guis_);
    behavioursHaveHoles_ = true;
    b->registered_ = false;
}

// Must not run during a walk, since it moves entries and shortens the lists.
void World::CompactLists() {
    for (auto* list : {&behaviours_, &unstarted_, &fixedUpdates_, &updates_, &lateUpdates_, &guis_})
        list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    behavioursHaveHoles_ = false;
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (auto& go : objects_)
        if (!go->isDestroyed() && go->transform().parent() == nullptr) out.push_back(go.get());
    return out;
}

// A plain name matches an active object at any depth. For "a/b/c" the head is "a" and "b/c" is
// looked up below each active root named "a", so a root without that path does not end the search.
GameObject* World::Find(const std::string& name) {
    size_t slash = name.find('/');
    std::string head = name.substr(0, slash);
    for (auto& go : Get().objects_) {
        if (go->isDestroyed() || !go->activeInHierarchy()) continue;
        if (slash == std::string::npos) {
            if (go->name() == name) return go.get();
        } else if (go->transform().parent() == nullptr && go->name() == head) {
            Transform* t = go->transform().Find(name.substr(slash + 1));
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    }
    return nullptr;
}

void World::Destroy(Object* obj) {
    if (obj == nullptr || obj->isDestroyed()) return;
    if (auto* go = TypeCast<GameObject>(obj)) {
        // Components have no such flag and may be queued twice; the flush skips the second handle
        // once the first has marked the component destroyed.
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
    }
    Get().pendingDestroy_.push_back(Ref<Object>(obj));
}

void World::DestroyImmediate(Object* obj) {
    if (obj == nullptr || obj->isDestroyed()) return;
    if (auto* go = TypeCast<GameObject>(obj)) {
        Get().DestroyObjectNow(go);
    } else if (auto* c = TypeCast<Component>(obj)) {
        Get().DestroyComponentNow(c);
    } else {
        obj->MarkDestroyed();
    }
}

void World::DestroyComponentNow(Component* c) {
    if (c->isDestroyed() || TypeCast<Transform>(c)) return;  // a transform goes with its object only
    GameObject* go = c->gameObject();
    // Erasing from components_ below may drop the last other reference, and c is still used after
    // that.
    std::shared_ptr<Component> hold = std::static_pointer_cast<Component>(c->shared_from_this());
    if (auto* b = TypeCast<Behaviour>(c)) {
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->OnDisable();
        }
        if (b->awoken_) b->OnDestroy();
    }
    // Marked only after the hooks, so handles to this component still resolve inside OnDisable and
    // OnDestroy.
    c->MarkDestroyed();
    if (go && c->drawnBy() == Component::DrawnBy::Display) GameObject::MarkDrawnTree(go);
    c->OnActiveChanged();
    if (go) {
        auto& comps = go->components_;
        const size_t before = comps.size();
        comps.erase(std::remove(comps.begin(), comps.end(), hold), comps.end());
        // Counts change only if this call removed the component; a nested destroy from a hook may
        // have done so already.
        if (comps.size() < before) {
            if (auto* b = TypeCast<Behaviour>(c)) std::erase(go->behaviours_, b);
            if (const auto by = c->drawnBy(); by == Component::DrawnBy::Display) {
                std::erase(go->displayed_, c);
                GameObject::CountDrawn(go, -1, 0);
            } else if (by == Component::DrawnBy::Canvas) {
                GameObject::CountDrawn(go, 0, -1);
            }
        }
    }
}

void World::DestroyObjectNow(GameObject* go) {
    if (go->isDestroyed()) return;
    std::shared_ptr<GameObject> hold = go->shared();
    // Children first, deepest last-to-first, so a parent's OnDestroy still sees nothing half-gone above it.
    auto kids = go->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) DestroyObjectNow((*it)->gameObject());
    // Copied shared pointers keep the components alive and the loop valid when a hook destroys one
    // of them.
    auto comps = go->components_;
    for (auto& c : comps) {
        if (auto* b = TypeCast<Behaviour>(c.get())) {
            if (b->isDestroyed()) continue;
            if (b->enabledCalled_) {
                b->enabledCalled_ = false;
                b->OnDisable();
            }
            if (b->awoken_) b->OnDestroy();
        }
    }
    // A second loop, so that all hooks have run before the first mark and siblings can still reach
    // each other through handles.
    for (auto& c : comps) {
        c->MarkDestroyed();
        c->OnActiveChanged();
    }
    go->MarkDestroyed();
    GameObject::MarkDrawnTree(go);
    if (Transform* p = go->transform().parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &go->transform()), sib.end());
        // Takes the whole tree's totals off the parent: 3 displayed and 2 graphics are passed as
        // -3 and -2.
        GameObject::CountDrawn(p->gameObject(), -go->displayedInTree_, -go->graphicsInTree_);
        go->transform().parent_ = nullptr;
        go->transform().Touch();
        go->RefreshActiveInHierarchy();
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), hold), objects_.end());
    // Components are released with the object; behaviours unregister in their destructors.
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* t = &go->transform();
    while (t->parent()) t = t->parent();
    // ChangeScene looks at the flag on roots only, so marking the root keeps the whole tree.
    t->gameObject()->keepAcrossScenes_ = true;
}

void World::ChangeScene(const std::string& sceneName) {
    std::vector<GameObject*> doomed;
    for (GameObject* r : Roots())
        if (!r->keepAcrossScenes_) doomed.push_back(r);
    for (GameObject* r : doomed) DestroyObjectNow(r);
    sceneName_ = sceneName;
}

// Queued destroys are dropped because everything goes anyway. Fixed-step listeners stay
// registered. Call it outside the passes, since it compacts the lists.
void World::Reset() {
    World& w = Get();
    w.pendingDestroy_.clear();
    for (GameObject* r : w.Roots()) w.DestroyObjectNow(r);
    w.objects_.clear();
    w.CompactLists();
    w.sceneName_.clear();
}

// Walks by index because fn may register behaviours and so reallocate the list. Activity is
// checked at each one's turn, so a behaviour disabled earlier in the same pass is skipped.
template <class Fn>
void World::ForEachLive(std::vector<Behaviour*>& list, Fn&& fn) {
    size_t n = list.size();  // made during the walk: next pass
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->isActiveAndEnabled()) fn(b);
    }
}

void World::RunStarts() {
    if (!startsPending_) return;
    startsPending_ = false;  // what a Start changes is seen by the next pass
    // With A, an inactive B and C waiting, n is 3. If A's Start makes D, this pass starts A and C
    // and leaves B and D in the list.
    size_t n = unstarted_.size();
    bool startedAny = false;
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = unstarted_[i];
        if (b && !b->started_ && b->isActiveAndEnabled()) {
            b->started_ = true;
            startedAny = true;
            b->Start();
        }
    }
    // Inactive ones wait, in order, for a later pass; those made by a Start are kept too.
    if (startedAny) std::erase_if(unstarted_, [](Behaviour* b) { return b == nullptr || b->started_; });
}

void World::RunFixedUpdate() {
    ForEachLive(fixedUpdates_, [](Behaviour* b) {
        // This pass starts nothing itself, so a behaviour made in a fixed step gets no FixedUpdate
        // until RunStarts has reached it.
        if (b->started_) b->FixedUpdate();
    });
    // The size is read again each turn, so a listener added by another one still runs in this
    // step.
    for (size_t i = 0; i < fixedListeners_.size(); ++i) {
        auto fn = fixedListeners_[i].second;  // a copy: a listener may remove itself
        fn();
    }
}

void World::RunUpdate() {
    RunStarts();
    ForEachLive(updates_, [](Behaviour* b) {
        if (b->started_) b->Update();
    });
}

void World::RunLateUpdate() {
    ForEachLive(lateUpdates_, [](Behaviour* b) {
        if (b->started_) b->LateUpdate();
    });
}

void World::RunGUI() {
    ForEachLive(guis_, [](Behaviour* b) {
        if (b->started_) b->OnGUI();
    });
}

// The broadcasts walk the full list and do not test started_, so they also reach active behaviours
// whose Start is still to come.
void World::BroadcastFocus(bool focus) {
    ForEachLive(behaviours_, [focus](Behaviour* b) { b->OnApplicationFocus(focus); });
}
void World::BroadcastPause(bool pause) {
    ForEachLive(behaviours_, [pause](Behaviour* b) { b->OnApplicationPause(pause); });
}
void World::BroadcastQuit() {
    ForEachLive(behaviours_, [](Behaviour* b) { b->OnApplicationQuit(); });
}

void World::FlushDestroyed() {
    // Destroy hooks may queue more destroys; those run in this flush as well.
    while (!pendingDestroy_.empty()) {
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& ref : batch) {
            // Null when an earlier entry of the batch took this one along, such as a child queued
            // after its parent.
            Object* o = ref.get();
            if (o) DestroyImmediate(o);
        }
    }
    // Call the flush outside the passes: this compaction would shift entries under a running walk.
    if (behavioursHaveHoles_) CompactLists();
}

int World::AddFixedStepListener(std::function<void()> fn) {
    // Ids count up and are not reused, so removing the same id twice does nothing the second time.
    int id = nextListenerId_++;
    fixedListeners_.emplace_back(id, std::move(fn));
    return id;
}

void World::RemoveFixedStepListener(int id) {
    fixedListeners_.erase(std::remove_if(fixedListeners_.begin(), fixedListeners_.end(),
                                         [id](auto& p) { return p.first == id; }),
                          fixedListeners_.end());
}

}  // namespace engine

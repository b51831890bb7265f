#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

// The loaded scene objects and the engine's life-cycle calls.
//
// Frame order (engine::Loop drives it):
//   1. input events are read; finished web requests report (WebRequests::Poll), then
//      asset loads started in earlier frames complete (AssetSystem::Poll)
//   2. Start of every active, enabled behaviour not started yet
//   3. zero or more fixed steps, each: FixedUpdate of behaviours, then the fixed-step
//      listeners (physics: step, then collision and trigger calls)
//   4. Start of behaviours made during the fixed steps, then Update
//   5. LateUpdate
//   6. OnGUI (when asked for)
//   7. rendering
//   8. end of frame: objects and components queued by Destroy are destroyed
// Behaviours made during a pass get their first calls in the next pass of that kind.
class World {
public:
    static World& Get();
    // Destroys every object, kept or not (tests, shutdown).
    static void Reset();

    static void Destroy(Object* obj);
    static void DestroyImmediate(Object* obj);
    static void DontDestroyOnLoad(GameObject* go);

    // First active object of that name, or a path "root/child".
    static GameObject* Find(const std::string& name);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (auto& go : Get().objects_) {
            if (go->isDestroyed() || (!includeInactive && !go->activeInHierarchy())) continue;
            if (T* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (auto& go : Get().objects_) {
            if (go->isDestroyed() || (!includeInactive && !go->activeInHierarchy())) continue;
            for (T* t : go->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }

    // Destroys every root object that is not kept across scenes and names the new scene.
    void ChangeScene(const std::string& sceneName);
    const std::string& sceneName() const { return sceneName_; }

    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> Roots() const;

    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunGUI();
    void FlushDestroyed();
    void BroadcastFocus(bool focus);
    void BroadcastPause(bool pause);
    void BroadcastQuit();

    // Listeners called after FixedUpdate in every fixed step (the physics step).
    int AddFixedStepListener(std::function<void()> fn);
    void RemoveFixedStepListener(int id);

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    void AddObject(std::shared_ptr<GameObject> go);
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void DestroyObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    template <class Fn>
    void ForEachLive(std::vector<Behaviour*>& list, Fn&& fn);
    void CompactLists();

    std::vector<std::shared_ptr<GameObject>> objects_;
    // Registration order, all of them; the lists below keep it for the behaviours each call is
    // for. Removal leaves holes (walks may be running) until the end of the frame.
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> fixedUpdates_, updates_, lateUpdates_, guis_;
    std::vector<Behaviour*> unstarted_;
    // Set when a behaviour is registered, enabled or comes active: only then may one of
    // unstarted_ have become startable since the last walk of it.
    bool startsPending_ = false;
    bool behavioursHaveHoles_ = false;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<std::pair<int, std::function<void()>>> fixedListeners_;
    int nextListenerId_ = 1;
    std::string sceneName_;
};

}  // namespace engine

#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/VLogSwitch.h"

namespace framework {

namespace detail {
struct SingletonForgetters {
    std::mutex lock;
    std::vector<void (*)()> list;
};
inline SingletonForgetters& Forgetters() {
    static SingletonForgetters f;
    return f;
}
inline void ListForgetter(void (*forget)()) {
    auto& f = Forgetters();
    std::lock_guard<std::mutex> guard(f.lock);
    f.list.push_back(forget);
}
}  // namespace detail

// Test hook: every service type used so far forgets its instance and that it was destroyed, so
// the next test of the same process starts as a fresh process would.
inline void ForgetAllSingletonsForTests() {
    auto& f = detail::Forgetters();
    std::lock_guard<std::mutex> guard(f.lock);
    for (auto forget : f.list) forget();
}

// Base of a service that lives on a scene object of its own, once per process. T is the
// derived behaviour itself and declares ENGINE_TYPE(T, TolvicSingleton<T>).
template <class T>
class TolvicSingleton : public engine::Behaviour {
    ENGINE_TYPE(TolvicSingleton, engine::Behaviour)
public:
    // The one instance, found in the loaded scenes or made on first use. Null for the rest of
    // the process once an instance of T was destroyed, so late callers at quit get nothing
    // rather than a fresh object nobody will clean up. The first call must run on the main thread.
    static T* Instance() {
        ListForTests();
        const std::string typeName = T::StaticType()->name;
        if (applicationIsQuitting.load()) {
            engine::Log::Warning("[Singleton] Instance '" + typeName +
                                 "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (!_instance) {
            std::vector<T*> found = engine::World::FindObjectsOfType<T>();
            _instance = engine::Ref<T>(found.empty() ? nullptr : found.front());
            if (found.size() > 1) {
                engine::Log::Error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopenning the scene might fix it.");
                return _instance.get();
            }
            if (found.empty()) {
                auto go = engine::GameObject::Create("(singleton) " + typeName);
                _instance = engine::Ref<T>(go->template AddComponent<T>());
                engine::World::DontDestroyOnLoad(go.get());
                LogInfo("[Singleton] " + typeName + " was missing from the scene, so '" + go->name() +
                        "' was created and is kept across scene loads.");
            } else {
                LogInfo("[Singleton] Using instance already created: " + found.front()->gameObject()->name());
            }
        }
        return _instance.get();
    }

    // The instance when one lives; never makes one.
    static T* Existing() {
        std::lock_guard<std::mutex> guard(_lock);
        return _instance.get();
    }

protected:
    // Derived classes that override this call it.
    void OnDestroy() override {
        ListForTests();
        applicationIsQuitting.store(true);
    }

private:
    static void ListForTests() {
        static const bool listed = (detail::ListForgetter([] {
                                        std::lock_guard<std::mutex> guard(_lock);
                                        _instance.reset();
                                        applicationIsQuitting.store(false);
                                    }),
                                    true);
        (void)listed;
    }

    static inline engine::Ref<T> _instance;
    static inline std::mutex _lock;
    static inline std::atomic<bool> applicationIsQuitting{false};
};

// A plain singleton made on first use through T's non-public parameterless constructor; T
// declares `friend class XSingleton<T>;` so that only this base can make it.
template <class T>
class XSingleton {
public:
    static T* Instance() {
        static const bool listed = (detail::ListForgetter([] {
                                        delete instance;
                                        instance = nullptr;
                                        isActive = false;
                                    }),
                                    true);
        (void)listed;
        if (instance == nullptr) {
            isActive = true;
            instance = new T();  // lives for the process
        }
        return instance;
    }
    virtual void Create() {}
    virtual ~XSingleton() = default;

    static inline bool isActive = false;

protected:
    XSingleton() = default;
    static inline T* instance = nullptr;
};

}  // namespace framework

#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/SlotMap.h"
#include "framework/core/VModule.h"

namespace framework {

// Free arguments handed to callbacks and states.
using ObjectArray = std::vector<std::any>;

// A callback list invoked in the order handlers were added. Invocation walks a copy, so
// handlers may add or remove handlers while it runs.
template <class... Args>
class VMulticast {
public:
    using Handler = std::function<void(Args...)>;

    VMulticast() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, VMulticast> &&
                                                std::is_invocable_v<F&, Args...>>>
    VMulticast(F&& f) {  // NOLINT: implicit so a lambda can stand for the callback
        Add(std::forward<F>(f));
    }

    // Returns a handle for Remove; a null handler is not added (handle 0).
    int Add(Handler h) {
        if (!h) return 0;
        if (empty())
            _first = {++_lastHandle, std::move(h)};
        else
            _rest.emplace_back(++_lastHandle, std::move(h));
        return _lastHandle;
    }
    bool Remove(int handle) {
        if (handle == 0) return false;
        if (_first.first == handle) {
            // The next in order moves up, so the first slot is empty only when all are.
            if (_rest.empty()) {
                _first = {};
            } else {
                _first = std::move(_rest.front());
                _rest.erase(_rest.begin());
            }
            return true;
        }
        for (auto it = _rest.begin(); it != _rest.end(); ++it) {
            if (it->first == handle) {
                _rest.erase(it);
                return true;
            }
        }
        return false;
    }
    void Clear() {
        _first = {};
        _rest.clear();
    }
    bool empty() const { return _first.first == 0; }
    explicit operator bool() const { return !empty(); }

    void operator()(Args... args) const {
        if (empty()) return;
        if (_rest.empty()) {
            Handler only = _first.second;
            only(args...);
            return;
        }
        auto copy = _rest;
        Handler first = _first.second;
        first(args...);
        for (auto& entry : copy) entry.second(args...);
    }

private:
    // A single handler, the usual case, is kept in the object itself: calling it reads no
    // separate list.
    std::pair<int, Handler> _first{};
    std::vector<std::pair<int, Handler>> _rest;
    int _lastHandle = 0;
};

using RegisterEvent = VMulticast<const ObjectArray&>;

class VCallBackModule;

// One pending callback.
class VZarnekCallBack {
public:
    VZarnekCallBack(uint32_t id, float time, RegisterEvent callback, ObjectArray args);
    // Start time given explicitly for callbacks handed over from another thread.
    VZarnekCallBack(uint32_t id, float time, RegisterEvent callback, ObjectArray args, double startTime);

private:
    friend class VCallBackModule;
    void TestDue(VCallBackModule& module);

    uint32_t _callbackID;
    double _startTime;  // double: the engine clock is double and float drifts over long runs
    float _lastTime;
    RegisterEvent _event;
    ObjectArray _args;
    bool _isComplete = false;
};

// A due callback waiting to be invoked.
class VCallBackEvent {
public:
    RegisterEvent eventFunc;
    ObjectArray eventArgs;
    bool isComplete = false;
};

// Runs each callback once, a given delay of scaled game time after registration, from inside
// its own update. AddCallBack may be called from any thread; everything else belongs to the
// thread that made the module.
class VCallBackModule : public VModule {
    ENGINE_TYPE(VCallBackModule, VModule)
public:
    VCallBackModule();

    uint32_t AddCallBack(float time, RegisterEvent callback, ObjectArray args = {});
    void RemoveCallBack(uint32_t dwIndex);
    void AddDestroyList(uint32_t id);
    void AddEventList(const std::shared_ptr<VCallBackEvent>& callBackEvent);

    void DoUpdate() override;
    void DoDestroy() override;

    // The module framework code reaches for deferred reports. Held weakly; answers null once
    // the module is gone or destroyed.
    static std::shared_ptr<VCallBackModule> Current();
    static void SetCurrent(const std::shared_ptr<VCallBackModule>& module);

private:
    struct HandOver {
        uint32_t id;
        float time;
        RegisterEvent callback;
        ObjectArray args;
    };
    void MergeHandOver();

    SlotMap<uint32_t, VZarnekCallBack> _callbackDict;
    std::vector<uint32_t> _waitDestroyIDList;
    std::vector<std::shared_ptr<VCallBackEvent>> _waitCompleteEventList;
    uint32_t _currentIndex = 0;

    // Registrations from other threads wait here until the next update: the table and the
    // game clock are touched only by the owning thread.
    const std::thread::id _ownerThread;
    std::mutex _handOverMutex;  // guards _currentIndex and _handOverList
    std::vector<HandOver> _handOverList;
    std::vector<HandOver> _handOverScratch;
};

}  // namespace framework

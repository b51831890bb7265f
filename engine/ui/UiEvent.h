#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of listeners called in the order they were added. Listeners are removed by the id
// AddListener returned; one removed while the event runs is not called after its removal.
template <class... Args>
class UiEvent {
public:
    using Fn = std::function<void(Args...)>;

    int AddListener(Fn fn) {
        int id = nextId_++;
        listeners_.emplace_back(id, std::move(fn));
        return id;
    }
    void RemoveListener(int id) {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& l) { return l.first == id; }),
                         listeners_.end());
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void Invoke(Args... args) {
        auto snapshot = listeners_;  // listeners may add or remove listeners
        for (auto& [id, fn] : snapshot) {
            bool live = std::any_of(listeners_.begin(), listeners_.end(), [id = id](auto& l) { return l.first == id; });
            if (live && fn) fn(args...);
        }
    }

private:
    std::vector<std::pair<int, Fn>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine

#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace framework {

// A multicast callback field: assigning a callable replaces every callback it held, Add joins
// one to the end. Callbacks run in the order they were added; one removed or replaced while
// the field runs is not called after that.
template <class... Args>
class VDelegate {
  public:
    using Fn = std::function<void(Args...)>;

    VDelegate() = default;
    VDelegate(const VDelegate&) = delete;
    VDelegate& operator=(const VDelegate&) = delete;

    template <class F>
    requires std::is_invocable_v<F&, Args...> VDelegate& operator=(F&& fn) {
        _fns.clear();
        Add(Fn(std::forward<F>(fn)));
        return *this;
    }
    VDelegate& operator=(std::nullptr_t) {
        _fns.clear();
        return *this;
    }

    // An id for Remove; 0 for an empty callable, which is not kept.
    int Add(Fn fn) {
        if (!fn) return 0;
        _fns.emplace_back(++_nextId, std::move(fn));
        return _nextId;
    }
    void Remove(int id) {
        _fns.erase(std::remove_if(_fns.begin(), _fns.end(), [id](const auto& f) { return f.first == id; }),
                   _fns.end());
    }
    void Clear() { _fns.clear(); }
    explicit operator bool() const { return !_fns.empty(); }
    int count() const { return static_cast<int>(_fns.size()); }

    void operator()(Args... args) const {
        const auto snapshot = _fns;
        for (const auto& [id, fn] : snapshot) {
            if (std::none_of(_fns.begin(), _fns.end(), [id = id](const auto& f) { return f.first == id; }))
                continue;
            fn(args...);
        }
    }

  private:
    std::vector<std::pair<int, Fn>> _fns;
    int _nextId = 0;
};

}  // namespace framework

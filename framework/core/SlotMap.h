#pragma once
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace framework {

// Key -> value table whose walk order is slot order: a new entry takes the most recently freed
// slot when there is one, else a new slot after the last. With no erasures in between this is
// insertion order. Insertion may move entries, so iterators and pointers are invalidated by it;
// erasure invalidates only what pointed at the erased entry.
template <class K, class V, class Hash = std::hash<K>>
class SlotMap {
public:
    using value_type = std::pair<const K, V>;

private:
    using Slot = std::optional<value_type>;

    template <bool Const>
    class Iter {
        using Slots = std::conditional_t<Const, const std::vector<Slot>, std::vector<Slot>>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SlotMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        Iter() = default;
        Iter(Slots* slots, std::size_t i) : slots_(slots), i_(i) { Skip(); }
        reference operator*() const { return *(*slots_)[i_]; }
        pointer operator->() const { return &*(*slots_)[i_]; }
        Iter& operator++() {
            ++i_;
            Skip();
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter& o) const { return i_ == o.i_; }

    private:
        void Skip() {
            while (i_ < slots_->size() && !(*slots_)[i_]) ++i_;
        }
        Slots* slots_ = nullptr;
        std::size_t i_ = 0;
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    // False, and nothing changes, when the key is present.
    bool Insert(const K& key, V value) {
        if (index_.count(key)) return false;
        std::size_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = slots_.size();
            slots_.emplace_back();
        }
        slots_[slot].emplace(key, std::move(value));
        index_.emplace(key, slot);
        return true;
    }

    bool Erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        slots_[it->second].reset();
        free_.push_back(it->second);
        index_.erase(it);
        return true;
    }

    V* Find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &slots_[it->second]->second;
    }
    const V* Find(const K& key) const { return const_cast<SlotMap*>(this)->Find(key); }
    bool Contains(const K& key) const { return index_.count(key) != 0; }

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    // Frees every slot; the next entry starts again at the first slot.
    void Clear() {
        slots_.clear();
        free_.clear();
        index_.clear();
    }

    iterator begin() { return iterator(&slots_, 0); }
    iterator end() { return iterator(&slots_, slots_.size()); }
    const_iterator begin() const { return const_iterator(&slots_, 0); }
    const_iterator end() const { return const_iterator(&slots_, slots_.size()); }

private:
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;  // most recently freed last
    std::unordered_map<K, std::size_t, Hash> index_;
};

}  // namespace framework

#pragma once
#include <memory>
#include <string>

#include "engine/core/TypeInfo.h"

namespace engine {

// Base of every engine object (scene objects, components, assets).
class Object : public std::enable_shared_from_this<Object> {
    ENGINE_ROOT_TYPE(Object)
public:
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    int instanceId() const { return id_; }
    // Set when the object is destroyed; handles then read as null.
    bool isDestroyed() const { return destroyed_; }

protected:
    friend class World;
    void MarkDestroyed() { destroyed_ = true; }

private:
    std::string name_;
    int id_;
    bool destroyed_ = false;
};

// A handle that reads as null once the object is destroyed or gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U>
    Ref(const Ref<U>& o) : p_(o.weak()) {}
    explicit Ref(T* raw) {
        if (raw) p_ = std::static_pointer_cast<T>(raw->shared_from_this());
    }

    T* get() const {
        auto s = p_.lock();
        return (s && !s->isDestroyed()) ? s.get() : nullptr;
    }
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        return (s && !s->isDestroyed()) ? s : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return !p_.owner_before(o.p_) && !o.p_.owner_before(p_); }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

private:
    std::weak_ptr<T> p_;
};

}  // namespace engine

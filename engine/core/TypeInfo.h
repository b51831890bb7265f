#pragma once
// Runtime type descriptors: one static descriptor per class, naming its base.
// Registries keyed by type compare descriptors by identity and test strict derivation.

namespace engine {

struct TypeInfo {
    const char* name;
    const TypeInfo* base;

    // Strict: a type does not derive from itself.
    bool DerivesFrom(const TypeInfo* other) const {
        if (other == nullptr) return false;
        for (const TypeInfo* t = base; t != nullptr; t = t->base) {
            if (t == other) return true;
        }
        return false;
    }
    bool IsOrDerivesFrom(const TypeInfo* other) const { return this == other || DerivesFrom(other); }
};

template <class T>
const TypeInfo* TypeOf() {
    return T::StaticType();
}

// Dynamic cast through descriptors: null unless obj's type is T or derives from T.
template <class T, class U>
T* TypeCast(U* obj) {
    if (obj == nullptr || !obj->GetType()->IsOrDerivesFrom(T::StaticType())) return nullptr;
    return static_cast<T*>(obj);
}

}  // namespace engine

// Declares the descriptor of a class with no described base; the class gets a virtual GetType.
#define ENGINE_ROOT_TYPE(Class)                                                 \
public:                                                                         \
    static const ::engine::TypeInfo* StaticType() {                             \
        static const ::engine::TypeInfo info{#Class, nullptr};                  \
        return &info;                                                           \
    }                                                                           \
    virtual const ::engine::TypeInfo* GetType() const { return StaticType(); } \
                                                                                \
private:

// Declares the descriptor of a class derived from Base.
#define ENGINE_TYPE(Class, Base)                                                 \
public:                                                                          \
    static const ::engine::TypeInfo* StaticType() {                              \
        static const ::engine::TypeInfo info{#Class, Base::StaticType()};        \
        return &info;                                                            \
    }                                                                            \
    const ::engine::TypeInfo* GetType() const override { return StaticType(); } \
                                                                                 \
private:

#pragma once
// Readers of component fields in templates and scenes, shared by every component factory.
// Each leaves `out` alone and answers true when the key is absent, false when its value is unusable.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine::fields {

// A component whose fields are unusable is removed again, so no half-set component stays.
inline Component* Drop(Component* c) {
    World::DestroyImmediate(c);
    return nullptr;
}

inline bool ReadVec2(const nlohmann::json& f, const char* key, Vec2& out) {
    if (!f.contains(key)) return true;
    const auto& a = f[key];
    if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number()) return false;
    out = {a[0].get<float>(), a[1].get<float>()};
    return true;
}

inline bool ReadColor(const nlohmann::json& f, const char* key, Color& out) {
    if (!f.contains(key)) return true;
    const auto& a = f[key];
    if (!a.is_array() || a.size() < 3 || a.size() > 4) return false;
    for (const auto& v : a)
        if (!v.is_number()) return false;
    out = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a.size() == 4 ? a[3].get<float>() : 1.f};
    return true;
}

template <class T>
bool ReadNumber(const nlohmann::json& f, const char* key, T& out) {
    if (!f.contains(key)) return true;
    if (!f[key].is_number()) return false;
    out = f[key].get<T>();
    return true;
}

inline bool ReadBool(const nlohmann::json& f, const char* key, bool& out) {
    if (!f.contains(key)) return true;
    if (!f[key].is_boolean()) return false;
    out = f[key].get<bool>();
    return true;
}

// An enum field by name; `names` lists the members in value order.
template <class E, std::size_t N>
bool ReadEnum(const nlohmann::json& f, const char* key, const char* const (&names)[N], E& out) {
    if (!f.contains(key)) return true;
    if (!f[key].is_string()) return false;
    const std::string v = f[key].get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
        if (v == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

}  // namespace engine::fields

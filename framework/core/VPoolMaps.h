#pragma once
// Small helpers over the pools' path-keyed maps.
#include <string>
#include <utility>
#include <vector>

namespace framework::poolmaps {

// The keys, copied, so the map may change while they are walked.
template <class M>
std::vector<std::string> Keys(const M& m) {
    std::vector<std::string> out;
    out.reserve(m.size());
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

// Removes the entry and gives its value; an empty value when there is none.
template <class M>
typename M::mapped_type Take(M& m, const std::string& key) {
    auto it = m.find(key);
    if (it == m.end()) return {};
    typename M::mapped_type out = std::move(it->second);
    m.erase(it);
    return out;
}

}  // namespace framework::poolmaps

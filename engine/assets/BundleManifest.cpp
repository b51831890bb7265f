/*
 * Holds the list of known bundles with their version hashes, digests and dependencies, and answers
 * queries about them by name. FromJson builds it whole or not at all, while Add puts in single
 * entries without those checks. The getters go through Find and give an empty or default value for
 * an unknown name, which lets the dependency walk run without special cases.
 */
#include "engine/assets/BundleManifest.h"

#include <deque>
#include <set>

namespace engine {

// Any failure returns null and drops the partly filled manifest, so a caller never sees an
// incomplete one.
std::shared_ptr<BundleManifest> BundleManifest::FromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](std::string text) -> std::shared_ptr<BundleManifest> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (!j.is_object() || !j.contains("bundles") || !j["bundles"].is_array()) return fail("manifest has no bundle list");
    auto m = std::make_shared<BundleManifest>();
    m->setName(kManifestAssetName);
    for (const auto& b : j["bundles"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || !b.contains("hash") ||
            !b["hash"].is_string() || !b.contains("digest") || !b["digest"].is_string())
            return fail("manifest entry malformed");
        ManifestEntry e;
        e.name = b["name"].get<std::string>();
        // Text that parses is not enough: the hash must also count as valid, which BundleCache
        // demands of a version before storing it.
        if (!Hash128::Parse(b["hash"].get<std::string>(), e.hash) || !e.hash.isValid())
            return fail("manifest entry " + e.name + " has a bad hash");
        e.digest = b["digest"].get<std::string>();
        if (b.contains("dependencies")) {
            if (!b["dependencies"].is_array()) return fail("manifest entry " + e.name + " has bad dependencies");
            for (const auto& d : b["dependencies"]) {
                if (!d.is_string()) return fail("manifest entry " + e.name + " has bad dependencies");
                e.dependencies.push_back(d.get<std::string>());
            }
        }
        if (m->entries_.count(e.name)) return fail("manifest lists " + e.name + " twice");
        m->entries_.emplace(e.name, std::move(e));
    }
    // A second pass, because a bundle may depend on one listed after it; checking during the first
    // loop would reject such a list.
    for (const auto& [name, e] : m->entries_)
        for (const auto& d : e.dependencies)
            if (!m->entries_.count(d)) return fail("bundle " + name + " depends on unlisted " + d);
    return m;
}

nlohmann::json BundleManifest::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, e] : entries_)
        list.push_back({{"name", name}, {"hash", e.hash.ToString()}, {"digest", e.digest}, {"dependencies", e.dependencies}});
    return {{"bundles", std::move(list)}};
}

void BundleManifest::Add(ManifestEntry entry) {
    std::string key = entry.name;
    // Replaces an entry of the same name, where FromJson would refuse the duplicate. Dependencies
    // are not checked here, so they may name bundles that are not listed.
    entries_[key] = std::move(entry);
}

const ManifestEntry* BundleManifest::Find(const std::string& bundleName) const {
    auto it = entries_.find(bundleName);
    // Points into the manifest's own storage, so it must not outlive the manifest.
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : entries_) out.push_back(name);
    return out;
}

Hash128 BundleManifest::GetAssetBundleHash(const std::string& bundleName) const {
    const ManifestEntry* e = Find(bundleName);
    return e ? e->hash : Hash128{};
}

std::string BundleManifest::GetAssetBundleDigest(const std::string& bundleName) const {
    const ManifestEntry* e = Find(bundleName);
    // The empty string for an unknown bundle is also what BundleCache takes as having no digest to
    // compare.
    return e ? e->digest : std::string{};
}

std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundleName) const {
    const ManifestEntry* e = Find(bundleName);
    return e ? e->dependencies : std::vector<std::string>{};
}

// Walks the graph breadth first, so direct dependencies come before those they bring in. If a
// needs b and c, b needs d, and c needs d and a, the result for a is b, c, d. This is discovery
// order, not a load order: a bundle can come before the ones it needs.
std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundleName) const {
    std::vector<std::string> out;
    std::set<std::string> seen{bundleName};  // a cycle ends at the bundle itself
    std::deque<std::string> queue{bundleName};
    while (!queue.empty()) {
        std::string cur = queue.front();
        queue.pop_front();
        for (const auto& d : GetDirectDependencies(cur))
            if (seen.insert(d).second) {
                // Only names new to `seen` are queued, which lists a shared dependency once and
                // makes the loop end. An unlisted name is still reported, but adds nothing
                // further.
                out.push_back(d);
                queue.push_back(d);
            }
    }
    return out;
}

}  // namespace engine

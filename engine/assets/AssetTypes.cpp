/*
 * Turns an atlas's list of sprite rects into shared sprite objects on demand, and converts that
 * list to and from JSON. A request goes from the name to its stored info and then through one
 * process-wide maker function, which has to be installed before a new sprite can be made. Finished
 * sprites stay with the atlas, so later requests skip the maker.
 */
#include "engine/assets/AssetTypes.h"

namespace engine {
namespace {
SpriteAtlasAsset::SpriteMaker& Maker() {
    static SpriteAtlasAsset::SpriteMaker m;
    return m;
}
}  // namespace

void SpriteAtlasAsset::SetSpriteMaker(SpriteMaker maker) { Maker() = std::move(maker); }

std::shared_ptr<Object> SpriteAtlasAsset::GetSprite(const std::string& name) {
    if (auto it = made_.find(name); it != made_.end()) return it->second;
    const SpriteInfo* info = FindSprite(name);
    // None of these misses is remembered, so a name asked for before a maker was installed can
    // still succeed on a later call.
    if (!info || !Maker() || isDestroyed()) return nullptr;
    auto sprite = Maker()(texture_, *info);
    if (sprite) {
        sprite->setName(name);
        made_[name] = sprite;
    }
    return sprite;
}

const SpriteInfo* SpriteAtlasAsset::FindSprite(const std::string& name) const {
    for (const auto& s : sprites_)
        if (s.name == name) return &s;
    return nullptr;
}

nlohmann::json SpriteAtlasAsset::SpritesToJson(const std::vector<SpriteInfo>& sprites) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : sprites)
        list.push_back({{"name", s.name},
                        {"rect", {s.rect.x, s.rect.y, s.rect.width, s.rect.height}},
                        {"pivot", {s.pivot.x, s.pivot.y}},
                        {"border", {s.borderLeft, s.borderBottom, s.borderRight, s.borderTop}}});
    return list;
}

// On failure `out` may still hold the entries read before the bad one, so use it only when true is
// returned.
bool SpriteAtlasAsset::SpritesFromJson(const nlohmann::json& j, std::vector<SpriteInfo>& out) {
    out.clear();
    if (!j.is_array()) return false;
    // Checks the exact count as well as the types, which lets the code below index the array
    // directly.
    auto numbers = [](const nlohmann::json& a, size_t n) {
        if (!a.is_array() || a.size() != n) return false;
        for (const auto& v : a)
            if (!v.is_number()) return false;
        return true;
    };
    for (const auto& s : j) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("rect") ||
            !numbers(s["rect"], 4))
            return false;
        SpriteInfo info;
        info.name = s["name"].get<std::string>();
        const auto& r = s["rect"];
        info.rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
        if (s.contains("pivot")) {
            if (!numbers(s["pivot"], 2)) return false;
            info.pivot = {s["pivot"][0].get<float>(), s["pivot"][1].get<float>()};
        }
        if (s.contains("border")) {
            if (!numbers(s["border"], 4)) return false;
            const auto& b = s["border"];
            // The order is left, bottom, right, top, as SpritesToJson writes it: [1, 2, 3, 4]
            // gives a top border of 4.
            info.borderLeft = b[0].get<float>();
            info.borderBottom = b[1].get<float>();
            info.borderRight = b[2].get<float>();
            info.borderTop = b[3].get<float>();
        }
        out.push_back(std::move(info));
    }
    return true;
}

}  // namespace engine

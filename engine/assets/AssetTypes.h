#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

// Text and table assets: the bytes as stored.
class TextAsset : public Object {
    ENGINE_TYPE(TextAsset, Object)
public:
    explicit TextAsset(std::string bytes) : bytes_(std::move(bytes)) {}
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// An asset kept as its stored bytes (textures, audio clips, fonts, raw files) until a subsystem
// registers a loader that turns its kind into a richer object (see AssetLoaders).
class BinaryAsset : public Object {
    ENGINE_TYPE(BinaryAsset, Object)
public:
    BinaryAsset(std::string kind, std::string bytes, nlohmann::json meta)
        : kind_(std::move(kind)), bytes_(std::move(bytes)), meta_(std::move(meta)) {}
    const std::string& kind() const { return kind_; }
    const std::string& bytes() const { return bytes_; }
    const nlohmann::json& meta() const { return meta_; }

private:
    std::string kind_;
    std::string bytes_;
    nlohmann::json meta_;
};

// A sprite's place in its atlas texture, in pixels from the texture's top-left corner.
struct SpriteInfo {
    std::string name;
    Rect rect;
    Vec2 pivot{0.5f, 0.5f};  // fraction of the rect, from its bottom-left
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;  // 9-slice, pixels
};

// One packed texture with the rects of its sprites.
class SpriteAtlasAsset : public Object {
    ENGINE_TYPE(SpriteAtlasAsset, Object)
public:
    SpriteAtlasAsset(std::shared_ptr<Object> texture, std::vector<SpriteInfo> sprites)
        : texture_(std::move(texture)), sprites_(std::move(sprites)) {}
    // Whatever the bundle's texture loader made of the atlas image.
    const std::shared_ptr<Object>& texture() const { return texture_; }
    const std::vector<SpriteInfo>& sprites() const { return sprites_; }
    const SpriteInfo* FindSprite(const std::string& name) const;
    // The named sprite as the renderer's sprite object, made once and shared; null when the
    // atlas has no such sprite or its texture is not a renderer texture.
    std::shared_ptr<Object> GetSprite(const std::string& name);

    using SpriteMaker = std::function<std::shared_ptr<Object>(const std::shared_ptr<Object>& texture, const SpriteInfo&)>;
    // Set by the renderer's asset registration.
    static void SetSpriteMaker(SpriteMaker maker);

    static nlohmann::json SpritesToJson(const std::vector<SpriteInfo>& sprites);
    // False when an entry is malformed.
    static bool SpritesFromJson(const nlohmann::json& j, std::vector<SpriteInfo>& out);

private:
    std::shared_ptr<Object> texture_;
    std::vector<SpriteInfo> sprites_;
    std::map<std::string, std::shared_ptr<Object>> made_;
};

}  // namespace engine

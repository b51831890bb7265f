/*
 * Connects the renderer to asset loading: PNG entries of bundles become textures, atlas entries
 * become sprites, and template fields become render components. RegisterRenderAssetTypes installs
 * these as callbacks, which the loaders and ComponentFactory then call. The component makers share
 * one pattern: add the component, read fields over its defaults, and on an unusable value remove
 * it again and return null, which ComponentFactory::Create logs.
 */
#include "engine/assets/RenderAssets.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/Png.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

using fields::Drop;
using fields::ReadBool;
using fields::ReadColor;
using fields::ReadEnum;
using fields::ReadNumber;
using fields::ReadVec2;

// ReadEnum casts the index found here to the enum, so the order must match the enum's values:
// "Tiled" is stored as 1.
constexpr const char* kDrawModes[] = {"Simple", "Tiled"};

// The chain stops at the first unusable value. Absent keys count as success and leave the
// component's defaults.
Component* MakeSpriteRenderer(GameObject& go, const nlohmann::json& f, const InstantiateContext& ctx) {
    auto* r = go.AddComponent<SpriteRenderer>();
    if (!ReadColor(f, "color", r->color) || !ReadBool(f, "flipX", r->flipX) || !ReadBool(f, "flipY", r->flipY) ||
        !ReadNumber(f, "sortingOrder", r->sortingOrder) || !ReadVec2(f, "size", r->size) ||
        !ReadEnum(f, "drawMode", kDrawModes, r->drawMode))
        return Drop(r);
    // Resolved last, so a component that gets dropped never looks up an asset. A sprite that
    // cannot be found leaves the pointer null but keeps the component.
    if (f.contains("sprite")) r->sprite = ResolveSprite(f["sprite"], ctx);
    return r;
}

Component* MakeTextRenderer(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* r = go.AddComponent<TextRenderer>();
    if (f.contains("text")) {
        if (!f["text"].is_string()) return Drop(r);
        r->text = f["text"].get<std::string>();
    }
    if (f.contains("alignment")) {
        // A value that is not a string is treated like an unknown name and drops the component.
        // Names are matched exactly, including case.
        std::string a = f["alignment"].is_string() ? f["alignment"].get<std::string>() : "";
        if (a == "Left") r->alignment = TextAlign::Left;
        else if (a == "Center") r->alignment = TextAlign::Center;
        else if (a == "Right") r->alignment = TextAlign::Right;
        else return Drop(r);
    }
    if (!ReadColor(f, "color", r->color) || !ReadNumber(f, "fontSize", r->fontSize) ||
        !ReadNumber(f, "pixelsPerUnit", r->pixelsPerUnit) || !ReadNumber(f, "sortingOrder", r->sortingOrder))
        return Drop(r);
    return r;
}

// One bad point drops the whole component, including the points already added.
Component* MakeLineRenderer(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* r = go.AddComponent<LineRenderer>();
    if (f.contains("points")) {
        if (!f["points"].is_array()) return Drop(r);
        for (const auto& p : f["points"]) {
            if (!p.is_array() || p.size() < 2 || p.size() > 3 || !p[0].is_number() || !p[1].is_number()) return Drop(r);
            // A point with two numbers lies at z 0: [1, 2] becomes (1, 2, 0).
            r->points.push_back({p[0].get<float>(), p[1].get<float>(), p.size() == 3 ? p[2].get<float>() : 0.f});
        }
    }
    if (!ReadColor(f, "color", r->color) || !ReadNumber(f, "width", r->width) ||
        !ReadNumber(f, "sortingOrder", r->sortingOrder))
        return Drop(r);
    return r;
}

Component* MakeCamera(GameObject& go, const nlohmann::json& f, const InstantiateContext&) {
    auto* c = go.AddComponent<Camera>();
    if (!ReadNumber(f, "orthographicSize", c->orthographicSize) || !ReadNumber(f, "depth", c->depth) ||
        !ReadNumber(f, "cullingMask", c->cullingMask) || !ReadColor(f, "backgroundColor", c->backgroundColor))
        return Drop(c);
    // An absent key keeps the default, but an unknown name drops the camera rather than falling
    // back to it.
    if (f.contains("clearFlags")) {
        std::string v = f["clearFlags"].is_string() ? f["clearFlags"].get<std::string>() : "";
        if (v == "SolidColor") c->clearFlags = CameraClearFlags::SolidColor;
        else if (v == "DepthOnly") c->clearFlags = CameraClearFlags::DepthOnly;
        else return Drop(c);
    }
    if (f.contains("rect")) {
        const auto& r = f["rect"];
        if (!r.is_array() || r.size() != 4) return Drop(c);
        for (const auto& v : r)
            if (!v.is_number()) return Drop(c);
        // The four numbers fill the rect's members in their declared order, so the list in a
        // template must follow it.
        c->rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
    return c;
}

}  // namespace

// Tries the resolved object as a sprite, then as an atlas, then as a texture. An unresolved
// reference returns null without a message from here, while a missing atlas sprite or an object of
// another type is logged with the name of the template or scene. The returned pointer shares
// ownership with the resolved object when that is itself a sprite.
std::shared_ptr<Sprite> ResolveSprite(const nlohmann::json& ref, const InstantiateContext& ctx) {
    auto obj = ctx.Resolve(ref);
    if (!obj) return nullptr;
    if (TypeCast<Sprite>(obj.get())) return std::static_pointer_cast<Sprite>(obj);
    if (auto* atlas = TypeCast<SpriteAtlasAsset>(obj.get())) {
        std::string name = ref.value("sprite", std::string{});
        auto s = atlas->GetSprite(name);
        if (!s) Log::Warning("atlas \"" + atlas->name() + "\" has no sprite \"" + name + "\" (in \"" + ctx.sourceName + "\")");
        // The atlas hands out plain objects. The unchecked cast holds because the sprite maker
        // registered below creates nothing but Sprites, so a different maker would break it.
        return s ? std::static_pointer_cast<Sprite>(s) : nullptr;
    }
    if (TypeCast<Texture>(obj.get())) return Sprite::Create(std::static_pointer_cast<Texture>(obj));
    Log::Warning("reference " + ref.dump() + " in \"" + ctx.sourceName + "\" is no sprite");
    return nullptr;
}

void RegisterRenderAssetTypes() {
    AssetLoaders::Register(AssetKind::kTexture, [](const BundleEntry& e, AssetBundle& b) -> std::shared_ptr<Object> {
        auto img = DecodePng(e.bytes);
        std::shared_ptr<Texture> tex;
        if (img) tex = Texture::FromPixels(img->width, img->height, std::move(img->pixels));
        // Covers both failures, undecodable bytes and pixels that Texture refuses; either way the
        // null texture is returned as the loader's result.
        if (!tex) Log::Error("texture \"" + e.name + "\" of bundle \"" + b.bundleName() + "\" is not a readable PNG");
        return tex;
    });
    SpriteAtlasAsset::SetSpriteMaker([](const std::shared_ptr<Object>& texture, const SpriteInfo& info) -> std::shared_ptr<Object> {
        // The atlas code passes its texture as a plain Object, so the type is tested before the
        // cast below; null or another type gives no sprite.
        if (!TypeCast<Texture>(texture.get())) return nullptr;
        return Sprite::Create(std::static_pointer_cast<Texture>(texture), info.rect, info.pivot, 100.f,
                              SpriteBorder{info.borderLeft, info.borderBottom, info.borderRight, info.borderTop});
    });
    // These strings are the "type" values written in templates and scenes. Renaming one makes
    // stored components of that type unknown, and they are then skipped with a warning.
    ComponentFactory::Register("SpriteRenderer", MakeSpriteRenderer);
    ComponentFactory::Register("TextRenderer", MakeTextRenderer);
    ComponentFactory::Register("LineRenderer", MakeLineRenderer);
    ComponentFactory::Register("Camera", MakeCamera);
}

}  // namespace engine

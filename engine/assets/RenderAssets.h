#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/assets/Prefab.h"

namespace engine {

class Sprite;

// The renderer's side of asset loading (registered by EnsureBuiltinAssetTypes): textures become
// renderer textures, atlas sprites become sprites, and templates can hold Camera,
// SpriteRenderer, TextRenderer and LineRenderer components.
void RegisterRenderAssetTypes();

// A sprite reference of template fields: {"atlas": ..., "sprite": ...} for an atlas sprite, or
// {"asset": ...} for a whole texture (or whatever the resolver answers with a sprite).
std::shared_ptr<Sprite> ResolveSprite(const nlohmann::json& ref, const InstantiateContext& ctx);

}  // namespace engine

/*
 * Keeps UI atlases ready for lookup by name and hands out their sprites. A request turns the
 * folder name into a lower-case prefab path and goes to the base pool. When the prefab arrives,
 * OnAssetLoadBack instantiates one copy under the pool root, because the sprite lookup is a
 * component on it, and indexes that component by the object's name. GetSprite goes through this
 * index to the atlas's own name table. An atlas has to have arrived before its sprites can be
 * fetched; until then lookups warn and return null. UnLoadAsset removes both the index entry and
 * the copy.
 */
#include "framework/core/VAtlasPool.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"

namespace framework {

std::shared_ptr<engine::Sprite> VAtlas::GetSpriteByName(const std::string& name) {
    if (name.empty()) return nullptr;
    // The table is built on the first lookup, not when the lists are filled, so names added to the
    // lists once it holds entries are not found.
    if (_name2sprite_dict.empty()) {
        for (size_t i = 0; i < spriteNameList.size(); ++i) {
            if (i < spriteList.size() && spriteList[i]) {
                // emplace keeps the first sprite of a repeated name; the later one is logged and
                // ignored.
                if (!_name2sprite_dict.emplace(spriteNameList[i], spriteList[i]).second)
                    engine::Log::Error("资源异常,同名资源?");
            } else {
                engine::Log::Error("图籍异常?");
            }
        }
    }
    auto it = _name2sprite_dict.find(name);
    if (it == _name2sprite_dict.end()) {
        engine::Log::Warning(gameObject()->name() + " 图集不包含[Sprite]" + name);
        return nullptr;
    }
    return it->second;
}

void VAtlas::RegisterComponent() {
    engine::ComponentFactory::Register(
        "VAtlas", [](engine::GameObject& go, const nlohmann::json& fields,
                     const engine::InstantiateContext& ctx) -> engine::Component* {
            auto* atlas = go.AddComponent<VAtlas>();
            if (!fields.contains("atlas")) return atlas;
            auto sheet = std::dynamic_pointer_cast<engine::SpriteAtlasAsset>(ctx.Resolve(fields["atlas"]));
            if (!sheet) return atlas;  // the lookups then report what is missing
            for (const auto& s : sheet->sprites()) {
                atlas->spriteNameList.push_back(s.name);
                // Pushed even when the cast gives null, so both lists keep the same length and
                // their indexes still match. GetSpriteByName skips such an entry with an error.
                atlas->spriteList.push_back(std::dynamic_pointer_cast<engine::Sprite>(sheet->GetSprite(s.name)));
            }
            return atlas;
        });
}

std::string VAtlasPool::AtlasShortPath(const std::string& atlasFolderName) {
    std::string path = "bundle_resources/Assets/VAtlases/" + atlasFolderName + ".prefab";
    // tolower needs a value in the unsigned char range, hence the parameter type. "Main" gives
    // "bundle_resources/assets/vatlases/main.prefab".
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
}

void VAtlasPool::PreLoadUGUIAtlas(const std::string& atlasFolderName) {
    PreLoadAsset(AtlasShortPath(atlasFolderName), nullptr);
}

void VAtlasPool::LoadUGUIAtlas(const std::string& atlasFolderName) {
    GetAsset(AtlasShortPath(atlasFolderName), AssetCallBack{});
}

bool VAtlasPool::UnloadUGUIAtlas(const std::string& atlasFolderName) {
    // One use goes back; the atlas stays indexed while its template is held, since other
    // users may still take sprites from it. It leaves the index when the template is unloaded.
    auto it = _name2Atlas.find(atlasFolderName);
    // The index key is the template object's name, which need not lead back to the path it was
    // loaded from, so the recorded path is used. The computed path serves when no live atlas is
    // indexed under the name.
    if (it != _name2Atlas.end() && it->second.atlas) return RetrieveAsset(HeldAsset(it->second.shortPath));
    return RetrieveAsset(AtlasShortPath(atlasFolderName));
}

VAtlas* VAtlasPool::GetAtlas(const std::string& atlasFolderName) const {
    auto it = _name2Atlas.find(atlasFolderName);
    VAtlas* atlas = it == _name2Atlas.end() ? nullptr : it->second.atlas.get();
    if (!atlas) engine::Log::Warning("未加载或不存在图集:" + atlasFolderName);
    return atlas;
}

std::shared_ptr<engine::Sprite> VAtlasPool::GetSprite(const std::string& atlasFolderName,
                                                       const std::string& spriteName) const {
    VAtlas* atlas = GetAtlas(atlasFolderName);
    return atlas ? atlas->GetSpriteByName(spriteName) : nullptr;
}

void VAtlasPool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    VNoneInstancePool::OnAssetLoadBack(shortPath, asset);
    auto prefab = std::dynamic_pointer_cast<engine::Prefab>(asset);
    // Only the asset the pool now holds for this path is instantiated, and once per path. A failed
    // load or another asset type ends here too, since the cast gives null.
    if (!prefab || HeldAsset(shortPath) != asset || _path2AtlasObject.count(shortPath)) return;
    engine::GameObject* root = _assetRoot.get();
    auto object = prefab->Instantiate(root ? &root->transform() : nullptr);
    if (!object) return;
    VAtlas* atlas = object->GetComponent<VAtlas>();
    if (!atlas) {
        engine::Log::Error("图集 " + shortPath + " 加载完成，但是没有图集UGUIAtlas组件!");
        engine::World::DestroyImmediate(object.get());
        return;
    }
    _path2AtlasObject[shortPath] = object;
    const std::string name = object->name();
    if (_name2Atlas.count(name)) engine::Log::Warning("重名的UGUI图集?" + name);
    // On a repeated name the later template takes over the entry, while both copies stay in
    // _path2AtlasObject under their own paths.
    _name2Atlas[name] = Indexed{engine::Ref<VAtlas>(atlas), shortPath};
}

void VAtlasPool::UnLoadAsset(const std::string& shortPath) {
    VNoneInstancePool::UnLoadAsset(shortPath);
    // Matched by path, not by name: after a name clash the entry may belong to another template,
    // which must stay indexed.
    for (auto it = _name2Atlas.begin(); it != _name2Atlas.end();)
        it = it->second.shortPath == shortPath ? _name2Atlas.erase(it) : std::next(it);
    auto object = _path2AtlasObject.find(shortPath);
    if (object != _path2AtlasObject.end()) {
        if (engine::GameObject* go = object->second.get()) engine::World::DestroyImmediate(go);
        _path2AtlasObject.erase(object);
    }
}

}  // namespace framework

#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "framework/core/VNoneInstancePool.h"

namespace framework {

// Sits on every atlas template: the atlas's sprites by name.
class VAtlas : public engine::Component {
    ENGINE_TYPE(VAtlas, engine::Component)
public:
    // Parallel lists, filled when the template is built.
    std::vector<std::string> spriteNameList;
    std::vector<std::shared_ptr<engine::Sprite>> spriteList;

    std::shared_ptr<engine::Sprite> GetSpriteByName(const std::string& name);

    // Lets templates carry the component: "VAtlas" with {"atlas": {"atlas": "<name>"}} takes
    // every sprite of that sprite atlas.
    static void RegisterComponent();

private:
    std::map<std::string, std::shared_ptr<engine::Sprite>> _name2sprite_dict;
};

// The UI atlases, indexed by name once their templates arrive.
class VAtlasPool : public VNoneInstancePool {
    ENGINE_TYPE(VAtlasPool, VNoneInstancePool)
public:
    VAtlasPool() : VNoneInstancePool("Atlas") {}

    // The UI module's short path of an atlas.
    static std::string AtlasShortPath(const std::string& atlasFolderName);

    void PreLoadUGUIAtlas(const std::string& atlasFolderName);
    void LoadUGUIAtlas(const std::string& atlasFolderName);
    bool UnloadUGUIAtlas(const std::string& atlasFolderName);
    VAtlas* GetAtlas(const std::string& atlasFolderName) const;
    std::shared_ptr<engine::Sprite> GetSprite(const std::string& atlasFolderName, const std::string& spriteName) const;

    void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) override;
    using VNoneInstancePool::UnLoadAsset;
    void UnLoadAsset(const std::string& shortPath) override;

private:
    struct Indexed {
        engine::Ref<VAtlas> atlas;
        std::string shortPath;
    };
    std::map<std::string, Indexed> _name2Atlas;
    // The template's components exist only on an object: one copy is kept under the pool root.
    std::map<std::string, engine::Ref<engine::GameObject>> _path2AtlasObject;
};

}  // namespace framework

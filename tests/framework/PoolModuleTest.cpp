/*
 * Drives a whole pool module against a bundle source answered by hand, and checks which pools it
 * builds, how clean-up and destruction reach them, and where the transform, atlas and shader pools
 * behave in their own way. The fixture installs the fake source and an empty world, then
 * initialises the module. A test asks a pool for something, hands over the asset for the pending
 * path with Deliver, and reads back counts and existence. The atlas tests also install a resolver
 * that answers each asset reference with one shared sheet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/RenderAssets.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Log.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VMainfestPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/core/VShaderPool.h"
#include "framework/core/VTransformPool.h"
#include "tests/framework/PoolTestSource.h"

using namespace framework;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Takes the group root's direct children in sibling order, so one comparison covers both which
// pools exist and the order they were made in.
std::vector<std::string> RootNames(const VPoolModule& module) {
    std::vector<std::string> out;
    for (auto* child : module.poolGroupRoot()->transform().children()) out.push_back(child->gameObject()->name());
    return out;
}

class PoolModuleTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the world is reset and the fake source installed
    // before the module exists. On the way out the fixture drops its module first, while the
    // override is still in place.
    FakeSourceScope scope;
    FakeBundleSource& source = *scope.source;
    std::shared_ptr<VPoolModule> module = std::make_shared<VPoolModule>();
    void SetUp() override { module->Initialize(); }
};

TEST_F(PoolModuleTest, PoolsInTableOrderUnderOneRootThatOutlivesTheModule) {
    EXPECT_EQ(RootNames(*module), (std::vector<std::string>{"Manifest", "SheetData", "Shader", "Transform", "Texture", "Audio", "Component",
                                                            "Panel", "Atlas", "Prefab", "Effect", "UIEffect"}));
    // Asking by a base type gives the first matching pool in table order: Manifest for the
    // single-asset base, Transform for the multi-instance base. Reordering the table would change
    // what such callers get.
    EXPECT_EQ(module->GetPool<VNoneInstancePool>(), module->GetPool<VMainfestPool>()) << "the first registered pool";
    EXPECT_EQ(module->GetPool<VMultInstancePool>(), module->GetPool<VTransformPool>());
    EXPECT_NE(module->GetPool<VEffectPool>(), nullptr);
    EXPECT_EQ(module->dirveList().size(), 12u) << "every pool is driven";

    // The handle reads as null once its object is destroyed, so it can still be tested after
    // DoDestroy, where a raw pointer could dangle.
    engine::Ref<GameObject> groupRoot(module->poolGroupRoot());
    EXPECT_TRUE(groupRoot->keepAcrossScenes());
    module->DoDestroy();
    ASSERT_TRUE(groupRoot);
    EXPECT_EQ(groupRoot->transform().childCount(), 0) << "the pools' roots went with them";

    // Initialize is not called on this second module, so finding the kept root does not depend on
    // it.
    auto next = std::make_shared<VPoolModule>();
    EXPECT_EQ(next->poolGroupRoot(), groupRoot.get()) << "a restarted run reuses the root";
}

TEST_F(PoolModuleTest, TransformPoolServesWithoutLoadingAndKeepsItsObjectsAtSceneLoads) {
    auto transforms = module->GetPool<VTransformPool>();
    // The path passed in does not matter here: the 200 objects are counted under the placeholder
    // path, and taking one for "ignored" leaves 199 there.
    transforms->PreInstances("anything", 200, nullptr);
    const std::string path = VTransformPool::kPlaceholderPath;
    EXPECT_EQ(transforms->IdleCount(path), 200u) << "made at once";
    GameObject* empty = transforms->GetInstance("ignored");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(transforms->IdleCount(path), 199u);
    // Each load would add a pending request to the fake, so an empty list shows that no bundle was
    // asked for.
    EXPECT_TRUE(source.pending.empty());

    transforms->RetrieveInstance(empty, false);
    // Nobody uses the 200 idle objects now, yet the module's clean-up leaves them. The forced
    // clean-up called on the pool itself is what empties it below.
    module->GC();
    EXPECT_EQ(transforms->IdleCount(path), 200u);
    EXPECT_NE(transforms->GetInstance(""), nullptr);
    transforms->GC(true);
    EXPECT_EQ(transforms->IdleCount(path), 0u);
}

TEST_F(PoolModuleTest, SceneLoadClean_upDropsWhatNobodyHolds) {
    const std::string tex = "bundle_resources/assets/v2dtextures/bg";
    const std::string model = "bundle_resources/assets/vprefabs/ball.prefab";
    auto textures = module->GetPool<VTexturePool>();
    auto prefabs = module->GetPool<VPrefabPool>();
    // Neither a pre-load nor making instances ahead counts a user, so both paths sit at 0 and the
    // clean-up may drop them although they were just filled.
    textures->PreLoadAsset(tex, nullptr);
    prefabs->PreInstances(model, 2, nullptr);
    source.Deliver(tex, std::make_shared<engine::TextAsset>("png"));
    source.Deliver(model, MakeTemplate("ball"));
    ASSERT_EQ(prefabs->IdleCount(model), 2u);

    module->GC();
    EXPECT_FALSE(textures->IsAssetExists(tex));
    EXPECT_FALSE(prefabs->IsAssetExists(model));
    EXPECT_EQ(prefabs->IdleCount(model), 0u);
    // Each path took one bundle use when its load began. Back at 0 means the pool returned it
    // along with the asset.
    EXPECT_EQ(source.uses[tex], 0);
    EXPECT_EQ(source.uses[model], 0);
}

// Atlas templates as the asset tool makes them: a VAtlas component over a sprite atlas.
class AtlasPoolTest : public PoolModuleTest {
protected:
    std::shared_ptr<VAtlasPool> atlases;
    std::shared_ptr<engine::SpriteAtlasAsset> sheet;

    void SetUp() override {
        // The base set-up must come first, because the atlas pool can be fetched only after the
        // module has been initialised.
        PoolModuleTest::SetUp();
        atlases = module->GetPool<VAtlasPool>();
        engine::EnsureBuiltinAssetTypes();
        // The sheet is 4 by 2 pixels at 4 bytes each, so 32 bytes. Its two 2 by 2 sprites lie side
        // by side, "ball" from x 0 and "box" from x 2.
        auto texture = engine::Texture::FromPixels(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255));
        sheet = std::make_shared<engine::SpriteAtlasAsset>(
            texture, std::vector<engine::SpriteInfo>{{"ball", {0, 0, 2, 2}}, {"box", {2, 0, 2, 2}}});
        // The reference itself is ignored, so an atlas of whatever name ends up over the same two
        // sprites.
        engine::AssetSystem::SetResolver([this](const nlohmann::json&, const std::shared_ptr<engine::AssetBundle>&) {
            return std::static_pointer_cast<engine::Object>(sheet);
        });
    }
    // The resolver is static state that captures this fixture. Left in place, it would call into a
    // destroyed object during a later test.
    void TearDown() override { engine::AssetSystem::SetResolver(nullptr); }

    // Without the component the template is a bare named object, which still loads as a prefab but
    // gives the pool no atlas to index.
    static std::shared_ptr<engine::Prefab> AtlasTemplate(const std::string& name, bool withComponent = true) {
        nlohmann::json node{{"name", name}};
        if (withComponent) node["components"] = {{{"type", "VAtlas"}, {"atlas", {{"atlas", name}}}}};
        return engine::Prefab::FromJson(node);
    }
    // The load must already be waiting when this runs. Otherwise Deliver finds no request for the
    // path and the template goes nowhere.
    void Arrive(const std::string& name, bool withComponent = true) {
        source.Deliver(VAtlasPool::AtlasShortPath(name), AtlasTemplate(name, withComponent));
    }
};

TEST_F(AtlasPoolTest, SpritesOnlyOnceTheAtlasHasArrived) {
    // The path is lower-cased while lookups go on using the name as written, so "Game_Atlas" and
    // its file "game_atlas.prefab" belong together.
    EXPECT_EQ(VAtlasPool::AtlasShortPath("Game_Atlas"), "bundle_resources/assets/vatlases/game_atlas.prefab");
    atlases->PreLoadUGUIAtlas("Game_Atlas");
    EXPECT_EQ(atlases->GetAssetUseCount(VAtlasPool::AtlasShortPath("Game_Atlas")), 0) << "pre-load counts nobody";
    LogCapture logs;
    EXPECT_EQ(atlases->GetSprite("Game_Atlas", "ball"), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "未加载或不存在图集:Game_Atlas"));

    Arrive("Game_Atlas");
    auto ball = atlases->GetSprite("Game_Atlas", "ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->rect().width, 2);
    // Dropping the earlier warning leaves the next check with the missing sprite's message alone.
    logs.Clear();
    EXPECT_EQ(atlases->GetSprite("Game_Atlas", "missing"), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Game_Atlas 图集不包含[Sprite]missing"));
    EXPECT_EQ(atlases->GetSprite("Game_Atlas", ""), nullptr);
}

TEST_F(AtlasPoolTest, BrokenAtlasesAreReported) {
    atlases->PreLoadUGUIAtlas("Bare_Atlas");
    LogCapture logs;
    Arrive("Bare_Atlas", false);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "图集 bundle_resources/assets/vatlases/bare_atlas.prefab "
                                               "加载完成，但是没有图集UGUIAtlas组件!"));
    EXPECT_EQ(atlases->GetAtlas("Bare_Atlas"), nullptr);

    // A name list longer than the sprite list, and a repeated name.
    atlases->PreLoadUGUIAtlas("Game_Atlas");
    Arrive("Game_Atlas");
    VAtlas* atlas = atlases->GetAtlas("Game_Atlas");
    ASSERT_NE(atlas, nullptr);
    // Five names face three sprites once the next line has run. Index 2 repeats "ball" and gives
    // one twin, while indexes 3 and 4 have no sprite and give the two missing entries.
    atlas->spriteNameList = {"ball", "box", "ball", "ghost", "ghost2"};
    atlas->spriteList.push_back(atlas->spriteList.front());  // the repeated "ball" has a sprite
    logs.Clear();
    // The complaints are logged during this lookup, and the valid "box" is still found in spite of
    // them.
    EXPECT_NE(atlas->GetSpriteByName("box"), nullptr);
    int missing = 0, twins = 0;
    for (const auto& line : logs.Lines()) {
        missing += line.text == "图籍异常?";
        twins += line.text == "资源异常,同名资源?";
    }
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(twins, 1);
}

TEST_F(AtlasPoolTest, GivingAnAtlasBackKeepsItForItsOtherUsers) {
    const std::string path = VAtlasPool::AtlasShortPath("Ball_Atlas");
    // Both calls come before the arrival, so they share one pending load but count as two users.
    // The two give-backs below take the count from 2 to 1 and then 0.
    atlases->LoadUGUIAtlas("Ball_Atlas");
    atlases->LoadUGUIAtlas("Ball_Atlas");
    Arrive("Ball_Atlas");
    EXPECT_EQ(atlases->GetAssetUseCount(path), 2);

    EXPECT_TRUE(atlases->UnloadUGUIAtlas("Ball_Atlas"));
    EXPECT_NE(atlases->GetSprite("Ball_Atlas", "ball"), nullptr) << "the other user still takes sprites";
    EXPECT_TRUE(atlases->UnloadUGUIAtlas("Ball_Atlas"));
    EXPECT_EQ(atlases->GetAssetUseCount(path), 0);
    EXPECT_NE(atlases->GetAtlas("Ball_Atlas"), nullptr) << "held until a clean-up";

    module->GC();
    LogCapture logs;
    EXPECT_EQ(atlases->GetAtlas("Ball_Atlas"), nullptr);
    // Two users shared a single bundle use, so one clean-up brings the source's count to 0.
    EXPECT_EQ(source.uses[path], 0);

    // It arrives again without complaint about a name still indexed.
    atlases->LoadUGUIAtlas("Ball_Atlas");
    Arrive("Ball_Atlas");
    EXPECT_FALSE(logs.Contains("重名的UGUI图集?"));
    EXPECT_NE(atlases->GetSprite("Ball_Atlas", "box"), nullptr);
    EXPECT_FALSE(atlases->UnloadUGUIAtlas("Nobody_Atlas"));
}

TEST_F(PoolModuleTest, ShadersByFileAndOwnName) {
    auto shaders = module->GetPool<VShaderPool>();
    const std::string path = "bundle_resources/assets/shaders/sprite.shader";
    // This is the same path without its extension, and that alone decides whether the pool treats
    // the asset as a shader.
    const std::string notShader = "bundle_resources/assets/shaders/sprite";
    auto shader = std::make_shared<engine::TextAsset>("src");
    // The asset's own name has nothing in common with its path, so finding it by name shows that a
    // second index is filled on arrival.
    shader->setName("Sprites/Default");
    shaders->GetAsset(path, nullptr);
    shaders->GetAsset(notShader, nullptr);
    source.Deliver(path, shader);
    source.Deliver(notShader, std::make_shared<engine::TextAsset>("x"));
    EXPECT_TRUE(shaders->isShaderLoaded(path));
    EXPECT_FALSE(shaders->isShaderLoaded(notShader)) << "held, but its path names no shader";
    EXPECT_EQ(shaders->GetShaderByName("Sprites/Default"), shader);
    EXPECT_EQ(shaders->GetShaderByName("Unknown"), nullptr);
}

}  // namespace

/*
 * Tests the way from a JSON template to live objects: packaging checks the source, the bundle
 * yields a Prefab, and Instantiate builds the object tree and asks ComponentFactory for each
 * component by its type name. References to atlases or other assets are resolved during
 * Instantiate, by default among the bundles loaded at that time, so a test opens the atlas bundle
 * before it makes instances. Atlas packing and the refusal of broken sources are tested directly
 * on the build side. The last test runs over the package the project build produced instead of one
 * made by the fixture.
 */
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/Prefab.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Digest.h"
#include "engine/runtime/Log.h"
#include "engine/assets/BundleManifest.h"

using namespace engine;
using namespace asset_test;

namespace {

// A component made from template fields: a number, and an asset reference resolved on creation.
struct Marker : Behaviour {
    // Marker records what happened to it during creation, so the tests can read from its fields
    // when its hook ran and what its reference led to.
    ENGINE_TYPE(Marker, Behaviour)
public:
    int value = 0;
    // Held as a plain Object, because a resolver may return an asset of another type; a test casts
    // it to the type it expects.
    std::shared_ptr<Object> resolved;
    std::string spriteName;
    // Stays -1 until Awake has run, which sets it apart from an Awake that saw no children.
    int childrenAtAwake = -1;
    int awakeCalls = 0;
    void Awake() override {
        ++awakeCalls;
        childrenAtAwake = transform().childCount();
    }
};

class AssetTemplateTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // The name is what a template gives as "type". The registration is shared by the whole
        // process, which is why TearDown takes it back.
        ComponentFactory::Register("Marker", [](GameObject& go, const nlohmann::json& f, const InstantiateContext& ctx) {
            auto* m = go.AddComponent<Marker>();
            m->value = f.value("value", 0);
            if (f.contains("sprite")) {
                // The reference names an atlas and a sprite, but Resolve returns the atlas. The
                // sprite name is kept beside it for a later FindSprite.
                m->resolved = ctx.Resolve(f["sprite"]);
                m->spriteName = f["sprite"].value("sprite", "");
            }
            return m;
        });
        // The two images differ in both width and height, so a rect of 20 by 10 can only be the
        // star.
        WritePng(source / "art" / "UI_Atlas" / "star.png", 20, 10, 255, 200, 0);
        WritePng(source / "art" / "UI_Atlas" / "gem.png", 8, 30, 0, 200, 255);
        // Settings for single sprites, found by file name without the extension. The gem has no
        // entry here and still gets packed.
        WriteText(source / "art" / "UI_Atlas" / "sprites.json", R"({"star": {"pivot": [0.5, 0], "border": [1, 2, 3, 4]}})");
        // NoSuchThing is not registered. The build accepts it all the same, since component types
        // are first looked up when an instance is made. The scale has two numbers, which leaves z
        // to its default.
        WriteText(source / "ui" / "panel.json", R"({"kind": "template", "root": {
            "name": "Panel", "layer": 5,
            "transform": {"position": [1, 2, 3], "rotation": 90, "scale": [2, 2]},
            "components": [{"type": "Marker", "value": 7}, {"type": "NoSuchThing", "x": 1}],
            "children": [
                {"name": "Star", "components": [{"type": "Marker", "sprite": {"atlas": "UI_Atlas", "sprite": "star"}}]},
                {"name": "Hidden", "active": false, "tag": "secret", "children": [{"name": "Deep"}]}
            ]}})");
    }
    void TearDown() override {
        ComponentFactory::Unregister("Marker");
        AssetFixture::TearDown();
    }
};

}  // namespace

TEST_F(AssetTemplateTest, BuiltTemplateInstantiatesObjectsAndComponents) {
    Build();
    auto atlasBundle = Open("assets/art/ui_atlas.spriteatlas");
    auto panelBundle = Open("assets/ui/panel.prefab");
    ASSERT_TRUE(atlasBundle && panelBundle);
    // The main asset is named after the file: "assets/ui/panel.prefab" gives "panel".
    auto prefab = panelBundle->LoadAsset<Prefab>(AssetBundle::MainAssetName(panelBundle->bundleName()));
    ASSERT_TRUE(prefab);

    // The capture starts before Instantiate because the warning about the unknown type is logged
    // during that call.
    LogCapture log;
    auto panel = prefab->Instantiate();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "Panel");
    EXPECT_EQ(panel->layer(), 5);
    EXPECT_EQ(panel->transform().localPosition(), (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(panel->transform().localRotation(), 90.f);
    // The template gave only [2, 2]; the missing z becomes 1, not 0, so the object is not
    // flattened.
    EXPECT_EQ(panel->transform().localScale(), (Vec3{2, 2, 1}));
    ASSERT_EQ(panel->transform().childCount(), 2);

    // The unknown type is skipped with a warning; the rest of the tree still loads.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchThing"));
    auto* m = panel->GetComponent<Marker>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value, 7);
    EXPECT_EQ(m->awakeCalls, 1);
    // The root's Awake already sees both children, Star and Hidden. A hook called while the tree
    // was still being built would have counted fewer.
    EXPECT_EQ(m->childrenAtAwake, 2);  // hooks run on the finished tree

    GameObject* star = panel->transform().Find("Star")->gameObject();
    auto* sm = star->GetComponent<Marker>();
    ASSERT_TRUE(sm);
    auto* atlas = TypeCast<SpriteAtlasAsset>(sm->resolved.get());
    ASSERT_TRUE(atlas) << "the atlas reference resolves to the loaded atlas";
    const SpriteInfo* info = atlas->FindSprite(sm->spriteName);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rect.width, 20);
    EXPECT_EQ(info->rect.height, 10);
    EXPECT_EQ(info->pivot, (Vec2{0.5f, 0}));
    // The border list in sprites.json is [1, 2, 3, 4], and the top is its last number.
    EXPECT_EQ(info->borderTop, 4);
    ASSERT_TRUE(atlas->texture());

    // Find also reaches inactive objects and, through a path with a slash, the children below
    // them.
    Transform* hidden = panel->transform().Find("Hidden");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    EXPECT_EQ(hidden->gameObject()->tag, "secret");
    EXPECT_TRUE(panel->transform().Find("Hidden/Deep"));

    // Each instance is new; the template is shared.
    auto second = prefab->Instantiate(&panel->transform());
    EXPECT_NE(second.get(), panel.get());
    EXPECT_EQ(second->transform().parent(), &panel->transform());
    EXPECT_EQ(panelBundle->LoadAsset("PANEL"), prefab) << "asset names ignore case; loads are shared";
}

// A custom resolver takes over completely: the atlas bundle is not even opened here, and the
// component gets whatever the hook returns. The hook also receives the bundle the template came
// from.
TEST_F(AssetTemplateTest, ResolverHookReplacesTheDefault) {
    Build();
    auto panelBundle = Open("assets/ui/panel.prefab");
    // A text asset in place of an atlas shows that the result of the hook is passed on without a
    // check of its type.
    auto marker = std::make_shared<TextAsset>("stand-in");
    nlohmann::json seen;
    AssetSystem::SetResolver([&](const nlohmann::json& ref, const std::shared_ptr<AssetBundle>& origin) {
        seen = ref;
        EXPECT_EQ(origin, panelBundle);
        return marker;
    });
    auto panel = panelBundle->LoadAsset<Prefab>("panel")->Instantiate();
    // The lambda refers to local variables of this test, so it must be removed before they go out
    // of scope. Passing nullptr brings the default back.
    AssetSystem::SetResolver(nullptr);
    EXPECT_EQ(seen["atlas"], "UI_Atlas");
    EXPECT_EQ(panel->transform().Find("Star")->gameObject()->GetComponent<Marker>()->resolved, marker);
}

TEST_F(AssetTemplateTest, AtlasPackingKeepsSpritesApartAndCopiesPixels) {
    std::vector<std::pair<std::string, RgbaImage>> sprites;
    for (int i = 0; i < 12; ++i) {
        // Widths grow from 10 to 43 while heights shrink from 40 to 18, so the packer gets tall,
        // nearly square and flat images in one run.
        RgbaImage img{10 + i * 3, 40 - i * 2, {}};
        // Each image stores its own index as the red byte. One pixel read from the atlas later
        // tells which sprite was copied there.
        for (int p = 0; p < img.width * img.height; ++p)
            img.pixels.insert(img.pixels.end(), {static_cast<uint8_t>(i), 1, 2, 255});
        std::string name = "s";  // not "s" + to_string: GCC 12 warns falsely (-Wrestrict) on that
        name += std::to_string(i);
        sprites.emplace_back(std::move(name), std::move(img));
    }
    RgbaImage atlas;
    std::vector<SpriteInfo> rects;
    ASSERT_TRUE(PackAtlas(sprites, 2, atlas, rects));
    ASSERT_EQ(rects.size(), sprites.size());
    for (size_t a = 0; a < rects.size(); ++a) {
        const Rect& r = rects[a].rect;
        // The rects come back in the order of the input, whatever order the packer placed them in,
        // so index a means the same sprite in both lists.
        EXPECT_EQ(rects[a].name, sprites[a].first);
        EXPECT_LE(r.x + r.width, atlas.width);
        EXPECT_LE(r.y + r.height, atlas.height);
        // The sprite's pixels sit at its rect.
        size_t at = (static_cast<size_t>(r.y) * atlas.width + static_cast<size_t>(r.x)) * 4;
        EXPECT_EQ(atlas.pixels[at], a);
        for (size_t b = a + 1; b < rects.size(); ++b) {
            const Rect& o = rects[b].rect;
            // Two rects are apart if one ends before the other begins, either across or down. With
            // <=, sprites that only touch also count as apart.
            bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y || o.y + o.height <= r.y;
            EXPECT_TRUE(apart) << rects[a].name << " overlaps " << rects[b].name;
        }
    }
}

// One broken source stops the whole package, even though the sources from SetUp are fine. That
// keeps a half-complete set of bundles from being written.
TEST_F(AssetTemplateTest, ToolRefusesBrokenSourcesAndWritesNothing) {
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    };
    // The sources from SetUp are still there, so UI_Atlas exists: "moon" fails on the sprite and
    // Nope_Atlas on the asset. The error for the nested component carries the object path A/B,
    // which leads the author to the right place in the tree.
    const Case cases[] = {
        {"ui/a.json", R"({"kind": "template", "root": {"layer": 1}})", "\"name\" must be a string"},
        {"ui/a.json", R"({"kind": "template", "root": {"name": "A", "layer": 40}})", "0..31"},
        {"ui/a.json", R"({"kind": "template", "root": {"name": "A", "children": [{"name": "B", "components": [{}]}]}})",
         "A/B: every component needs"},
        {"ui/a.json", R"({"kind": "panel", "root": {"name": "A"}})", "\"kind\" must be"},
        {"ui/a.json", R"({"kind": "template", "root": {"name": "A", "components": [{"type": "Marker", "sprite": {"atlas": "Nope_Atlas"}}]}})",
         "names no asset"},
        {"ui/a.json", R"({"kind": "template", "root": {"name": "A", "components": [{"type": "Marker", "sprite": {"atlas": "UI_Atlas", "sprite": "moon"}}]}})",
         "has no sprite"},
        {"ui/a.json", "{not json", "not a JSON object"},
        {"levels/b.json", R"({"kind": "scene", "roots": {}})", "\"roots\" list"},
        {"art/UI_Atlas/notes.txt", "x", "only PNG files"},
        {"art/UI_Atlas/broken.png", "not a png", "not a readable PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(source / c.file, c.text);
        // A new builder for each case, so that errors collected for one source do not satisfy the
        // check for the next.
        PackageBuilder builder;
        EXPECT_FALSE(builder.Scan(source));
        std::string all;
        for (auto& e : builder.errors()) all += e + "\n";
        EXPECT_NE(all.find(c.error), std::string::npos) << all;
        EXPECT_TRUE(builder.bundles().empty());
        // The file is removed again so that each case has a single fault. Several cases reuse the
        // same path, but the others would stay behind and add their errors.
        fs::remove(source / c.file);
    }
    std::vector<std::string> errors;
    // Valid JSON but not an object, which is refused as well. This time the full Build runs, to
    // show that the output folder is not created.
    WriteText(source / "ui" / "bad.json", "[]");
    EXPECT_FALSE(PackageBuilder::Build(source, package, errors));
    EXPECT_FALSE(fs::exists(package / "bundle_resources"));
}

TEST_F(AssetTemplateTest, RendererComponentsComeFromTemplateFields) {
    WriteText(source / "ui" / "view.json", R"({"kind": "template", "root": {"name": "View",
        "components": [{"type": "Camera", "orthographicSize": 8, "depth": 2, "cullingMask": 32,
                        "clearFlags": "DepthOnly", "backgroundColor": [0, 0, 1]}],
        "children": [
          {"name": "Star", "components": [{"type": "SpriteRenderer", "sprite": {"atlas": "UI_Atlas", "sprite": "star"},
                                           "color": [1, 0, 0, 0.5], "sortingOrder": 3, "flipX": true}]},
          {"name": "Label", "components": [{"type": "TextRenderer", "text": "Hi", "fontSize": 20, "alignment": "Left"}]},
          {"name": "Line", "components": [{"type": "LineRenderer", "points": [[0, 0], [1, 2, 3]], "width": 0.5}]},
          {"name": "Broken", "components": [{"type": "TextRenderer", "alignment": "Diagonal"}]}
        ]}})");
    Build();
    auto atlasBundle = Open("assets/art/ui_atlas.spriteatlas");  // loaded bundles resolve references
    // Started before Instantiate, so the warning about the Broken child is caught.
    LogCapture log;
    auto view = Open("assets/ui/view.prefab")->LoadAsset<Prefab>("view")->Instantiate();
    ASSERT_TRUE(view);

    auto* cam = view->GetComponent<Camera>();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->orthographicSize, 8);
    EXPECT_EQ(cam->depth, 2);
    EXPECT_EQ(cam->cullingMask, 32u);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::DepthOnly);
    // Three numbers give an opaque colour: the missing alpha becomes 1.
    EXPECT_EQ(cam->backgroundColor, (Color{0, 0, 1, 1}));

    auto* sr = view->transform().Find("Star")->gameObject()->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite);
    // The renderer gets the single sprite and not the whole atlas, with the pivot and border that
    // sprites.json set for the star.
    EXPECT_EQ(sr->sprite->rect().width, 20);
    EXPECT_EQ(sr->sprite->pivot(), (Vec2{0.5f, 0}));
    EXPECT_EQ(sr->sprite->border(), (SpriteBorder{1, 2, 3, 4}));
    EXPECT_EQ(sr->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(sr->sortingOrder, 3);
    EXPECT_TRUE(sr->flipX);

    auto* text = view->transform().Find("Label")->gameObject()->GetComponent<TextRenderer>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Hi");
    EXPECT_EQ(text->fontSize, 20);
    EXPECT_EQ(text->alignment, TextAlign::Left);

    auto* line = view->transform().Find("Line")->gameObject()->GetComponent<LineRenderer>();
    ASSERT_TRUE(line);
    // Points may have two or three numbers; the first one gets z = 0.
    EXPECT_EQ(line->points, (std::vector<Vec3>{{0, 0, 0}, {1, 2, 3}}));
    EXPECT_EQ(line->width, 0.5f);

    // Unusable fields: no half-made component, a warning.
    EXPECT_FALSE(view->transform().Find("Broken")->gameObject()->GetComponent<TextRenderer>());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not be made"));
}

// The package the build made from assets/ loads completely: every bundle matches the manifest.
TEST(AssetBuiltPackage, EveryBundleMatchesTheManifestAndTheSamplePanelShows) {
    // This path is filled by the project build, so the test needs that packaging step to have run
    // before it.
    const fs::path dir = fs::path(BOUNCE_BINARY_DIR) / "package" / "android" / "bundle_resources";
    auto manifestBundle = AssetBundle::LoadFromFile((dir / kManifestBundleName).string());
    ASSERT_TRUE(manifestBundle);
    auto manifest = manifestBundle->LoadAsset<BundleManifest>(kManifestAssetName);
    ASSERT_TRUE(manifest);
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(manifest->GetAllAssetBundles().empty());
    std::vector<std::shared_ptr<AssetBundle>> open;
    for (const auto& name : manifest->GetAllAssetBundles()) {
        std::string bytes = ReadBytes(dir / name);
        // The same bytes are hashed and then loaded, so the digest speaks for exactly the data
        // that is opened.
        EXPECT_EQ(Md5Hex(bytes), manifest->GetAssetBundleDigest(name)) << name;
        auto b = AssetBundle::LoadFromMemory(bytes);
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(b->Contains(AssetBundle::MainAssetName(name))) << name;
        // Kept open after its own check, because the panel below is resolved among the loaded
        // bundles and its sprites come from other bundles.
        open.push_back(b);
    }
    // There is no origin bundle, so the name alone has to find the panel.
    auto panel = AssetSystem::DefaultResolve({{"asset", "test_panel"}}, nullptr);
    auto* prefab = TypeCast<Prefab>(panel.get());
    ASSERT_TRUE(prefab) << "the sample template is packaged";
    auto go = prefab->Instantiate();
    auto renderers = go->GetComponentsInChildren<SpriteRenderer>();
    ASSERT_FALSE(renderers.empty());
    // A sprite is set only if its atlas reference could be resolved, so this covers the links
    // between bundles and not just the files.
    for (auto* r : renderers) EXPECT_TRUE(r->sprite) << r->gameObject()->name();
    // No fixture cleans up after this test. Bundles and scene objects are shared by the process,
    // so they are removed here before other tests run.
    for (auto& b : open) b->Unload(true);
    manifestBundle->Unload(true);
    World::Reset();
}

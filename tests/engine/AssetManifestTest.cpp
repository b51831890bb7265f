/*
 * Tests the manifest that packaging writes next to the bundles: which bundles exist, what they
 * depend on, and the two checksums of each. The digest covers the bytes of one file, while the
 * version hash also changes when a dependency changes. The first tests build real packages from a
 * small chain of sources and read the manifest back through its own bundle. The others feed
 * hand-made JSON, entries and hash texts to the same types to pin down what they refuse.
 */
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "engine/assets/BundleManifest.h"
#include "engine/runtime/Digest.h"

using namespace engine;
using namespace asset_test;

namespace {

class AssetManifestTest : public AssetFixture {
protected:
    // The sources form a chain: shop_panel nests home_panel, which uses the sprite "ball" of
    // Game_Atlas. config.ini stands apart, as the bundle that must not change when the atlas does.
    void WriteSources() {
        WritePng(source / "art" / "Game_Atlas" / "ball.png", 16, 16, 255, 0, 0);
        WriteText(source / "ui" / "home_panel.json", R"({"kind": "template", "root": {"name": "Home",
            "components": [{"type": "Image", "sprite": {"atlas": "Game_Atlas", "sprite": "ball"}}]}})");
        WriteText(source / "ui" / "shop_panel.json", R"({"kind": "template", "root": {"name": "Shop",
            "components": [{"type": "Nested", "template": {"asset": "home_panel"}}]}})");
        WriteText(source / "config" / "config.ini", "[game]\nspeed=1\n");
    }
    std::shared_ptr<BundleManifest> LoadManifest() {
        auto b = Open(kManifestBundleName);
        return b ? b->LoadAsset<BundleManifest>(kManifestAssetName) : nullptr;
    }
};

}  // namespace

TEST_F(AssetManifestTest, PackagedManifestListsBundlesWithHashesDigestsAndDependencies) {
    WriteSources();
    Build();
    auto m = LoadManifest();
    ASSERT_TRUE(m);
    // The list is in name order and leaves out the bundle that holds the manifest itself.
    EXPECT_EQ(m->GetAllAssetBundles(),
              (std::vector<std::string>{"assets/art/game_atlas.spriteatlas", "assets/config/config.ini",
                                        "assets/ui/home_panel.prefab", "assets/ui/shop_panel.prefab"}));
    for (const auto& name : m->GetAllAssetBundles()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m->GetAssetBundleHash(name).isValid());
        EXPECT_EQ(m->GetAssetBundleDigest(name), Md5Hex(ReadBytes(BundleFile(name))));
    }
    EXPECT_EQ(m->GetDirectDependencies("assets/ui/home_panel.prefab"),
              std::vector<std::string>{"assets/art/game_atlas.spriteatlas"});
    EXPECT_EQ(m->GetDirectDependencies("assets/ui/shop_panel.prefab"),
              std::vector<std::string>{"assets/ui/home_panel.prefab"});
    // The nearest dependency comes first: home_panel directly, then the atlas that home_panel
    // brings in.
    EXPECT_EQ(m->GetAllDependencies("assets/ui/shop_panel.prefab"),
              (std::vector<std::string>{"assets/ui/home_panel.prefab", "assets/art/game_atlas.spriteatlas"}));
    // An unknown name gives an invalid hash, so callers can test isValid() instead of looking the
    // name up first.
    EXPECT_FALSE(m->GetAssetBundleHash("assets/ui/missing.prefab").isValid());

    // JSON round trip keeps everything.
    auto again = BundleManifest::FromJson(m->ToJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ToJson(), m->ToJson());
}

TEST_F(AssetManifestTest, VersionFollowsContentAndDependencies) {
    WriteSources();
    Build();
    auto before = LoadManifest();
    // The old bundles are closed before the files are written again, so the next LoadManifest
    // reads the new package. Unload(false) keeps the loaded manifest alive, and before is still
    // compared further down.
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(false);
    Build();
    EXPECT_EQ(LoadManifest()->ToJson(), before->ToJson()) << "same sources, same package";
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(false);

    // Only the atlas bytes change, yet the panels using it get new versions too.
    WritePng(source / "art" / "Game_Atlas" / "ball.png", 16, 16, 0, 255, 0);
    Build();
    auto after = LoadManifest();
    for (const char* name : {"assets/art/game_atlas.spriteatlas", "assets/ui/home_panel.prefab",
                             "assets/ui/shop_panel.prefab"})
        EXPECT_NE(after->GetAssetBundleHash(name), before->GetAssetBundleHash(name)) << name;
    // The panel file has the same bytes as before, so its digest stays while its hash moves. A
    // client comparing digests alone would miss that the atlas below it changed.
    EXPECT_EQ(after->GetAssetBundleDigest("assets/ui/home_panel.prefab"),
              before->GetAssetBundleDigest("assets/ui/home_panel.prefab"));
    EXPECT_EQ(after->GetAssetBundleHash("assets/config/config.ini"),
              before->GetAssetBundleHash("assets/config/config.ini"));
}

TEST_F(AssetManifestTest, MalformedManifestsAreRefused) {
    const std::string hash = "0123456789abcdef0123456789abcdef";
    struct Case {
        nlohmann::json json;
        const char* error;
    };
    // Each manifest breaks one rule. The extra braces around an entry make nlohmann::json read it
    // as a list holding one object. A hash must be valid as well as present, a dependency must be
    // listed as a bundle itself, and a name may appear once.
    const Case cases[] = {
        {nlohmann::json::object(), "no bundle list"},
        {{{"bundles", {{{"name", "a"}, {"hash", "xyz"}, {"digest", "D"}}}}}, "bad hash"},
        {{{"bundles", {{{"name", "a"}, {"hash", std::string(32, '0')}, {"digest", "D"}}}}}, "bad hash"},
        {{{"bundles", {{{"name", "a"}, {"hash", hash}, {"digest", "D"}, {"dependencies", {"b"}}}}}}, "unlisted b"},
        {{{"bundles", {{{"name", "a"}, {"hash", hash}, {"digest", "D"}}, {{"name", "a"}, {"hash", hash}, {"digest", "D"}}}}},
         "twice"},
        {{{"bundles", {{{"name", "a"}, {"digest", "D"}}}}}, "malformed"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(BundleManifest::FromJson(c.json, &error)) << c.json.dump();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Starting at a, the walk adds b, then c from b. The links back to a and b lead to names already
// met, so it stops with b and c, and a is not listed as its own dependency.
TEST_F(AssetManifestTest, DependencyCycleEndsTheWalk) {
    BundleManifest m;
    Hash128 h(1, 2, 3, 4);
    // Add accepts a dependency that has not been added yet. In a cycle, no order of adding could
    // avoid that.
    m.Add({"a", h, "D", {"b"}});
    m.Add({"b", h, "D", {"c", "a"}});
    m.Add({"c", h, "D", {"b"}});
    EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"b", "c"}));
}

TEST(AssetHash128, TextFormRoundTripsAndRejectsBadText) {
    Hash128 h(0x00000001, 0xdeadbeef, 0, 0xffffffff);
    // Each of the four words is written as 8 digits in order, with leading zeros, so 1 becomes
    // 00000001. Parse takes upper-case digits too, although ToString writes lower case.
    EXPECT_EQ(h.ToString(), "00000001deadbeef00000000ffffffff");
    Hash128 back;
    ASSERT_TRUE(Hash128::Parse("00000001DEADBEEF00000000ffffffff", back));
    EXPECT_EQ(back, h);
    // The texts fail by length (0, 3 and 33 digits) or by a "g" in the last place. back holds a
    // valid hash before the first one, so the second check shows that a failed Parse clears its
    // output.
    for (const char* bad : {"", "123", "00000001deadbeef00000000fffffffg", "00000001deadbeef00000000ffffffff0"}) {
        EXPECT_FALSE(Hash128::Parse(bad, back)) << bad;
        EXPECT_FALSE(back.isValid());
    }
    // This is the well-known MD5 of "abc", so Compute is a plain MD5 and its text form keeps the
    // usual byte order.
    EXPECT_EQ(Hash128::Compute("abc").ToString(), "900150983cd24fb0d6963f7d28e17f72");
}

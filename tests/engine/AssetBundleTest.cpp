/*
 * Tests what a bundle gives back after small sources have been packaged: prefabs, an atlas, a
 * scene, a text table and a sound clip. SetUp writes the sources and builds the package, and the
 * fixture tests then open bundles from it by their packaged path. Asynchronous requests are
 * stepped by hand: a test makes the request, calls NextFrame, and only then reads the result.
 * Loaded bundles and scene objects are state shared across the process, so the order of unloading,
 * frame steps and world resets matters. The last test skips the fixture and works on bundle bytes
 * in memory.
 */
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/Prefab.h"
#include "engine/audio/Audio.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Log.h"

using namespace engine;
using namespace asset_test;

namespace {

class AssetBundleTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // The folder becomes one bundle with a lower-cased path,
        // assets/art/game_atlas.spriteatlas, and ball.png becomes its sprite "ball". Solid red
        // lets a later test recognise the packed pixels.
        WritePng(source / "art" / "Game_Atlas" / "ball.png", 16, 16, 255, 0, 0);
        WriteText(source / "ui" / "home_panel.json", R"({"kind": "template", "root": {"name": "Home",
            "children": [{"name": "Title"}]}})");
        WriteText(source / "scenes" / "play.json", R"({"kind": "scene", "roots": [
            {"name": "Board", "children": [{"name": "Cell"}]}, {"name": "Hud"}]})");
        WriteText(source / "tables" / "items.csv", "id,name\n1,ball\n");
        // 4000 samples at 8000 per second make a clip of 0.5 seconds, the length that
        // KindsOfStoredAssets expects.
        WriteText(source / "audio" / "click.wav", Wav(8000, 4000));
        // Build comes last because it packages what is on disk at that moment; a source written
        // after it would not be in the bundles.
        Build();
    }
    // Mono 16-bit PCM of `samples` silent samples.
    static std::string Wav(uint32_t rate, uint32_t samples) {
        std::string out;
        // WAV numbers are little-endian, so the lowest byte is pushed first, whatever the byte
        // order of the host.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
        out += "RIFF";
        // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format
        // chunk and 8 for the data header make 36, plus 2 bytes per sample. For 4000 samples that
        // is 8036.
        u32(36 + samples * 2);
        out += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        // Bytes per second: one channel of 2 bytes per sample, so 16000 for a rate of 8000. The
        // next two fields are the 2-byte frame size and the 16 bits per sample.
        u32(rate * 2);
        u16(2);
        u16(16);
        out += "data";
        u32(samples * 2);
        out.append(samples * 2, '\0');
        return out;
    }
};

}  // namespace

// Completion is tied to the frame, not to the number of polls, so callers can attach callbacks
// after making the request without missing it. Callbacks run in the order they were added.
TEST_F(AssetBundleTest, AsyncLoadCompletesInALaterFramesPollOnly) {
    auto bundle = Open("assets/ui/home_panel.prefab");
    ASSERT_TRUE(bundle);
    std::vector<std::string> order;
    auto op = bundle->LoadAssetAsync("home_panel");
    op->OnCompleted([&](AsyncOperation& o) {
        EXPECT_TRUE(o.isDone());
        order.push_back("first");
    });
    op->OnCompleted([&](AsyncOperation&) { order.push_back("second"); });
    EXPECT_FALSE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 0.f);

    AssetSystem::Poll();  // same frame as the request: nothing yet
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(order.empty());

    NextFrame();
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->succeeded());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_TRUE(TypeCast<Prefab>(op->asset().get()));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    // A callback added after completion is not called inside the call either.
    bool late = false;
    op->OnCompleted([&](AsyncOperation&) { late = true; });
    EXPECT_FALSE(late);
    NextFrame();
    EXPECT_TRUE(late);
    NextFrame();
    // Two frames have passed since completion, so a callback that ran again would have made the
    // list longer than 2.
    EXPECT_EQ(order.size(), 2u) << "callbacks run once";
}

// A load started inside a completion callback must not finish in the poll that is running that
// callback. The outer request completes in the first frame and the inner one in the second.
TEST_F(AssetBundleTest, WorkStartedFromACallbackWaitsForTheNextFrame) {
    auto op = AssetBundle::LoadFromFileAsync(BundleFile("assets/ui/home_panel.prefab").string());
    std::shared_ptr<AssetBundleRequest> inner;
    op->OnCompleted([&](AsyncOperation& o) {
        auto& create = static_cast<AssetBundleCreateRequest&>(o);
        // ASSERT_TRUE only returns from the lambda here, not from the test. The check of inner
        // after NextFrame is what stops the test if no bundle was created.
        ASSERT_TRUE(create.assetBundle());
        inner = create.assetBundle()->LoadAllAssetsAsync();
    });
    NextFrame();
    ASSERT_TRUE(op->isDone());
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->isDone());
    NextFrame();
    ASSERT_TRUE(inner->isDone());
    ASSERT_EQ(inner->allAssets().size(), 1u);
    EXPECT_EQ(inner->allAssets()[0]->name(), "home_panel");
}

// Failure is reported through the request itself: it still becomes done, with succeeded() false
// and a null result, so code waiting on it does not hang. One frame is enough for all three
// requests.
TEST_F(AssetBundleTest, FailedLoadsCompleteWithoutResult) {
    LogCapture log;
    auto missingFile = AssetBundle::LoadFromFileAsync((package / "nowhere").string());
    auto garbage = AssetBundle::LoadFromMemoryAsync("garbage");
    auto bundle = Open("assets/ui/home_panel.prefab");
    auto missingAsset = bundle->LoadAssetAsync("nothing_here");
    NextFrame();
    // The requests have different types, so the loop goes through base class pointers. The shared
    // pointers above keep them alive meanwhile.
    for (AsyncOperation* op : std::initializer_list<AsyncOperation*>{missingFile.get(), garbage.get(), missingAsset.get()}) {
        EXPECT_TRUE(op->isDone());
        EXPECT_FALSE(op->succeeded());
    }
    EXPECT_FALSE(missingFile->assetBundle());
    EXPECT_FALSE(garbage->assetBundle());
    EXPECT_FALSE(missingAsset->asset());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "nothing_here"));
}

// Unload(true) destroys the loaded assets and Unload(false) leaves them usable, but both close the
// bundle to further loads. The shared pointers keep the C++ objects in memory either way, so
// isDestroyed() can still be asked after the unload.
TEST_F(AssetBundleTest, UnloadWithObjectsDestroysAssetsButNotInstances) {
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "Unload(true)" : "Unload(false)");
        auto atlasBundle = Open("assets/art/game_atlas.spriteatlas");
        auto panelBundle = Open("assets/ui/home_panel.prefab");
        auto prefab = panelBundle->LoadAsset<Prefab>("home_panel");
        auto atlas = atlasBundle->LoadAsset<SpriteAtlasAsset>("game_atlas");
        ASSERT_TRUE(prefab && atlas);
        // A Ref tests false once its object is destroyed, even though the shared pointer prefab
        // still holds that object.
        Ref<Prefab> prefabRef(prefab);
        auto instance = prefab->Instantiate();
        // Requested before the unload and not yet polled, so it is still open when its bundle goes
        // away.
        auto pending = panelBundle->LoadAssetAsync("home_panel");

        panelBundle->Unload(all);
        atlasBundle->Unload(all);
        EXPECT_TRUE(panelBundle->isUnloaded());
        EXPECT_EQ(static_cast<bool>(prefabRef), !all);
        EXPECT_EQ(atlas->isDestroyed(), all);
        EXPECT_FALSE(instance->isDestroyed()) << "instances are scene objects, not bundle assets";
        EXPECT_EQ(World::Find("Home/Title"), instance->transform().Find("Title")->gameObject());
        // A destroyed prefab gives null instead of a new object; a prefab that outlived its bundle
        // still makes instances.
        EXPECT_EQ(static_cast<bool>(prefab->Instantiate()), !all);
        EXPECT_FALSE(panelBundle->LoadAsset("home_panel"));
        EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

        NextFrame();
        EXPECT_TRUE(pending->isDone()) << "a load pending on an unloaded bundle still answers";
        EXPECT_FALSE(pending->asset());
        // Instances survive both kinds of unload, so they are removed here. Otherwise the
        // "Home/Title" lookup in the second pass could find the object of the first.
        World::Reset();
    }
}

// The swap happens when the request completes, not when it is made: until NextFrame the old
// objects and the old scene name stay. Only objects marked with DontDestroyOnLoad live through it.
TEST_F(AssetBundleTest, SceneLoadReplacesSceneObjectsAndKeepsPersistentOnes) {
    auto kept = GameObject::Create("Keeper");
    World::DontDestroyOnLoad(kept.get());
    auto doomed = GameObject::Create("OldStuff");
    auto bundle = Open("assets/scenes/play.scene");
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"play"});

    auto op = AssetSystem::LoadSceneAsync("play");
    EXPECT_FALSE(doomed->isDestroyed());
    EXPECT_NE(World::Get().sceneName(), "play");
    NextFrame();
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->succeeded());
    EXPECT_EQ(World::Get().sceneName(), "play");
    EXPECT_TRUE(doomed->isDestroyed());
    EXPECT_FALSE(kept->isDestroyed());
    EXPECT_TRUE(World::Find("Board/Cell"));
    EXPECT_TRUE(World::Find("Hud"));

    // An unknown scene fails and leaves the scene alone.
    LogCapture log;
    auto bad = bundle->LoadSceneAsync("nowhere");
    NextFrame();
    EXPECT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->succeeded());
    EXPECT_EQ(World::Get().sceneName(), "play");
    EXPECT_TRUE(World::Find("Hud"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "nowhere"));
}

TEST_F(AssetBundleTest, KindsOfStoredAssets) {
    auto table = Open("assets/vxlsxassets/items.asset");
    ASSERT_TRUE(table);
    auto text = table->LoadAsset<TextAsset>("items");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "id,name\n1,ball\n");

    auto atlasBundle = Open("assets/art/game_atlas.spriteatlas");
    // The atlas bundle stores two assets, the sprite table and its texture, and the loaded atlas
    // points to the same texture object that a direct load returns.
    auto tex = atlasBundle->LoadAsset<Texture>("game_atlas_texture");
    ASSERT_TRUE(tex) << "textures load as renderer textures";
    auto atlas = atlasBundle->LoadAsset<SpriteAtlasAsset>("game_atlas");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->texture(), tex);
    const Rect& r = atlas->FindSprite("ball")->rect;
    // The packed pixels of the red ball sit at its rect.
    size_t at = (static_cast<size_t>(r.y) * tex->width() + static_cast<size_t>(r.x)) * 4;
    // Four bytes per pixel, row by row, so the byte at the index is red and the one after it
    // green: 255 and 0 for the ball.
    EXPECT_EQ(tex->pixels()[at], 255);
    EXPECT_EQ(tex->pixels()[at + 1], 0);
    auto sprite = atlas->GetSprite("ball");
    ASSERT_TRUE(TypeCast<Sprite>(sprite.get()));
    EXPECT_EQ(atlas->GetSprite("ball"), sprite) << "one sprite object per atlas sprite";
    EXPECT_FALSE(atlas->GetSprite("nothing"));

    auto clipBundle = Open("assets/audio/click.wav");
    ASSERT_TRUE(clipBundle);
    auto clip = clipBundle->LoadAsset<AudioClip>("click");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 0.5f, 0.01f);

    // A registered loader takes over its kind.
    AssetLoaders::Register(AssetKind::kText, [](const BundleEntry& e, AssetBundle&) {
        return std::make_shared<TextAsset>("parsed:" + e.bytes);
    });
    auto again = Open("assets/vxlsxassets/items.asset");
    auto parsedText = again->LoadAsset<TextAsset>("items");
    // The loader is registered per kind and not per bundle, so it is removed as soon as the load
    // is done and does not reach other tests.
    AssetLoaders::Unregister(AssetKind::kText);
    EXPECT_EQ(parsedText->text(), "parsed:id,name\n1,ball\n");
}

// Parse accepts a bundle only if its length fits exactly: one byte less and one byte more are both
// refused. Entries keep their order, and each keeps its own metadata.
TEST(AssetBundleFile, DamagedFilesAreRefused) {
    BundleWriter w("assets/x.txt");
    w.Add({"x", AssetKind::kText, nlohmann::json::object(), "hello"});
    // The length 3 is given because the data starts with a zero byte, which would otherwise end
    // the string at once.
    w.Add({"y", AssetKind::kRaw, {{"k", 1}}, std::string("\0\1\2", 3)});
    std::string good = w.Serialize();
    auto parsed = BundleReader::Parse(good);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->entries.size(), 2u);
    EXPECT_EQ(parsed->entries[1].bytes, std::string("\0\1\2", 3));
    EXPECT_EQ(parsed->entries[1].meta["k"], 1);

    // The magic starts at byte 0 and the version is read at byte 4, so each change spoils one
    // check only. Cut to 5 bytes, the file is refused as no bundle although its magic is intact;
    // cut to 20, it gets as far as the index.
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badVersion = good;
    badVersion[4] = 9;
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() - 1), "data is"},
        {good + "x", "data is"},
        {good.substr(0, 20), "index cut short"},
        {good.substr(0, 5), "not a bundle"},
        {badMagic, "not a bundle"},
        {badVersion, "version"},
    };
    for (const auto& [bytes, error] : cases) {
        std::string why;
        EXPECT_FALSE(BundleReader::Parse(bytes, &why));
        EXPECT_NE(why.find(error), std::string::npos) << why;
    }
}

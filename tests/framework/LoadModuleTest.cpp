/*
 * Follows bundles through the load module, from the request for a path to the callback, the use
 * count and the final release. The manifest has to be in the manifest pool first, since it
 * supplies the hashes and dependencies that the later loads are checked against. Requests return a
 * bundle at once and are answered in a later frame, so the tests run frames until their callbacks
 * have noted an answer. Some read the package from disk, while others use a local server that
 * counts hits and can be told to fail. The last test goes below the module and drives single
 * bundle requests against the download cache.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Prefab.h"
#include "framework/core/VLogSwitch.h"
#include "LoadTestSupport.h"
#include "support/TestServer.h"

using namespace load_test;
using engine::LogCapture;

namespace {

// Adds two helpers to the shared loading fixture: one moves the package to a server, the other
// records callbacks.
class LoadModuleTest : public LoadFixture {
protected:
    // Serves the package from the local content server and records it as the valid set.
    void ServeFromServer(testsupport::TestServer& server) {
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(server.ok());
        Build(server.root() / "android");
        entry->config().cdn_url = server.Url("");
        engine::PlayerPrefs::SetInt(EPlayerPrefsKey(EPlayerPrefs::Valid_full_asset_from_remote), 1);
        // The origin of the recorded set is remembered once read, so it must be forgotten for the
        // preference written above to count. This has to happen before the manifest is loaded.
        VAssetsCacheState::ForgetPreFullAssetsIsRemote();
    }

    // One callback as it was received. The asset stays null when the bundle ended invalid, so a
    // null asset with a frame number still means that the user was answered.
    struct Answer {
        int64_t frame = -1;
        std::shared_ptr<engine::Object> asset;
    };
    // A callback that notes when it ran and what it found.
    VBundle::BundleCallBack Note(std::vector<Answer>& answers) {
        // Holds the vector by reference, so it must live until the last callback has run. The
        // asset is read inside the callback, which shows what a user would find at that moment.
        return [&answers](const VBundlePtr& b) { answers.push_back({engine::Time::frameCount(), b->GetAsset()}); };
    }
};

TEST_F(LoadModuleTest, TheManifestComesFirstAndThenBundlesWithTheirDependencies) {
    AddText("note");
    AddTemplate("panel", {"note"});
    Build();

    std::vector<Answer> manifestAnswers;
    // The manifest is itself a bundle, named like its project folder, and can be requested before
    // the pool knows of any manifest.
    VBundlePtr manifestBundle = loadModule->LoadAsset(ShortPath("bundle_resources"), Note(manifestAnswers));
    ASSERT_TRUE(engine::TypeCast<VManifestBundle>(manifestBundle.get()));
    EXPECT_EQ(manifestBundle->MainAssetName(), MAINFEST_ASSET_NAME);
    EXPECT_EQ(manifestBundle->configPath(), "bundle_resources/bundle_resources");
    ASSERT_TRUE(RunUntil([&] { return !manifestAnswers.empty(); }));
    EXPECT_TRUE(engine::TypeCast<engine::BundleManifest>(manifestAnswers[0].asset.get()));

    // The request above went to the module directly; this one fills the pool, where Manifest()
    // looks.
    LoadManifest();
    ASSERT_TRUE(Manifest());
    std::vector<Answer> answers;
    const int64_t asked = engine::Time::frameCount();
    VBundlePtr panel = loadModule->LoadAsset(ShortPath("assets/panel.prefab"), Note(answers));
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    auto* assetBundle = engine::TypeCast<VAssetBundle>(panel.get());
    ASSERT_TRUE(assetBundle);
    ASSERT_EQ(assetBundle->dependList().size(), 1u);
    EXPECT_EQ(assetBundle->dependList()[0]->bundleName(), "assets/note.txt");
    EXPECT_EQ(panel->hash128(), Manifest()->GetAssetBundleHash("assets/panel.prefab"));

    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    // Strictly later than the request: the answer waits for a frame even if the files are on the
    // local disk.
    EXPECT_GT(answers[0].frame, asked);
    EXPECT_TRUE(engine::TypeCast<engine::Prefab>(answers[0].asset.get()));
    EXPECT_EQ(panel->progress(), 1.f);
    // Fetched bundles were kept in the download cache under their manifest version.
    EXPECT_TRUE(engine::BundleCache::IsCached("assets/panel.prefab", panel->hash128()));
    EXPECT_TRUE(engine::BundleCache::IsCached("assets/note.txt", assetBundle->dependList()[0]->hash128()));
}

// A cache that cannot take a copy (here its folder's name is taken by a file, as a full disk
// refuses every write) does not stop a whole, checked bundle from loading.
TEST_F(LoadModuleTest, ABundleTheCacheCannotKeepIsLoadedFromWhatWasFetched) {
    AddText("note");
    AddTemplate("panel", {"note"});
    Build();
    LoadManifest();
    ASSERT_TRUE(Manifest());
    // The cache folder has to be gone before a plain file can take its name. The manifest is
    // loaded before this, so only the panel and its note meet the blocked cache.
    engine::BundleCache::ClearCache();
    WriteText(engine::BundleCache::Root(), "not a folder");

    LogCapture log;
    std::vector<Answer> answers;
    VBundlePtr panel = loadModule->LoadAsset(ShortPath("assets/panel.prefab"), Note(answers));
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_TRUE(engine::TypeCast<engine::Prefab>(answers[0].asset.get()))
        << "the panel and its dependency load";
    EXPECT_FALSE(engine::BundleCache::IsCached("assets/panel.prefab", panel->hash128()));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "bundle assets/panel.prefab loaded without its cache copy"));
    EXPECT_FALSE(log.Contains("bundle laod fail")) << "no attempt failed";
    fs::remove(engine::BundleCache::Root());
}

TEST_F(LoadModuleTest, TwoUsersOfOnePathInOneFrameShareOneBundleAndOneDownload) {
    testsupport::TestServer server;
    AddText("shared");
    ServeFromServer(server);
    LoadManifest();

    std::vector<std::string> order;
    VBundlePtr first = loadModule->LoadAsset(ShortPath("assets/shared.txt"), [&](const VBundlePtr&) {
        order.push_back("first@" + std::to_string(engine::Time::frameCount()));
    });
    VBundlePtr second = loadModule->LoadAsset(ShortPath("assets/shared.txt"), [&](const VBundlePtr&) {
        order.push_back("second@" + std::to_string(engine::Time::frameCount()));
    });
    EXPECT_EQ(first, second);
    // Each LoadAsset call counts as one use, even when both get the same bundle.
    EXPECT_EQ(first->refCount(), 2);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    // Cuts the frame out of the first entry, so "first@7" gives "@7". Comparing both entries with
    // it proves the same frame and the order of the requests in one step.
    const std::string frame = order[0].substr(order[0].find('@'));
    EXPECT_EQ(order, (std::vector<std::string>{"first" + frame, "second" + frame}));
    EXPECT_EQ(server.Hits("/android/bundle_resources/assets/shared.txt"), 1);
}

TEST_F(LoadModuleTest, AnAssetAlreadyLoadedIsAnsweredAtTheNextUpdateWithoutLoadingAgain) {
    AddText("ready");
    Build();
    LoadManifest();
    std::vector<Answer> answers;
    VBundlePtr bundle = loadModule->LoadAsset(ShortPath("assets/ready.txt"), Note(answers));
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    // One more frame after the answer lets the bundle leave the loading list, which is expected to
    // be empty below.
    Frame();

    const int64_t asked = engine::Time::frameCount();
    EXPECT_EQ(loadModule->LoadAsset(ShortPath("assets/ready.txt"), Note(answers)), bundle);
    EXPECT_EQ(answers.size(), 1u);
    // A finished bundle is not put back on the loading list; just its callback is queued.
    EXPECT_TRUE(VLoadModule::loadingBundleList().empty());
    Frame();
    ASSERT_EQ(answers.size(), 2u);
    // Even with the asset at hand the callback waits for the next update, so callers can rely on
    // LoadAsset returning first.
    EXPECT_EQ(answers[1].frame, asked + 1);
    // The same object, not an equal copy.
    EXPECT_EQ(answers[1].asset, answers[0].asset);
    EXPECT_EQ(bundle->refCount(), 2);
}

TEST_F(LoadModuleTest, UseCountsDecideWhatGcFreesAndABundleStillLoadingIsKept) {
    AddText("common");
    AddTemplate("left", {"common"});
    AddTemplate("right", {"common"});
    AddText("slow");
    Build();
    LoadManifest();

    int answered = 0;
    auto count = [&](const VBundlePtr&) { ++answered; };
    VBundlePtr left = loadModule->LoadAsset(ShortPath("assets/left.prefab"), count);
    VBundlePtr right = loadModule->LoadAsset(ShortPath("assets/right.prefab"), count);
    ASSERT_TRUE(RunUntil([&] { return answered == 2; }));
    VBundlePtr common = engine::TypeCast<VAssetBundle>(left.get())->dependList().at(0);
    // Nobody asked for this bundle directly; both uses come from the two templates that depend on
    // it.
    EXPECT_EQ(common->refCount(), 2);

    loadModule->UnLoadBundle(ShortPath("assets/left.prefab"));
    EXPECT_EQ(left->refCount(), 0);
    EXPECT_EQ(common->refCount(), 1);
    // A surplus release must change nothing. If it reached the dependency again, that count would
    // fall from 1 to 0 and the next collection would free a bundle the right template still needs.
    loadModule->UnLoadBundle(ShortPath("assets/left.prefab"));
    EXPECT_EQ(left->refCount(), 0) << "nothing below zero";
    EXPECT_EQ(common->refCount(), 1);
    // Releasing only lowers counts; the bundles are destroyed here. The left one goes at 0, while
    // the shared one is kept at 1.
    loadModule->GC();
    EXPECT_TRUE(left->isDestroyed());
    EXPECT_FALSE(common->isDestroyed());
    EXPECT_FALSE(right->isDestroyed());

    loadModule->UnLoadBundle(ShortPath("assets/right.prefab"));
    EXPECT_EQ(common->refCount(), 0);
    loadModule->GC();
    EXPECT_TRUE(right->isDestroyed());
    EXPECT_TRUE(common->isDestroyed());

    // A bundle nobody uses any more is still not freed while it loads.
    VBundlePtr slow = loadModule->LoadAsset(ShortPath("assets/slow.txt"), count);
    // Released before any frame has run, so the count is 0 during the whole load.
    loadModule->UnLoadBundle(ShortPath("assets/slow.txt"));
    EXPECT_EQ(slow->refCount(), 0);
    Frame();
    ASSERT_LT(slow->progress(), 1.f);
    loadModule->GC();
    EXPECT_FALSE(slow->isDestroyed());
    {
        LogCapture log;
        // Destroying it directly is refused as well, with a log line, so the guard is not limited
        // to GC.
        slow->DoDestroy();
        EXPECT_TRUE(log.Contains("加载中的Bundle不允许中途释放……"));
        EXPECT_FALSE(slow->isDestroyed());
    }
    // The callback still arrives although its use was given back. Once loading is over, the count
    // of 0 is enough for the next collection to free the bundle.
    ASSERT_TRUE(RunUntil([&] { return answered == 3 && slow->progress() == 1; }));
    loadModule->GC();
    EXPECT_TRUE(slow->isDestroyed());
}

// Each way a download can go wrong ends the same: three attempts, then an invalid bundle whose
// users are still answered, without asset; nothing of it reaches the cache.
TEST_F(LoadModuleTest, ABundleThatAlwaysFailsIsTriedThreeTimesAndEndsInvalid) {
    // One kind of failure: the command sent to the server and the text expected in the log. An
    // empty text means that the cause is not checked.
    struct Case {
        const char* name;
        const char* control;
        const char* why;  // in the failure log
    };
    const Case cases[] = {
        {"status", "fail=500", "500"},
        {"short", "truncate=short", "digest mismatch"},
        {"cut", "truncate=half", ""},
    };
    testsupport::TestServer server;
    // Each case has a file of its own, because the server's fault is set per path; the good bundle
    // is left untouched.
    for (const Case& c : cases) AddText(std::string("bad_") + c.name, std::string(4000, 'x'));
    AddText("good");
    ServeFromServer(server);
    LoadManifest();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundleName = std::string("assets/bad_") + c.name + ".txt";
        const std::string path = "/android/bundle_resources/" + bundleName;
        // The fault has to be in place before the request, or the first attempt would succeed.
        ASSERT_TRUE(server.Control(std::string(c.control) + "&path=" + path));
        LogCapture log;
        std::vector<Answer> answers;
        VBundlePtr bundle = loadModule->LoadAsset(ShortPath(bundleName), Note(answers));
        ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(server.Hits(path), 3);
        EXPECT_TRUE(bundle->inValidBundle());
        EXPECT_EQ(bundle->faiCount(), 3);
        EXPECT_EQ(answers[0].asset, nullptr);
        // Progress is read one frame after the answer.
        Frame();
        EXPECT_EQ(bundle->progress(), 1.f);
        // One line for each attempt, so the log agrees with the three hits on the server.
        EXPECT_EQ(CountLines(log, "bundle laod fail,path=bundle_resources/" + bundleName + ",error="), 3);
        if (*c.why) {
            EXPECT_TRUE(log.Contains(c.why));
        }
        EXPECT_FALSE(engine::BundleCache::IsCached(bundleName, bundle->hash128()));

        // Once invalid it never downloads again; later users are answered all the same.
        loadModule->LoadAsset(ShortPath(bundleName), Note(answers));
        // Several frames, so that a new attempt would have time to show up in the hit count.
        Frames(4);
        EXPECT_EQ(answers.size(), 2u);
        EXPECT_EQ(server.Hits(path), 3);
    }
    std::vector<Answer> answers;
    // The same module and server still deliver after three bundles ended invalid.
    loadModule->LoadAsset(ShortPath("assets/good.txt"), Note(answers));
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_NE(answers[0].asset, nullptr);
}

TEST_F(LoadModuleTest, TheLoadingListAndProgressFollowTheBundles) {
    AddText("one");
    AddText("two");
    Build();
    LoadManifest();
    int entered = 0, exited = 0;
    loadModule->onEnterLoading.Add([&] { ++entered; });
    loadModule->onExitLoading.Add([&] { ++exited; });
    int answered = 0;
    loadModule->LoadAsset(ShortPath("assets/one.txt"), [&](const VBundlePtr&) { ++answered; });
    loadModule->LoadAsset(ShortPath("assets/two.txt"), [&](const VBundlePtr&) { ++answered; });
    // The requests enter the list inside the call, before any frame runs.
    EXPECT_EQ(VLoadModule::loadingBundleList().size(), 2u);
    Frame();
    // Two bundles that load together make one loading period, so the event comes once and not per
    // bundle. The exit event is counted the same way below.
    EXPECT_EQ(entered, 1);
    EXPECT_LT(loadModule->progress(), 1.f);
    ASSERT_TRUE(RunUntil([&] { return VLoadModule::loadingBundleList().empty(); }));
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(loadModule->progress(), 1.f);
    EXPECT_EQ(exited, 1);
}

TEST_F(LoadModuleTest, PoolsReachBundlesThroughTheModuleWhileItLives) {
    AddText("pooled");
    Build();
    LoadManifest();
    std::string gotPath;
    std::shared_ptr<engine::Object> gotAsset;
    VPoolBundleSource::Current().LoadAsset(ShortPath("assets/pooled.txt"),
                                           [&](const std::string& path, const std::shared_ptr<engine::Object>& a) {
                                               gotPath = path;
                                               gotAsset = a;
                                           });
    ASSERT_TRUE(RunUntil([&] { return gotAsset != nullptr; }));
    EXPECT_EQ(gotPath, ShortPath("assets/pooled.txt"));
    // The pool source stays callable after the module is gone: it logs the lack of a module. The
    // fixture's TearDown checks for a module that is already destroyed, so doing it here is
    // allowed.
    loadModule->DoDestroy();
    LogCapture log;
    VPoolBundleSource::Current().LoadAsset(ShortPath("assets/pooled.txt"), [](auto&&...) {});
    EXPECT_TRUE(log.Contains("没有加载模块"));
}

}  // namespace

namespace {

// A cached copy is checked against the manifest's digest when it is opened, not only for its
// structure: a copy that changed on disk but still parses is dropped and fetched again.
TEST_F(LoadModuleTest, AChangedCachedBundleIsFetchedAgain) {
    AddText("note", "right");
    const fs::path packaged = Build();
    LoadManifest();
    ASSERT_TRUE(Manifest());
    const std::string name = "assets/note.txt";
    // Hash and digest are copied out here, so they stay usable when all loaded bundles are
    // unloaded further down.
    const engine::Hash128 hash = Manifest()->GetAssetBundleHash(name);
    const std::string digest = Manifest()->GetAssetBundleDigest(name);
    const std::string url = (packaged / "bundle_resources" / name).string();
    // Runs a request to its end and gives the note's text. "(none)" stands for a missing bundle or
    // asset, so a failed request cannot be mistaken for a wrong text.
    auto textOf = [&](VBundleRequest& request) {
        request.Send();
        EXPECT_TRUE(RunUntil([&] { return request.isDone(); }));
        auto bundle = request.TakeBundle();
        auto text = bundle ? bundle->LoadAsset<engine::TextAsset>("note") : nullptr;
        return text ? text->text() : std::string("(none)");
    };
    VBundleRequest first(url, hash, digest);
    ASSERT_EQ(textOf(first), "right");
    ASSERT_TRUE(engine::BundleCache::IsCached(name, hash));

    // The cached copy rots into another whole bundle of the same name.
    engine::BundleWriter writer(name);
    writer.Add({"note", engine::AssetKind::kText, nlohmann::json::object(), "rotted"});
    fs::path cached;
    // A cached file lies in a folder named after its hash, which is how the copy is found without
    // knowing its full path.
    for (const auto& e : fs::recursive_directory_iterator(engine::BundleCache::Root()))
        if (e.is_regular_file() && e.path().parent_path().filename() == hash.ToString()) cached = e.path();
    ASSERT_FALSE(cached.empty());
    WriteText(cached, writer.Serialize());
    // Bundles from the first request must not linger in memory while the changed file is tested.
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);

    LogCapture log;
    VBundleRequest second(url, hash, digest);
    EXPECT_EQ(textOf(second), "right");
    // The right text alone would not prove a new fetch, so the source is checked too, along with
    // the warning that names the dropped copy.
    EXPECT_FALSE(second.fromCache());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cached bundle " + name));
    VBundleRequest third(url, hash, digest);
    EXPECT_EQ(textOf(third), "right");
    EXPECT_TRUE(third.fromCache()) << "the fetched copy is cached again";
}

}  // namespace

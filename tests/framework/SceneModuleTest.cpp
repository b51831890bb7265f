// The scene layer driven over real frames: an entry object with the framework modules (the UI
// module left out, so no panel templates are needed), a package built from a temporary tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/PackageBuilder.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VLoadingState.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VScene.h"
#include "framework/ui_data/VSceneLoadModule.h"
#include "framework/ui_data/VSceneModule.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::World;

namespace {

// Creates missing parent folders first, since a file stream does not. The temporary stream is
// closed at the end of the statement, so the file is complete when the function returns.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Counts starts and updates so that tests can tell when a scene was entered and whether it is
// driven each frame. The update still runs the base version, while the start only counts.
struct TestScene : VScene {
    ENGINE_TYPE(TestScene, VScene)
public:
    using VScene::VScene;
    int starts = 0;
    int updates = 0;
    void DoStart() override { ++starts; }
    void DoUpdate() override {
        ++updates;
        VScene::DoUpdate();
    }
};

struct TestSceneLoader : VSceneLoader {
    ENGINE_TYPE(TestSceneLoader, VSceneLoader)
public:
    explicit TestSceneLoader(std::string path) : VSceneLoader(std::move(path)) {}
    int others = 0;
    // Counts the calls and then hands over to the base, so the loading stage goes on as it would
    // without the counter.
    void LoadOther() override {
        ++others;
        VSceneLoader::LoadOther();
    }
};

// The framework's entry object without the UI module.
struct SceneEntry : VEntry {
    ENGINE_TYPE(SceneEntry, VEntry)
public:
    int launchCompletes = 0;

protected:
    // The base list is not called, so what is added here is what this entry sets up.
    void AddAllModules() override {
        AddModule(std::make_shared<VArchiveModule>());
        AddModule(std::make_shared<VLoadModule>());
        AddModule(std::make_shared<VCallBackModule>());
        AddModule(std::make_shared<VPoolModule>());
        AddModule(std::make_shared<VAudioModule>());
        AddModule(std::make_shared<VSceneLoadModule>());
        AddModule(std::make_shared<VSceneModule>());
    }
    void LaunchComplete() override { ++launchCompletes; }
};

// Builds a scene with one root object: "FirstThing" gives {"kind": "scene", "roots": [{"name":
// "FirstThing"}]}. The name is not escaped, so it must not contain quotes or backslashes.
std::string Scene(const std::string& thing) {
    return R"({"kind": "scene", "roots": [{"name": ")" + thing + R"("}]})";
}

class SceneModuleTest : public ::testing::Test {
protected:
    // The built package serves the source file scenes/first.json under this path, with another
    // prefix and the extension "scene".
    static constexpr const char* kFirst = "bundle_resources/assets/scenes/first.scene";
    static constexpr const char* kSecond = "bundle_resources/assets/scenes/second.scene";

    void SetUp() override {
        // The process id and the test's name keep runs that happen side by side out of each
        // other's folders.
        root = fs::temp_directory_path() / ("bounce_scene_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // World, time, assets and preferences are process-wide, so they are reset and pointed at
        // the temporary tree before the entry object exists. Otherwise the launch would see
        // another test's state.
        World::Reset();
        engine::Time::Reset();
        engine::AssetSystem::Reset();
        engine::Application::setPersistentDataPath((root / "data").string());
        engine::Application::setPackagePath((root / "package").string());
        // The preferences are opened inside the tree first, so the wipe on the next line affects
        // that file alone.
        engine::PlayerPrefs::Open(root / "data" / "prefs.json");
        engine::PlayerPrefs::DeleteAll();
        VAssetsCacheState::ForgetPreFullAssetsIsRemote();

        const fs::path source = root / "src" / "assets";
        WriteText(source / "scenes" / "first.json", Scene("FirstThing"));
        WriteText(source / "scenes" / "second.json", Scene("SecondThing"));
        std::vector<std::string> errors;
        // The scene files have to be on disk before the build reads them, and the package has to
        // be there before the entry runs its first frame.
        ASSERT_TRUE(engine::PackageBuilder::Build(source, root / "package" / "android", errors));
        WriteText(root / "package" / "config.ini", "UPDATE_MODE=off");

        entry = engine::GameObject::Create("entry")->AddComponent<SceneEntry>();
        // Switched off before any frame runs, so that the launch does not go through the video.
        entry->_playLaunchVideo = false;
        // Runs frames until the launch has completed once. If it never does, the fatal assertion
        // here keeps the test body from running on a half-started framework.
        ASSERT_TRUE(RunUntil([&] { return entry->launchCompletes == 1; }));
    }
    void TearDown() override {
        // The entry goes first, while the services its modules use are still up. It can be missing
        // if set-up stopped early, hence the check.
        if (VEntry::instance()) VEntry::instance()->VDestroy();
        engine::WebRequests::AbortAll();
        engine::AssetSystem::Reset();
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        World::Reset();
        // Preferences and paths are moved off the temporary tree before the tree is deleted at the
        // end.
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPersistentDataPath("");
        engine::Application::setPackagePath(".");
        fs::remove_all(root);
    }

    // A fixed step of a sixtieth of a second keeps timing the same however fast the test machine
    // is.
    void Frame() { loop.RunFrame(1.f / 60.f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more after the last. The default of 600 frames is ten seconds of game time.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    struct Load {
        std::shared_ptr<TestSceneLoader> loader;
        std::shared_ptr<TestScene> scene;
        // Kept as a list and not as a single flag, so that a callback arriving twice would show.
        std::vector<bool> results;
    };
    // Starts a scene change as the game does after launch.
    std::shared_ptr<Load> Enter(const std::string& path) {
        auto load = std::make_shared<Load>();
        load->loader = std::make_shared<TestSceneLoader>(path);
        load->scene = std::make_shared<TestScene>(load->loader);
        // The callback owns a share of the record, so it stays valid even if the answer comes
        // after the test has let go of it.
        V::Launch2Scene(load->loader, load->scene, [load](bool ok) { load->results.push_back(ok); });
        return load;
    }
    // Ends on an answer of either kind, success or failure, so callers still have to look at the
    // results.
    bool Finish(const std::shared_ptr<Load>& load) {
        return RunUntil([&] { return !load->results.empty(); });
    }
    // The registered bundle of a path, without keeping a use of it.
    VBundlePtr BundleOf(const std::string& path) {
        // Taking a use and giving it back at once leaves the count as it was, for a path that is
        // already registered. The pointer returned keeps the bundle readable even after it has
        // been destroyed.
        VBundlePtr b = V::LoadModule()->LoadBundle(path, nullptr);
        V::LoadModule()->UnLoadBundle(path);
        return b;
    }

    fs::path root;
    SceneEntry* entry = nullptr;
    engine::Loop loop;
};

TEST_F(SceneModuleTest, TheLaunchLoaderEndsWithTheArchiveReadBackAndNoScene) {
    auto loaders = V::SceneLoaderModule();
    ASSERT_TRUE(loaders);
    EXPECT_EQ(loaders->currentLoader(), nullptr) << "a finished loader is no longer current";
    EXPECT_FLOAT_EQ(loaders->launchLoader()->progress(), 1);
    EXPECT_TRUE(V::ArchiveModule()->readAll());
    EXPECT_EQ(V::SceneMudule()->currentScene(), nullptr);
}

TEST_F(SceneModuleTest, ASceneChangeLeavesNoSceneCurrentUntilTheNewOneIsEntered) {
    auto first = Enter(kFirst);
    Frame();  // the loading state's first update starts the loader
    EXPECT_EQ(V::SceneLoaderModule()->currentLoader(), first->loader);
    std::vector<float> shown;
    // The frame limit ends the loop if the scene is never started, and the checks after it then
    // fail instead of the test hanging. Inside, no scene may be current and no result reported
    // yet.
    while (first->scene->starts == 0 && shown.size() < 600) {
        EXPECT_EQ(V::SceneMudule()->currentScene(), nullptr);
        EXPECT_TRUE(first->results.empty());
        Frame();
        shown.push_back(first->loader->progress());
    }
    EXPECT_FLOAT_EQ(shown.back(), 1);
    // The start of the scene and the result callback are waited for separately, so the test does
    // not rely on both falling in the same frame.
    ASSERT_TRUE(Finish(first));
    ASSERT_EQ(first->results, std::vector<bool>{true});
    EXPECT_EQ(V::SceneMudule()->currentScene(), first->scene);
    EXPECT_EQ(first->scene->starts, 1);
    EXPECT_EQ(first->loader->others, 1);
    EXPECT_EQ(World::Get().sceneName(), "first");
    EXPECT_TRUE(World::Find("FirstThing"));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar never falls";

    // Entering may already have brought some updates, so the three frames are measured from the
    // present count.
    const int updates = first->scene->updates;
    Frames(3);
    EXPECT_EQ(first->scene->updates, updates + 3) << "the entered scene is driven every frame";
}

TEST_F(SceneModuleTest, TheLeftSceneGivesBackItsBundleWhichTheTransitStageFrees) {
    auto first = Enter(kFirst);
    ASSERT_TRUE(Finish(first));
    VBundlePtr firstBundle = BundleOf(kFirst);
    EXPECT_EQ(firstBundle->refCount(), 1) << "the scene's one use";

    auto second = Enter(kSecond);
    // One frame is enough to leave the old scene, long before the new one is in. Its bundle use is
    // returned at that point, but the bundle itself is freed later in the change.
    Frame();
    EXPECT_TRUE(first->scene->isDestroyed());
    EXPECT_EQ(first->scene->sceneLoader(), nullptr);
    EXPECT_EQ(firstBundle->refCount(), 0);
    ASSERT_TRUE(Finish(second));
    EXPECT_EQ(second->results, std::vector<bool>{true});
    EXPECT_TRUE(firstBundle->isDestroyed()) << "freed once nobody used it";
    EXPECT_FALSE(World::Find("FirstThing"));
    EXPECT_TRUE(World::Find("SecondThing"));
    // The scene has let go of its loader, yet the loader itself is not destroyed, unlike one that
    // is replaced while it is still running.
    EXPECT_FALSE(first->loader->isDestroyed()) << "a finished loader stays with its maker";
}

TEST_F(SceneModuleTest, EnteringLoadersAndScenesDirectly) {
    auto module = V::SceneLoaderModule();
    auto scenes = V::SceneMudule();
    EXPECT_FALSE(module->EnterLoading(nullptr));

    auto first = Enter(kFirst);
    ASSERT_TRUE(Finish(first));
    scenes->EnterScene(nullptr);
    EXPECT_EQ(scenes->currentScene(), first->scene) << "null changes nothing";

    // The running loader entered again: true, nothing changes.
    auto running = std::make_shared<TestSceneLoader>(kSecond);
    // Called directly on the module, this leaves the current scene within the call, without
    // waiting for a frame.
    ASSERT_TRUE(module->EnterLoading(running));
    EXPECT_TRUE(first->scene->isDestroyed());
    Frame();
    // Progress is noted after a frame of work, so a restart by the second call would show up as a
    // change.
    const float progress = running->progress();
    EXPECT_TRUE(module->EnterLoading(running));
    EXPECT_EQ(module->currentLoader(), running);
    EXPECT_FLOAT_EQ(running->progress(), progress);

    // Another loader while it runs: the running one is destroyed.
    auto next = std::make_shared<TestSceneLoader>(kFirst);
    ASSERT_TRUE(module->EnterLoading(next));
    EXPECT_TRUE(running->isDestroyed());
    EXPECT_EQ(module->currentLoader(), next);

    // A loader that is not waiting is refused, after the scene was left all the same.
    ASSERT_TRUE(RunUntil([&] { return module->currentLoader() == nullptr; }));
    // The finished loader can still serve a scene entered by hand, which gives the refused load
    // below a current scene to leave.
    auto scene = std::make_shared<TestScene>(next);
    scenes->EnterScene(scene);
    auto busy = std::make_shared<TestSceneLoader>(kSecond);
    // Entering the loader on its own takes it out of its waiting state, which is why the module
    // turns it down on the next line.
    ASSERT_TRUE(busy->Enter());
    EXPECT_FALSE(module->EnterLoading(busy));
    EXPECT_TRUE(scene->isDestroyed());
    EXPECT_EQ(scenes->currentScene(), nullptr);
    // The scene made with this loader was destroyed, but the loader, already finished, is left
    // alone.
    EXPECT_FALSE(next->isDestroyed());
}

TEST_F(SceneModuleTest, ASceneBundleThatFailsIsNotEntered) {
    LogCapture log;
    // The package holds no such scene. The loader still runs to its end and answers false, so the
    // caller is not left waiting.
    auto missing = Enter("bundle_resources/assets/scenes/missing.scene");
    ASSERT_TRUE(Finish(missing));
    EXPECT_EQ(missing->results, std::vector<bool>{false});
    EXPECT_TRUE(missing->loader->sceneLoadFailed());
    EXPECT_EQ(missing->scene->starts, 0);
    EXPECT_EQ(V::SceneMudule()->currentScene(), nullptr);
    // The transit scene is entered before the target is loaded, so a failed load leaves the world
    // there and not in the scene that was left.
    EXPECT_EQ(World::Get().sceneName(), "Empty") << "the transit scene stays";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "场景资源加载失败"));

    // The next scene change works as ever.
    auto first = Enter(kFirst);
    // A failed change must not block the loader module: the same steps with a valid path go
    // through and make their scene current.
    ASSERT_TRUE(Finish(first));
    EXPECT_EQ(first->results, std::vector<bool>{true});
    EXPECT_EQ(V::SceneMudule()->currentScene(), first->scene);
}

}  // namespace

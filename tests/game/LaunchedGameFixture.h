#pragma once
// The whole game started in process on the built package: the first scene's launch manager
// makes the game's entry object, which runs the launch and enters the play scene. No window:
// frames run through the engine's loop without rendering.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/core/TypeInfo.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Loop.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VLaunchManager.h"
#include "framework/ui_data/VSceneComponents.h"
#include "framework/ui_data/VSceneModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MEntry.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/play/GameScene.h"
#include "tests/game/ArchiveFixture.h"

namespace gametest {

class LaunchedGameTest : public DataDirTest {
  protected:
    static constexpr float kFrameSeconds = 1.f / 60.f;
    // The local time the wall clock starts at (the data-folder fixture's).
    static constexpr const char* kStart = "2024-05-01 10:00:00";

    void SetUp() override {
        DataDirTest::SetUp();
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(std::string(BOUNCE_BINARY_DIR) + "/package");
        engine::Input::Reset();
        // Launches in tests skip the splash waits, as a test run of the app does.
        MFirstLoadingPanel::setSplashTime(0);
        static const bool registered = [] {
            framework::RegisterFirstSceneComponents();
            MEntry::RegisterComponent();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        Stop();
        MFirstLoadingPanel::setSplashTime(MFirstLoadingPanel::SPLASH_TIME);
        engine::Input::Reset();
        engine::Application::setPackagePath(savedPackage_);
        DataDirTest::TearDown();
    }

    // Forgets the save and preferences of an earlier run, for the next case of a table.
    void ClearDataFolder() {
        for (const auto& item : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(item);
        engine::PlayerPrefs::Open(dir_ / "prefs.json");
        engine::PlayerPrefs::DeleteAll();
        engine::Time::Reset();
        engine::WallClock::SetStart(At(kStart));
    }
    // A save written before the game starts, as an earlier run of the game left it.
    std::shared_ptr<MArchiveModule> SaveBeforeStart() { return std::make_shared<MArchiveModule>(); }

    // Loads the first scene and runs frames until the play scene is in.
    void Launch() {
        engine::AssetSystem::Reset();
        framework::VAssetsCacheState::ForgetPreFullAssetsIsRemote();
        const std::string root = engine::Application::packagePath() + "/android/bundle_resources/";
        const std::string scene = "assets/scenes/launch.scene";
        std::string error;
        auto manifestBundle = engine::AssetBundle::LoadFromFile(root + engine::kManifestBundleName, &error);
        ASSERT_TRUE(manifestBundle) << error;
        auto manifest = manifestBundle->LoadAsset<engine::BundleManifest>(engine::kManifestAssetName);
        ASSERT_TRUE(manifest);
        std::vector<std::string> names = manifest->GetAllDependencies(scene);
        names.push_back(scene);
        std::shared_ptr<engine::AssetBundle> bundle;
        for (const auto& name : names) {
            bundle = engine::AssetBundle::LoadFromFile(root + name, &error);
            ASSERT_TRUE(bundle) << name << ": " << error;
            firstSceneBundles_.push_back(bundle);
        }
        auto asset = bundle->LoadAsset<engine::SceneAsset>(engine::AssetBundle::MainAssetName(scene));
        ASSERT_TRUE(asset);
        asset->InstantiateRoots();
        for (int i = 0; i < 1200 && !(entry() && entry()->IsLoadCompleted()); ++i) Frame();
        ASSERT_TRUE(entry() && entry()->IsLoadCompleted()) << "the play scene was never entered";
    }
    // Ends the run as quitting the game does; the data folder stays.
    void Stop() {
        if (framework::VEntry::instance()) framework::VEntry::instance()->VDestroy();
        engine::WebRequests::AbortAll();
        engine::World::Reset();
        framework::VLaunchManager::ResetWaiting();
        engine::AssetSystem::Reset();
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        firstSceneBundles_.clear();
    }

    void Frame(float seconds = kFrameSeconds) { loop_.RunFrame(seconds); }
    void Frames(int n, float seconds = kFrameSeconds) {
        for (int i = 0; i < n; ++i) Frame(seconds);
    }

    MEntry* entry() const { return engine::TypeCast<MEntry>(framework::VEntry::instance()); }
    std::shared_ptr<MArchiveModule> archive() const { return framework::V::ArchiveModule<MArchiveModule>(); }
    std::shared_ptr<GamingScene> playScene() const {
        auto scenes = framework::V::SceneMudule();
        return scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
    }

    engine::Loop loop_;
    // The first scene's bundles stay open for the whole run, as the game keeps them.
    std::vector<std::shared_ptr<engine::AssetBundle>> firstSceneBundles_;
    std::string savedPackage_;
};

}  // namespace gametest

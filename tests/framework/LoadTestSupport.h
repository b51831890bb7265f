#pragma once
// Shared set-up of the loading tests: a package built from a temporary source tree, a data
// folder with its preference store and download cache, an entry object for the configuration,
// the load module with the manifest pool, and a frame driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/PackageBuilder.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VBatchLoader.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VMainfestPool.h"
#include "framework/core/VPoolBundleSource.h"

namespace load_test {

namespace fs = std::filesystem;
using namespace framework;

inline void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline int CountLines(const engine::LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// Runs the loaders it is given once per frame, as the scene-loading module does.
class TestLoaderHost : public VModule {
    ENGINE_TYPE(TestLoaderHost, VModule)
public:
    bool refuse = false;
    std::vector<VLogicPtr> enteredScenes;
    VMultBatchLoaderPtr current;

    bool EnterLoading(const VMultBatchLoaderPtr& loader) {
        if (refuse || !loader) return false;
        if (loader == current && loader->progress() != 1) return true;
        if (!loader->Enter()) return false;
        current = loader;
        return true;
    }
    void DoUpdate() override {
        if (!current) return;
        current->DoUpdate();
        if (current->progress() == 1) current = nullptr;
    }
    void Install(std::function<bool(const VMultBatchLoaderPtr&)> isSceneLoader = nullptr) {
        VLoadingHost host;
        host.EnterLoading = [this](const VMultBatchLoaderPtr& l) { return EnterLoading(l); };
        host.currentLoader = [this] { return current; };
        host.IsSceneLoader = std::move(isSceneLoader);
        host.EnterScene = [this](const VLogicPtr& s) { enteredScenes.push_back(s); };
        VLoadingHost::Install(std::move(host));
    }
};

class LoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("bounce_load_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        source = root / "src" / "assets";
        fs::create_directories(source);
        engine::World::Reset();
        engine::Time::Reset();
        engine::AssetSystem::Reset();
        engine::Application::setPersistentDataPath((root / "data").string());
        engine::Application::setPackagePath((root / "package").string());
        engine::PlayerPrefs::Open(root / "data" / "prefs.json");
        engine::PlayerPrefs::DeleteAll();
        ResetRemoteMarker();

        entry = engine::GameObject::Create("entry")->AddComponent<VEntry>();
        callBacks = std::make_shared<VCallBackModule>();
        VCallBackModule::SetCurrent(callBacks);
        loadModule = std::make_shared<VLoadModule>();
        loadModule->Initialize();
        manifestPool = std::make_shared<VMainfestPool>();
        host = std::make_shared<TestLoaderHost>();
        host->Install();
    }
    void TearDown() override {
        VLoadingHost::Install({});
        if (manifestPool && !manifestPool->isDestroyed()) manifestPool->DoDestroy();
        // Whatever is still loading is let go of with the registry.
        if (!loadModule->isDestroyed()) loadModule->DoDestroy();
        callBacks->DoDestroy();
        engine::WebRequests::AbortAll();
        engine::AssetSystem::Reset();
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        engine::World::Reset();
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPersistentDataPath("");
        engine::Application::setPackagePath(".");
        ResetRemoteMarker();
        fs::remove_all(root);
    }

    // The recorded set's origin is read once per run; every test is a new run.
    static void ResetRemoteMarker() {
        engine::PlayerPrefs::DeleteKey(EPlayerPrefsKey(EPlayerPrefs::Valid_full_asset_from_remote));
        VAssetsCacheState::ForgetPreFullAssetsIsRemote();
    }

    // A text bundle "assets/<name>.txt".
    void AddText(const std::string& name, const std::string& text = "text") {
        WriteText(source / (name + ".txt"), text);
    }
    // A template "assets/<name>.prefab" that refers to the main assets named in `refs`.
    void AddTemplate(const std::string& name, const std::vector<std::string>& refs) {
        nlohmann::json comps = nlohmann::json::array();
        for (const auto& r : refs) comps.push_back({{"type", "Ref"}, {"target", {{"asset", r}}}});
        nlohmann::json j = {{"kind", "template"}, {"root", {{"name", name}, {"components", comps}}}};
        WriteText(source / (name + ".json"), j.dump());
    }
    // Builds the package into <package>/android/, the packaged asset root, and returns the
    // folder holding "bundle_resources/".
    fs::path Build(const fs::path& into = {}) {
        const fs::path dir = into.empty() ? root / "package" / "android" : into;
        std::vector<std::string> errors;
        bool ok = engine::PackageBuilder::Build(source, dir, errors);
        std::string all;
        for (auto& e : errors) all += e + "\n";
        EXPECT_TRUE(ok) << all;
        return dir;
    }
    static std::string ShortPath(const std::string& bundleName) { return "bundle_resources/" + bundleName; }

    // One frame as the loop runs it: clocks, web requests, asset loads, then the drivers.
    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        engine::WebRequests::Poll();
        engine::AssetSystem::Poll();
        if (beforeUpdate) beforeUpdate();
        for (const auto& logic : drivers) logic->DoUpdate();
        loadModule->DoUpdate();
        callBacks->DoUpdate();
        manifestPool->DoUpdate();
        host->DoUpdate();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Runs frames until `done` holds, within a wall-clock bound (network tests).
    bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    // Loads the package's manifest into the manifest pool.
    void LoadManifest() {
        manifestPool->GetAllManifest();
        ASSERT_TRUE(RunUntil([&] {
            return manifestPool->project2ManifestDict().count(EProject::Resources) > 0;
        }));
    }
    std::shared_ptr<engine::BundleManifest> Manifest() const {
        auto it = manifestPool->project2ManifestDict().find(EProject::Resources);
        return it == manifestPool->project2ManifestDict().end() ? nullptr : it->second;
    }

    fs::path root, source;
    VEntry* entry = nullptr;
    std::shared_ptr<VCallBackModule> callBacks;
    std::shared_ptr<VLoadModule> loadModule;
    std::shared_ptr<VMainfestPool> manifestPool;
    std::shared_ptr<TestLoaderHost> host;
    std::vector<VLogicPtr> drivers;
    std::function<void()> beforeUpdate;
};

}  // namespace load_test

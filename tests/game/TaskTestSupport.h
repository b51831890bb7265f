#pragma once
// Shared set-up of the game-data tests: an entry object with the callback, pool and game archive
// modules and the game's data, task and time modules, a fresh data folder (save file and
// preferences), tables answered from CSV text, a settable wall clock and a frame driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/PoolTestSource.h"
#include "framework/core/V.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VEntry.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MTaskModule.h"
#include "game/data/MTimeModule.h"

namespace gametest {

using namespace framework;

class DataEntry : public VEntry {
    ENGINE_TYPE(DataEntry, VEntry)
  public:
    void Start() override {
        config().show_log = true;
        Initialize();
    }

  protected:
    void AddAllModules() override {
        AddModule(std::make_shared<VCallBackModule>());
        AddModule(std::make_shared<VPoolModule>());
        AddModule(std::make_shared<MArchiveModule>());
        AddModule(std::make_shared<MDataAssetModule>());
        AddModule(std::make_shared<MTaskModule>());
        AddModule(std::make_shared<MTimeModule>());
        if (addMoreModules)
            for (auto& module : addMoreModules()) AddModule(module);
    }

  public:
    // Modules that a test needs beyond the data layer's, added after them.
    static inline std::function<std::vector<std::shared_ptr<VModule>>()> addMoreModules;
};

// Local time from "YYYY-MM-DD HH:MM:SS".
inline engine::WallClock::TimePoint LocalTime(const std::string& text) {
    engine::WallClock::TimePoint t;
    EXPECT_TRUE(engine::WallClock::ParseLocal(text, t)) << text;
    return t;
}

class DataFixture : public ::testing::Test {
  protected:
    FakeSourceScope scope;
    std::filesystem::path dataDir;
    DataEntry* entry = nullptr;

    void SetUp() override {
        static std::atomic<int> counter{0};
        dataDir = std::filesystem::temp_directory_path() /
                  ("game_data_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::Application::setPersistentDataPath(dataDir.string());
        engine::Application::setInternetReachability(engine::NetworkReachability::NotReachable);
        engine::PlayerPrefs::Open(dataDir / "prefs.json");
        engine::Time::Reset();
        engine::WallClock::SetStart(LocalTime("2024-05-01 10:00:00"));
        StartEntry();
    }
    void TearDown() override {
        StopEntry();
        VTools::SetLanguageTextSource({});
        engine::PlayerPrefs::Open("");
        engine::WallClock::UseSystemClock();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    void StartEntry() {
        auto root = engine::GameObject::Create("entry");
        entry = root->AddComponent<DataEntry>();
        Frame();
    }
    // Tears the entry down as a restart does; the save file and preferences stay.
    void StopEntry() {
        if (entry && VEntry::instance() == entry) {
            entry->VDestroy();
            engine::World::DestroyImmediate(entry->gameObject());
        }
        entry = nullptr;
    }

    // Files a table as the launch loader's table stage does.
    void LoadTable(const std::string& typeName, const std::string& csv) {
        auto pool = VPoolModule::Find<VSheetDataPool>();
        ASSERT_TRUE(pool);
        std::string lower = typeName;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string path = "bundle_resources/assets/tables/" + lower + ".csv";
        pool->GetAsset(path, nullptr);
        ASSERT_TRUE(scope.source->Deliver(path, std::make_shared<engine::TextAsset>(csv)));
    }

    void Frame(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().FlushDestroyed();
    }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    std::shared_ptr<MArchiveModule> archive() const { return V::ArchiveModule<MArchiveModule>(); }
};

}  // namespace gametest

/*
 * Gives each archive test its own data folder, preference store and fixed clock, and puts the
 * process-wide settings back afterwards. SetUp must run before an archive is made, because save
 * and preference paths are global and the archive finds its file through them. Tests write through
 * the archive, then check the result through Save or Backup, which go around its caches. A derived
 * fixture that overrides SetUp has to call the base version first.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "game/data/MArchiveModule.h"

namespace gametest {

namespace fs = std::filesystem;

// Byte-exact text lets a test show that a file was not rewritten at all. A missing file gives an
// empty string.
inline std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data folder of its own (save file, backup, preferences) and a fixed local clock.
class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Time::Reset();
        framework::SetShowLog(true);
        static int run = 0;
        // The process id keeps test processes running side by side apart; the counter separates
        // tests within one process.
        dir_ = fs::temp_directory_path() /
               ("game_archive_" + std::to_string(::getpid()) + "_" + std::to_string(++run));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedData_ = engine::Application::persistentDataPath();
        engine::Application::setPersistentDataPath(dir_.string());
        engine::PlayerPrefs::Open(dir_ / "prefs.json");
        engine::PlayerPrefs::DeleteAll();
        engine::WallClock::SetStart(At("2024-05-01 10:00:00"));
    }
    void TearDown() override {
        // Comes before the paths are put back, so anything written while objects go away still
        // lands in the test folder.
        engine::World::Reset();
        framework::VLaunchManager::ResetWaiting();
        framework::VLaunchManager::SetArchiveSaveAll(nullptr);
        engine::PlayerPrefs::Open(fs::path());
        engine::WallClock::UseSystemClock();
        engine::Application::setPersistentDataPath(savedData_);
        fs::remove_all(dir_);
    }

    static engine::WallClock::TimePoint At(const std::string& local) {
        // A text that does not parse fails the test but does not stop it.
        engine::WallClock::TimePoint t;
        EXPECT_TRUE(engine::WallClock::ParseLocal(local, t)) << local;
        return t;
    }
    engine::SaveFile Save() const { return engine::SaveFile::Default(); }
    engine::SaveFile Backup() const { return engine::SaveFile(Save().backupPath()); }

    fs::path dir_;
    std::string savedData_;
};

// A game archive on the test folder's save file; Reopen makes a new one with empty caches, as
// the next start of the game would.
class ArchiveTest : public DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        archive_ = std::make_shared<MArchiveModule>();
    }
    void Reopen() { archive_ = std::make_shared<MArchiveModule>(); }
    std::string Key(MTag tag) const { return std::string(MTagName(tag)); }
    // One frame of the late pass.
    void LatePasses(int n) {
        for (int i = 0; i < n; ++i) archive_->DoLateUpdate();
    }

    std::shared_ptr<MArchiveModule> archive_;
};

}  // namespace gametest

#pragma once
// Shared set-up of the asset tests: a temporary source tree, a package built from it with the
// asset tool's code, and a clean engine state around each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Png.h"
#include "engine/assets/PackageBuilder.h"
#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"

namespace asset_test {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A solid w x h PNG of one colour.
inline void WritePng(const fs::path& p, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    engine::RgbaImage img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, 255});
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << engine::EncodePng(img);
}

class AssetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("bounce_assets_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        source = root / "assets";
        package = root / "package";
        fs::create_directories(source);
        engine::Application::setPersistentDataPath((root / "data").string());
        engine::Time::Reset();
        engine::AssetSystem::Reset();
    }
    void TearDown() override {
        engine::AssetSystem::Reset();
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        engine::World::Reset();
        engine::Application::setPersistentDataPath("");
        fs::remove_all(root);
    }

    // Builds the package from `source`; fails the test with the tool's errors.
    void Build() {
        std::vector<std::string> errors;
        bool ok = engine::PackageBuilder::Build(source, package, errors);
        std::string all;
        for (auto& e : errors) all += e + "\n";
        ASSERT_TRUE(ok) << all;
    }
    fs::path BundleFile(const std::string& bundleName) const { return package / "bundle_resources" / bundleName; }
    std::shared_ptr<engine::AssetBundle> Open(const std::string& bundleName) {
        return engine::AssetBundle::LoadFromFile(BundleFile(bundleName).string());
    }
    // Advances to the next frame and polls, as the frame loop does.
    void NextFrame() {
        engine::Time::BeginFrame(1.f / 60.f);
        engine::AssetSystem::Poll();
    }

    fs::path root, source, package;
};

}  // namespace asset_test

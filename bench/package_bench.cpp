// Loading the whole package: the manifest and every bundle, through an empty download cache
// (each bundle checked against its digest and cached) and through a warm one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/runtime/Application.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The package the build made; newer builds keep it under a platform folder.
fs::path BundleRoot() {
    fs::path pkg = fs::path(BOUNCE_BINARY_DIR) / "package";
    if (fs::exists(pkg / "android" / "bundle_resources")) return pkg / "android" / "bundle_resources";
    return pkg / "bundle_resources";
}

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes
// exactly as stored, which the digest comparison needs.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads the manifest straight from the package, not through the cache, and gives null if its
// bundle does not load. Both benchmarks call this inside their timed loops, so its cost is part of
// both results.
std::shared_ptr<BundleManifest> LoadManifest() {
    auto bundle = AssetBundle::LoadFromFile((BundleRoot() / kManifestBundleName).string());
    return bundle ? bundle->LoadAsset<BundleManifest>(kManifestAssetName) : nullptr;
}

void UseTempDataDir() {
    fs::path dir = fs::temp_directory_path() / "bounce-bench-package";
    fs::create_directories(dir);
    Application::setPersistentDataPath(dir.string());
}

void BM_PackageColdCache(benchmark::State& state) {
    UseTempDataDir();
    size_t bundles = 0;
    for (auto _ : state) {
        // Clearing is kept off the clock, yet has to happen in every iteration: the first pass
        // fills the cache, and the second would no longer be cold.
        state.PauseTiming();
        BundleCache::ClearCache();
        state.ResumeTiming();
        auto manifest = LoadManifest();
        if (!manifest) {
            state.SkipWithError("no package manifest");
            return;
        }
        // Restarted in each iteration, so the counter shows the bundles of one pass and not the
        // sum over all passes.
        bundles = 0;
        for (const auto& name : manifest->GetAllAssetBundles()) {
            std::string bytes = ReadFile(BundleRoot() / name);
            // Put has to come before LoadFromMemory, because the bytes are moved away there and
            // are gone afterwards.
            if (!BundleCache::Put(name, manifest->GetAssetBundleHash(name), bytes, manifest->GetAssetBundleDigest(name)))
                state.SkipWithError(("not cached: " + name).c_str());
            auto b = AssetBundle::LoadFromMemory(std::move(bytes));
            benchmark::DoNotOptimize(b);
            ++bundles;
        }
    }
    state.counters["bundles"] = static_cast<double>(bundles);
}
BENCHMARK(BM_PackageColdCache)->Unit(benchmark::kMillisecond);

void BM_PackageWarmCache(benchmark::State& state) {
    UseTempDataDir();
    auto manifest = LoadManifest();
    if (!manifest) {
        state.SkipWithError("no package manifest");
        return;
    }
    // Fills the cache before timing starts. The result of Put is not looked at here; a bundle that
    // did not get in shows up in the loop below, when Load returns null.
    for (const auto& name : manifest->GetAllAssetBundles())
        BundleCache::Put(name, manifest->GetAssetBundleHash(name), ReadFile(BundleRoot() / name),
                         manifest->GetAssetBundleDigest(name));
    size_t bundles = 0;
    for (auto _ : state) {
        auto m = LoadManifest();
        bundles = 0;
        for (const auto& name : m->GetAllAssetBundles()) {
            auto b = BundleCache::Load(name, m->GetAssetBundleHash(name));
            if (!b) state.SkipWithError(("not in the cache: " + name).c_str());
            benchmark::DoNotOptimize(b);
            ++bundles;
        }
    }
    state.counters["bundles"] = static_cast<double>(bundles);
}
BENCHMARK(BM_PackageWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

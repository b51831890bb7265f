// Save-file write of one changed value in a full archive, and the load of all seventeen tables.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/SaveFile.h"
#include "framework/ui_data/VSheetDataRegistry.h"

namespace fs = std::filesystem;

namespace {

// Times two storage jobs with their preparation kept outside the loops. The save benchmark starts
// from an emptied temporary directory, fills an archive with a hundred keys and then saves one
// integer per iteration. The table benchmark first reads the CSV files into memory, so its loop
// measures turning text into sheets and not disk reads.
fs::path TempDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string("bounce-bench-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// About a hundred keys of the kinds the game archive keeps.
void FillArchive(const engine::SaveFile& file) {
    for (int i = 0; i < 60; ++i) file.Save("MInt" + std::to_string(i), i * 7);
    for (int i = 0; i < 20; ++i) file.Save("MText" + std::to_string(i), std::string("value ") + std::to_string(i));
    for (int i = 0; i < 20; ++i) file.Save("MArray" + std::to_string(i), std::vector<int>(30, i));
}

void BM_SaveOneChangedValueInFullArchive(benchmark::State& state) {
    fs::path dir = TempDir("save");
    engine::SaveFile file(dir / "save.json");
    FillArchive(file);
    int coins = 0;
    for (auto _ : state) {
        // Counting up makes every save a real change: FillArchive stored 0 under this key and the
        // first value here is 1.
        auto status = file.Save("MInt0", ++coins);
        if (!status.ok()) state.SkipWithError("save failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveOneChangedValueInFullArchive)->Unit(benchmark::kMicrosecond);

void BM_LoadAllSeventeenTables(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> sources;
    for (const auto& e : fs::directory_iterator(fs::path(BOUNCE_SOURCE_DIR) / "assets" / "tables")) {
        if (e.path().extension() != ".csv") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The file name without its extension is the name MakeFromCsv receives to choose the
        // sheet.
        sources.emplace_back(e.path().stem().string(), ss.str());
    }
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const auto& [name, text] : sources) {
            std::vector<framework::VCsvIssue> issues;
            std::string error;
            auto sheet = framework::VSheetDataRegistry::MakeFromCsv(name, text, issues, &error);
            // A failed table marks the run as an error, but the inner loop still goes through the
            // remaining tables.
            if (!sheet) state.SkipWithError(("table " + name + ": " + error).c_str());
            benchmark::DoNotOptimize(sheet);
        }
        rows += sources.size();
    }
    // The number of CSV files found in the directory, so a table added or removed shows up here.
    state.counters["tables"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_LoadAllSeventeenTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// What a headless run of the game's executable left behind: its exit code, its log and the
// picture it wrote.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace testsupport {

struct GameRun {
    int exitCode = -1;
    std::string log;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // Outside the picture, or with none read, a clear black pixel: a check on it fails instead
    // of reading past the pixels.
    const uint8_t* At(int x, int y) const {
        static constexpr uint8_t kNone[4] = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= w || y >= h || px.size() < static_cast<size_t>(w) * h * 4) return kNone;
        return &px[(static_cast<size_t>(y) * w + x) * 4];
    }
};

// The whole file as it is on disk (binary, so byte-exact comparisons hold).
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the game's command line `cmd`, its output going to `log`, and reads what it left: the exit
// code, the log and the picture `shot` (no pixels when it wrote none). With `keep` the picture is
// also kept as screenshots/run_<keep>.png in the build folder, to be looked at.
inline GameRun RunGame(const std::string& cmd, const std::filesystem::path& log,
                       const std::filesystem::path& shot, const std::string& keep = {}) {
    GameRun r;
    const int status = std::system((cmd + " > " + log.string() + " 2>&1").c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = ReadText(log);
    if (!engine::LoadPngPixels(shot.string(), r.w, r.h, r.px)) r.px.clear();
    if (!keep.empty() && !r.px.empty()) {
        const auto kept = std::filesystem::path(BOUNCE_BINARY_DIR) / "screenshots" / ("run_" + keep + ".png");
        std::filesystem::create_directories(kept.parent_path());
        std::filesystem::copy_file(shot, kept, std::filesystem::copy_options::overwrite_existing);
    }
    return r;
}

// How many times `part` occurs in `text`, overlapping occurrences included.
inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The first of `steps` that the log does not show after the ones before it; empty when the log
// shows them all in that order.
inline std::string MissingInOrder(const std::string& log, const std::vector<std::string>& steps) {
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = log.find(step, at);
        if (found == std::string::npos) return step;
        at = found + 1;
    }
    return {};
}

}  // namespace testsupport

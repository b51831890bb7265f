#pragma once
// What a headless run of the game's executable left behind: its exit code, its log and the
// picture it wrote.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct GameRun {
    int exitCode = -1;
    std::string log;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

// The whole file as it is on disk (binary, so byte-exact comparisons hold).
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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

#pragma once
// The built package seen through a folder of links, with its config.ini rewritten so that some
// settings take other values (a test server's address, for one).
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport {

inline void PackageWithSettings(const std::filesystem::path& built, const std::filesystem::path& into,
                                const std::map<std::string, std::string>& settings) {
    namespace fs = std::filesystem;
    fs::create_directories(into);
    for (const auto& item : fs::directory_iterator(built))
        if (item.path().filename() != "config.ini")
            fs::create_directory_symlink(item.path(), into / item.path().filename());
    std::ifstream in(built / "config.ini");
    std::ofstream out(into / "config.ini");
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || !settings.count(line.substr(0, eq))) out << line << "\n";
    }
    for (const auto& [key, value] : settings) out << key << "=" << value << "\n";
}

}  // namespace testsupport

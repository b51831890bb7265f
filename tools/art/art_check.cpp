// Build step after packaging: the package must hold every sprite and file that the list names.
//   art_check <list file> <tables folder> <package folder>
// List lines (text after '#' is a comment):
//   <Atlas> <sprite>                                     the atlas has that sprite
//   @sprites <Table>.<column> <Atlas> [prefix [suffix]]  every cell of the column, with the prefix
//                                                        and suffix taken off, is a sprite of the atlas
//   @bundles <Table>.<column> [prefix]                   every cell, without the prefix, is a bundle
// Empty cells and "0" name nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/BundleFile.h"
#include "engine/assets/BundleManifest.h"
#include "framework/ui_data/VSheetDataCsv.h"

namespace fs = std::filesystem;

namespace {

// Compares the names in a list, and in the table columns it points to, with the contents of the
// packaged bundles. ReadPackage first gathers bundle names and the sprites of each atlas; main
// then walks the list, using ColumnCells and Strip to turn a column into names. Problems are
// collected in one vector instead of stopping the run, so a single build shows them together. The
// exit code is 0 with no problems, 1 with at least one and 2 for wrong usage.
bool ReadFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

struct Package {
    // Stored as the bundle files spell them, while main lowers the name it looks up, so only
    // lower-case names here can match.
    std::set<std::string> bundles;
    std::map<std::string, std::set<std::string>> atlases;  // lower-case atlas name -> sprites
};

// Returns false only when the bundle folder is missing. A file that does not parse as a bundle
// adds an error and the walk goes on.
bool ReadPackage(const fs::path& packageDir, Package& pkg, std::vector<std::string>& errors) {
    fs::path root = packageDir / engine::kManifestBundleName;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        errors.push_back("no packaged bundles in " + root.string());
        return false;
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file()) continue;
        std::string bytes, error;
        if (!ReadFile(it->path(), bytes)) continue;
        auto contents = engine::BundleReader::Parse(bytes, &error);
        if (!contents) {
            errors.push_back(it->path().string() + ": " + error);
            continue;
        }
        pkg.bundles.insert(contents->bundleName);
        for (const auto& e : contents->entries) {
            if (e.kind != engine::AssetKind::kSpriteAtlas) continue;
            // With exceptions turned off, malformed JSON gives a discarded value, which is not an
            // array and so adds no sprites.
            auto sprites = nlohmann::json::parse(e.bytes, nullptr, false);
            std::string atlas = engine::ToLower(e.meta.value("atlas", std::string{}));
            // Creates the entry even if no sprite follows, so a later lookup reports a missing
            // sprite, not a missing atlas. Sprites of one atlas spread over several bundles merge
            // into one set.
            auto& names = pkg.atlases[atlas];
            if (sprites.is_array())
                for (const auto& s : sprites)
                    if (s.is_object() && s.contains("name") && s["name"].is_string())
                        names.insert(s["name"].get<std::string>());
        }
    }
    return true;
}

// The cells of one column; false when the table or the column is missing.
bool ColumnCells(const fs::path& tablesDir, const std::string& tableDotColumn,
                 std::vector<std::string>& cells, std::string& error) {
    auto dot = tableDotColumn.find('.');
    if (dot == std::string::npos) {
        error = "\"" + tableDotColumn + "\" is not <Table>.<column>";
        return false;
    }
    // Split at the first dot: "Items.icon" reads Items.csv and looks for the column icon.
    std::string table = tableDotColumn.substr(0, dot), column = tableDotColumn.substr(dot + 1);
    std::string text;
    if (!ReadFile(tablesDir / (table + ".csv"), text)) {
        error = "no table " + table + " in " + tablesDir.string();
        return false;
    }
    framework::VCsvTable csv;
    if (!framework::VCsvTable::Parse(text, csv, &error)) return false;
    for (size_t c = 0; c < csv.header.size(); ++c) {
        // The first header with this exact spelling is used.
        if (csv.header[c] != column) continue;
        for (const auto& r : csv.records)
            if (c < r.size() && !r[c].empty() && r[c] != "0") cells.push_back(r[c]);
        // A column whose cells are all empty or "0" still succeeds, with nothing to check.
        return true;
    }
    error = "table " + table + " has no column " + column;
    return false;
}

// Takes the prefix off first and tests the suffix on what remains: "icon_sword_01" with "icon_"
// and "_01" gives "sword". A part that is absent is left alone, not reported.
std::string Strip(std::string s, const std::string& prefix, const std::string& suffix) {
    if (!prefix.empty() && s.starts_with(prefix)) s.erase(0, prefix.size());
    if (!suffix.empty() && s.ends_with(suffix)) s.erase(s.size() - suffix.size());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <list file> <tables folder> <package folder>\n", argv[0]);
        return 2;
    }
    fs::path listFile = argv[1], tablesDir = argv[2], packageDir = argv[3];
    std::vector<std::string> errors;
    Package pkg;
    std::string listText;
    if (!ReadFile(listFile, listText)) errors.push_back("cannot read " + listFile.string());
    // The result can be ignored because a missing folder has already added its error. The list is
    // still checked, and its names are then reported as missing too.
    ReadPackage(packageDir, pkg, errors);

    auto needSprite = [&](const std::string& atlas, const std::string& sprite, const std::string& where) {
        // Atlas names are lowered on both sides, so case does not matter; sprite names must match
        // exactly.
        auto it = pkg.atlases.find(engine::ToLower(atlas));
        if (it == pkg.atlases.end())
            errors.push_back(where + ": the package has no atlas " + atlas);
        else if (!it->second.count(sprite))
            errors.push_back(where + ": atlas " + atlas + " has no sprite \"" + sprite + "\"");
    };

    std::istringstream lines(listText);
    std::string line;
    int lineNo = 0, checked = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so the number in a message is the line an editor
        // shows.
        ++lineNo;
        // Cuts at a '#' anywhere in the line, and the split below is on whitespace, so a listed
        // name can contain neither.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        std::string where = listFile.filename().string() + ":" + std::to_string(lineNo);
        if (w[0] == "@sprites" || w[0] == "@bundles") {
            bool sprites = w[0] == "@sprites";
            // The counts include the directive itself: "@sprites Items.icon Icons icon_ _01" has
            // five words, the most allowed. The words go by position, so a suffix needs a prefix
            // before it.
            size_t minWords = sprites ? 3 : 2, maxWords = sprites ? 5 : 3;
            if (w.size() < minWords || w.size() > maxWords) {
                errors.push_back(where + ": malformed " + w[0] + " line");
                continue;
            }
            std::vector<std::string> cells;
            std::string error;
            if (!ColumnCells(tablesDir, w[1], cells, error)) {
                errors.push_back(where + ": " + error);
                continue;
            }
            for (const auto& cell : cells) {
                // Names the list line and the untouched cell, such as art.txt:12 (Items.icon
                // "icon_sword"), so that the table row can be found.
                std::string from = where + " (" + w[1] + " \"" + cell + "\")";
                if (sprites) {
                    needSprite(w[2], Strip(cell, w.size() > 3 ? w[3] : "", w.size() > 4 ? w[4] : ""), from);
                } else {
                    // The prefix is removed before lowering, so it must match the case used in the
                    // table.
                    std::string bundle = engine::ToLower(Strip(cell, w.size() > 2 ? w[2] : "", ""));
                    if (!pkg.bundles.count(bundle))
                        errors.push_back(from + ": the package has no bundle " + bundle);
                }
                // Counts cells, so a name used by three rows adds 3. Missing names count as well,
                // but the total is printed only when there were no errors.
                ++checked;
            }
        } else if (w.size() == 2) {
            needSprite(w[0], w[1], where);
            ++checked;
        } else {
            errors.push_back(where + ": expected \"<Atlas> <sprite>\"");
        }
    }
    for (const auto& e : errors) std::fprintf(stderr, "art_check: error: %s\n", e.c_str());
    // The nonzero code is what lets the build step fail.
    if (!errors.empty()) return 1;
    std::printf("art_check: %d names found in the package\n", checked);
    return 0;
}

// Build step: checks the table sources in assets/tables.
//   table_check <tables folder>
// Fails (exit 1) on a cell the table layer cannot read (file:line:column), a duplicate key, a
// key the code holds that its table lacks (required_keys.txt), a key one table names that its
// target table lacks (references.txt), or a table that breaks what its readers rely on.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VLevelGrid.h"
#include "framework/ui_data/VSheetDataRegistry.h"
#include "game/store/MVideoRewardUtil.h"

namespace fs = std::filesystem;
using framework::VSheetDataBase;
using framework::VSheetDataRegistry;

namespace {

// Loads each registered table from its CSV file, then runs cross-table checks on what was loaded
// and gathers a message for each problem instead of stopping at the first. LoadTables has to run
// first: it fills the sheets and their row line numbers, which the other checks read. A table that
// could not be read or parsed is absent from that shared state, and the checks on table contents
// skip it because the load already reported it. main prints the gathered messages and turns a
// non-empty list into exit code 1.
struct Checker {
    fs::path folder;
    std::vector<std::string> errors;
    // Holds only tables whose CSV parsed. A table with bad cells is still in here, so the later
    // checks also run on it and may report further errors for the same row.
    std::map<std::string, std::shared_ptr<VSheetDataBase>> tables;  // by table type name
    // Runs parallel to the sheet's rows: lines[table][r] belongs to row r. A check that wants to
    // name a line must therefore walk the rows by index and in their stored order.
    std::map<std::string, std::vector<int>> lines;                  // file line of each stored row

    void Error(const std::string& text) { errors.push_back(text); }
    std::string FileOf(const std::string& table) const { return (folder / (table + ".csv")).string(); }

    // Returns null when the table did not load, so callers test the result before use. The cast is
    // unchecked at run time; it is right because the sheet is looked up under the static type name
    // of the very type it is cast to.
    template <class Sheet>
    std::shared_ptr<Sheet> Get() const {
        auto it = tables.find(Sheet::StaticType()->name);
        return it == tables.end() ? nullptr : std::static_pointer_cast<Sheet>(it->second);
    }

    // Reads in binary mode, so carriage returns stay in the text and each consumer has to deal
    // with them. On failure `out` is left untouched.
    static bool ReadFile(const fs::path& path, std::string& out) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream s;
        s << in.rdbuf();
        out = s.str();
        return true;
    }

    // Lines of a side file without comments and blanks, with their line numbers.
    std::vector<std::pair<int, std::string>> DataLines(const std::string& name) {
        std::vector<std::pair<int, std::string>> out;
        std::string text;
        // A missing side file counts as an error of its own. The empty result then lets the
        // caller's loop do nothing, so it needs no separate failure path.
        if (!ReadFile(folder / name, text)) {
            Error((folder / name).string() + ": missing");
            return out;
        }
        std::istringstream in(text);
        std::string line;
        // The counter advances for skipped lines too, so the reported numbers match what an editor
        // shows.
        for (int n = 1; std::getline(in, line); ++n) {
            // A hash sign starts a comment anywhere in a line: "ColorSheetData 3  # note" is cut
            // and trimmed to "ColorSheetData 3". Leading blanks may stay, since the callers read
            // with >>, which skips them.
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
                line.pop_back();
            if (!line.empty()) out.emplace_back(n, line);
        }
        return out;
    }

    void LoadTables() {
        std::set<std::string> known;
        for (const auto& entry : VSheetDataRegistry::All()) {
            // Recorded before the file is read, so a table whose file fails to load is still a
            // known name in the folder scan below.
            known.insert(entry.name);
            const fs::path path = folder / (entry.name + ".csv");
            std::string text;
            if (!ReadFile(path, text)) {
                Error(path.string() + ": missing table source");
                continue;
            }
            framework::VCsvTable csv;
            std::string error;
            if (!framework::VCsvTable::Parse(text, csv, &error)) {
                Error(path.string() + ": " + error);
                continue;
            }
            std::vector<framework::VCsvIssue> issues;
            // Cell problems come back as a list rather than ending the conversion here, so one run
            // reports each issue the conversion found in the table.
            auto sheet = entry.fromCsv(csv, issues);
            for (const auto& i : issues) {
                Error(path.string() + ":" + std::to_string(i.line) + ":" + std::to_string(i.column) + ": " +
                      (i.field.empty() ? "" : i.field + ": ") + i.message);
            }
            tables[entry.name] = sheet;
            lines[entry.name] = csv.recordLines;

            std::map<int32_t, int> firstLine;
            const std::vector<int32_t> keys = entry.keys(*sheet);
            for (size_t r = 0; r < keys.size(); ++r) {
                const int line = r < csv.recordLines.size() ? csv.recordLines[r] : 0;
                auto [it, fresh] = firstLine.emplace(keys[r], line);
                if (!fresh) {
                    Error(path.string() + ":" + std::to_string(line) + ": duplicate key " +
                          std::to_string(keys[r]) + " (first on line " + std::to_string(it->second) + ")");
                }
            }
        }
        // The reverse direction of the loop above: a CSV whose stem matches no registered table,
        // for instance after a rename, would otherwise go unnoticed. The iterator throws on a
        // folder that does not exist, so main tests the folder first.
        for (const auto& f : fs::directory_iterator(folder)) {
            if (f.path().extension() == ".csv" && !known.count(f.path().stem().string())) {
                Error(f.path().string() + ": names no table type");
            }
        }
    }

    // Takes a 64-bit key so that a number outside the 32-bit range compares as unequal instead of
    // being narrowed onto an existing key; 4294967297 does not match key 1. The registry entry is
    // used without a null test because `tables` is filled only under registered names. The key
    // list is rebuilt and searched linearly on each call.
    bool HasKey(const std::string& table, int64_t key) {
        auto it = tables.find(table);
        if (it == tables.end()) return false;
        const auto keys = VSheetDataRegistry::Find(table)->keys(*it->second);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    void CheckRequiredKeys() {
        const std::string file = (folder / "required_keys.txt").string();
        for (const auto& [n, line] : DataLines("required_keys.txt")) {
            std::istringstream in(line);
            std::string table;
            long long key = 0;
            // Fails when the second word is absent or not a number, or when it overflows. The
            // branches that follow keep a mistyped table name apart from a key that is really
            // absent; a table that failed to load also counts as lacking the key.
            if (!(in >> table >> key)) {
                Error(file + ":" + std::to_string(n) + ": not \"Table key\"");
            } else if (!VSheetDataRegistry::Find(table)) {
                Error(file + ":" + std::to_string(n) + ": " + table + " is no table type");
            } else if (!HasKey(table, key)) {
                Error(FileOf(table) + ": key " + std::to_string(key) + " is missing (" + file + ":" +
                      std::to_string(n) + ")");
            }
        }
    }

    void CheckReferences() {
        const std::string file = (folder / "references.txt").string();
        for (const auto& [n, line] : DataLines("references.txt")) {
            std::istringstream in(line);
            std::string column, target;
            const auto dot = line.find('.');
            in >> column >> target;
            // Splits the first word at its first dot: "A.b C" gives table "A", field "b" and
            // target "C". A line without a dot leaves both names empty and fails the format test
            // below.
            const std::string table = dot == std::string::npos ? "" : column.substr(0, column.find('.'));
            const std::string field = dot == std::string::npos ? "" : column.substr(column.find('.') + 1);
            const auto* entry = VSheetDataRegistry::Find(table);
            if (!entry || !VSheetDataRegistry::Find(target) || field.empty()) {
                Error(file + ":" + std::to_string(n) + ": not \"Table.field TargetTable\"");
                continue;
            }
            auto it = tables.find(table);
            // Without its source table there are no values to follow. A target table that did not
            // load is treated differently: HasKey returns false, so each non-zero reference to it
            // is reported.
            if (it == tables.end()) continue;
            for (size_t r = 0; r < it->second->rowCount(); ++r) {
                auto value = entry->intField(*it->second, r, field);
                // Whether the field exists does not depend on the row, so the loop stops after one
                // message instead of repeating it for the whole table.
                if (!value) {
                    Error(file + ":" + std::to_string(n) + ": " + table + " has no whole-number field " +
                          field);
                    break;
                }
                // Zero means "refers to nothing" and is accepted without a lookup.
                if (*value != 0 && !HasKey(target, *value)) {
                    Error(FileOf(table) + ":" + std::to_string(lines[table][r]) + ": " + field + " " +
                          std::to_string(*value) + " is no key of " + target);
                }
            }
        }
    }

    // What the readers of the tables rely on beyond single keys.
    void CheckInvariants() {
        if (auto text = Get<framework::TextSheetData>()) {
            for (size_t r = 0; r < text->rows().size(); ++r) {
                const auto& row = *text->rows()[r];
                if (row.chinese.empty() || row.english.empty()) {
                    Error(FileOf("TextSheetData") + ":" + std::to_string(lines["TextSheetData"][r]) +
                          ": key " + std::to_string(row.key) + " lacks a text in one of its languages");
                }
            }
        }
        if (auto tasks = Get<framework::TaskSheetData>()) {
            // Chains are compared as text, and each of the five needs at least one row. An empty
            // task table therefore gives five errors.
            for (const char* chain : {"1", "2", "3", "4", "5"}) {
                bool found = false;
                for (const auto& row : tasks->rows()) found = found || row->tasktype == chain;
                if (!found) Error(FileOf("TaskSheetData") + ": task chain " + chain + " has no step");
            }
        }
        if (auto splits = Get<framework::StagesplitSheetData>()) {
            if (splits->rows().size() < 5) Error(FileOf("StagesplitSheetData") + ": fewer than five stages");
            for (const auto& row : splits->rows()) {
                // Equal indices are allowed, so a stage may cover a single index.
                if (row->beginIndex > row->endIndex) {
                    Error(FileOf("StagesplitSheetData") + ": stage " + std::to_string(row->key) +
                          " ends before it begins");
                }
            }
        }
        if (auto colors = Get<framework::ColorSheetData>()) {
            // The set collapses repeats, since what counts is the number of different ranges and
            // not of rows: ranges 1, 1, 2 count as two and fail.
            std::set<int32_t> ranges;
            for (const auto& row : colors->rows()) ranges.insert(row->range);
            if (ranges.size() < 3) Error(FileOf("ColorSheetData") + ": fewer than three distinct ranges");
        }
        CheckLevels();
        CheckDeliveries();
        CheckVideoRewards();
    }

    // Every day's total splits into the first four videos' amounts for each count of 40 it may draw,
    // and the login gift has its seven days.
    void CheckVideoRewards() {
        if (auto gifts = Get<framework::LoginFreeGiftSheetData>(); gifts && gifts->rows().size() < 7)
            Error(FileOf("LoginFreeGiftSheetData") + ": fewer than seven login days");
        auto videos = Get<framework::AdvideoSheetData>();
        if (!videos) return;
        for (size_t r = 0; r < videos->rows().size(); ++r) {
            const auto& row = *videos->rows()[r];
            // With fewer than two pairs in the list, the only count tried is 1. With two or more,
            // the first number of each pair is tried, and an empty pair stands for 1: pairs
            // starting with 2 and 3 test the total with k = 2 and then k = 3.
            std::vector<int> counts{1};
            if (row.Top4MaxProbList.size() >= 2) {
                counts.clear();
                for (const auto& pair : row.Top4MaxProbList)
                    counts.push_back(pair.list.empty() ? 1 : pair.list[0]);
            }
            for (int k : counts)
                if (!MVideoRewardUtil::CanSplit(row.Top4All, k))
                    Error(FileOf("AdvideoSheetData") + ":" + std::to_string(lines["AdvideoSheetData"][r]) +
                          ": Top4All " + std::to_string(row.Top4All) + " cannot be split with " +
                          std::to_string(k) + " of 40");
        }
    }

    // Each product the shop sells through the publisher is delivered, and each delivery grants
    // only what the game knows how to grant.
    void CheckDeliveries() {
        auto deliveries = Get<framework::DeliverySheetData>();
        // Without deliveries the product checks further down are skipped as well, because they
        // look up each product's delivery.
        if (!deliveries) return;
        const std::string file = FileOf("DeliverySheetData");
        auto props = Get<framework::PropbtnSheetData>();
        for (size_t r = 0; r < deliveries->rows().size(); ++r) {
            const auto& row = *deliveries->rows()[r];
            const std::string where = file + ":" + std::to_string(lines["DeliverySheetData"][r]) +
                                      ": product " + std::to_string(row.key);
            for (int32_t flag : {row.valueGift, row.superAim, row.trial})
                if (flag != 0 && flag != 1) Error(where + ": a flag is neither 0 nor 1");
            if (row.coins < 0) Error(where + ": negative coins");
            for (const auto& p : row.props) {
                // The size is tested first, so the count is read only from a real pair. "5,0"
                // fails on its count; "5,2" goes on to the key lookup. If the prop table did not
                // load, each well-formed pair is reported as unknown.
                if (p.list.size() != 2 || p.list[1] <= 0) {
                    Error(where + ": props are \"key,count\" pairs with a positive count");
                } else if (!props || !props->GetRowData(p.list[0], true)) {
                    Error(where + ": prop " + std::to_string(p.list[0]) + " is no key of PropbtnSheetData");
                }
            }
            const std::string& length = row.subscription;
            // Accepts an empty text, or digits without a leading zero followed by D, M or Y: "10D"
            // passes, "0D" and "01M" do not. The size test is what rejects a bare "D", because
            // all_of is true for an empty range of digits.
            const bool lengthOk =
                length.empty() ||
                (length.size() >= 2 && std::string("DMY").find(length.back()) != std::string::npos &&
                 std::all_of(length.begin(), length.end() - 1, ::isdigit) && length[0] != '0');
            if (!lengthOk) Error(where + ": subscription length is not like 10D, 1M or 1Y");
            if (length.empty() && (row.giftDays || row.giftDaysUsed || row.trial))
                Error(where + ": gift days or trial without a subscription");
            // Using all the given days is fine: 3 of 3 passes, 4 of 3 fails. This also catches
            // negative giftDays, since no used count can be at least 0 and at most a negative
            // number.
            if (row.giftDaysUsed < 0 || row.giftDaysUsed > row.giftDays)
                Error(where + ": more gift days used than given");
            for (const auto& popup : row.popups) {
                if (popup != "coin_tips" && popup != "superaim_tip" && popup != "show_gift")
                    Error(where + ": unknown pop-up " + popup);
                if (popup == "coin_tips" && row.coins <= 0) Error(where + ": coin tips without coins");
            }
        }
        auto products = Get<framework::ProductSheetData>();
        if (!products) return;
        for (size_t r = 0; r < products->rows().size(); ++r) {
            const auto& row = *products->rows()[r];
            // Only products of game type 1 must have a dravik; for the others an empty one is
            // valid and ends their check.
            if (row.dravik.empty()) {
                if (row.productGameType == 1)
                    Error(FileOf("ProductSheetData") + ":" + std::to_string(lines["ProductSheetData"][r]) +
                          ": coin pack " + std::to_string(row.key) + " has no dravik");
                continue;
            }
            // The order of the conditions matters. std::stoi throws on text without a number and
            // on overflow, so the digits and the length are tested first; at most eight digits,
            // 99999999, fit an int. Passing this test also guarantees that the row dereferenced
            // for coin packs below exists.
            const bool known = std::all_of(row.dravik.begin(), row.dravik.end(), ::isdigit) &&
                               row.dravik.size() < 9 && deliveries->GetRowData(std::stoi(row.dravik), true);
            const std::string where =
                FileOf("ProductSheetData") + ":" + std::to_string(lines["ProductSheetData"][r]);
            if (!known) {
                Error(where + ": dravik " + row.dravik + " is no product of DeliverySheetData");
                continue;
            }
            if (row.productGameType != 1) continue;
            // A coin pack is credited once: either the delivery grants and announces exactly the
            // pack's coins, or it grants no coins and the shop item credits them.
            const auto& delivery = *deliveries->GetRowData(std::stoi(row.dravik), true);
            const bool announces = std::find(delivery.popups.begin(), delivery.popups.end(), "coin_tips") !=
                                   delivery.popups.end();
            // For a pack of 100 coins, a delivery of 100 with "coin_tips" passes here, and one of
            // 0 without it passes as byItem. A delivery of 100 without the pop-up, or of 50 with
            // it, matches neither and is reported.
            const bool byDelivery = delivery.coins == row.productCount && announces;
            const bool byItem = delivery.coins == 0 && !announces;
            if (!byDelivery && !byItem)
                Error(where + ": coin pack " + std::to_string(row.key) + " with dravik " + row.dravik +
                      " would be credited neither once by the delivery nor by the shop item");
        }
    }

    void CheckLevels() {
        auto levels = Get<framework::LevelInfoSheetData>();
        auto scenes = Get<framework::SceneSheetData>();
        if (!levels || !scenes) return;
        auto scene = scenes->GetRowData(10001, true);
        // One width serves all level grids and comes from the scene table, while the height is set
        // per level by maxRows. Changing that scene row thus affects how each level text is
        // parsed.
        const int columns = scene ? scene->maxContentColumn : 0;
        // Type codes of the level grids: empty, the blocks, the field props.
        const std::set<int32_t> codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 19, 20, 21, 24};
        const std::string file = FileOf("LevelInfoSheetData");
        std::vector<int32_t> numbers;
        for (size_t r = 0; r < levels->rows().size(); ++r) {
            const auto& row = *levels->rows()[r];
            // Rows numbered above 2000 are left out of both the grid checks and the numbering
            // check at the end.
            if (row.sortIndex > 2000) continue;
            // Collected before the grids are parsed, so an unreadable level does not also show up
            // as a gap in the numbering.
            numbers.push_back(row.sortIndex);
            const std::string where = file + ":" + std::to_string(lines["LevelInfoSheetData"][r]) +
                                      ": level " + std::to_string(row.sortIndex);
            bool unreadable = false;
            // Parses one grid text of the current level. Lines logged while parsing are captured
            // and become errors carrying the level's position; the callback only sets the flag,
            // which both grids share.
            auto grid = [&](const std::string& text) {
                engine::LogCapture capture;
                auto g = framework::VLevelGrid::ParseString2Array(text, row.maxRows, columns, row.sortIndex,
                                                                  [&](int) { unreadable = true; });
                for (const auto& l : capture.Lines()) Error(where + ": " + l.text);
                return g;
            };
            auto types = grid(row.typeConfig);
            auto nums = grid(row.numberConfig);
            // Has to come before the cell loop, which uses the positions of the type grid to index
            // the number grid. Both are parsed with the same row and column counts.
            if (unreadable) {
                Error(where + ": grid text cannot be read");
                continue;
            }
            int blocks = 0;
            for (size_t i = 0; i < types.size(); ++i) {
                for (size_t j = 0; j < types[i].size(); ++j) {
                    const int32_t t = types[i][j];
                    const std::string cell =
                        where + " line " + std::to_string(i + 1) + " column " + std::to_string(j + 1);
                    if (!codes.count(t)) Error(cell + ": unknown type code " + std::to_string(t));
                    // Codes 1 to 10 are blocks and need a positive number; on other cells the
                    // number must be 0. Type 3 with number 0 fails, and so does type 21 with
                    // number 5. An unknown code is reported and then treated as a cell without a
                    // block.
                    const bool block = t >= 1 && t <= 10;
                    blocks += block;
                    if (block && nums[i][j] <= 0) Error(cell + ": block without a number");
                    if (!block && nums[i][j] != 0) Error(cell + ": number on a cell without a block");
                }
            }
            if (blocks != row.blockCount) {
                Error(where + ": blockCount " + std::to_string(row.blockCount) + " but the grid has " +
                      std::to_string(blocks) + " blocks");
            }
            if (row.ballCount < 1) Error(where + ": starts without balls");
        }
        // Table rows may stand in any order, so the numbers are sorted before being compared with
        // their position.
        std::sort(numbers.begin(), numbers.end());
        for (size_t i = 0; i < numbers.size(); ++i) {
            // Finds gaps and repeats alike: 1, 2, 4 reports expected 3, found 4, and 1, 2, 2
            // reports expected 3, found 2. The loop stops at the first mismatch because one gap
            // shifts the numbers after it.
            if (numbers[i] != static_cast<int32_t>(i + 1)) {
                Error(file + ": level numbers do not run 1, 2, 3 ... without gaps (expected " +
                      std::to_string(i + 1) + ", found " + std::to_string(numbers[i]) + ")");
                break;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage returns 2, which a build script can tell apart from the 1 of failed checks.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <tables folder>\n", argv[0]);
        return 2;
    }
    // Turns off the log's console output; messages logged during grid parsing reach the report
    // through the capture in CheckLevels instead.
    engine::Log::SetConsole(false);
    Checker c;
    c.folder = argv[1];
    if (!fs::is_directory(c.folder)) {
        std::fprintf(stderr, "table_check: error: %s is not a folder\n", argv[1]);
        return 1;
    }
    // Must stay first. The order of the three checks after it only decides the order of the
    // messages.
    c.LoadTables();
    c.CheckRequiredKeys();
    c.CheckReferences();
    c.CheckInvariants();
    for (const auto& e : c.errors) std::fprintf(stderr, "table_check: error: %s\n", e.c_str());
    if (!c.errors.empty()) return 1;
    std::printf("table_check: %zu tables checked in %s\n", c.tables.size(), argv[1]);
    return 0;
}

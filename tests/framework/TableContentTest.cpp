/*
 * Checks the shipped CSV tables under assets/tables against what the game code reads from them.
 * Each test reads its files afresh from the source tree, so the tests share no state beyond the
 * path constant. Table text goes through VSheetDataRegistry::MakeFromCsv, and the resulting typed
 * rows are then compared with fixed expectations. Level rows take one more step: their grid texts
 * go through VLevelGrid::ParseString2Array with nine columns, and the last test uses those grids
 * to judge how the first levels rise.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/runtime/Log.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VLevelGrid.h"
#include "framework/ui_data/VSheetDataRegistry.h"

namespace {

namespace fs = std::filesystem;
using namespace framework;

const fs::path kTables = fs::path(BOUNCE_SOURCE_DIR) / "assets" / "tables";

// A file that can't be opened gives an empty string and no failure here. For a table that still
// shows up, because the CSV parser refuses text without a header. Binary mode leaves the line
// breaks as they are in the file on every platform.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Derives the file name from the sheet type's own name and turns each import issue into a test
// failure with its line and column. The checks are EXPECT because a fatal gtest assertion can't be
// used in a function that returns a value, so a failed load comes back as null.
template <class Sheet>
std::shared_ptr<Sheet> Load() {
    const std::string name = Sheet::StaticType()->name;
    std::vector<VCsvIssue> issues;
    std::string error;
    auto sheet = VSheetDataRegistry::MakeFromCsv(name, Read(kTables / (name + ".csv")), issues, &error);
    EXPECT_TRUE(sheet) << name << ": " << error;
    for (const auto& i : issues) ADD_FAILURE() << name << ".csv:" << i.line << ":" << i.column << ": " << i.message;
    // The cast is unchecked; it holds because the table was made under Sheet's own type name.
    return std::static_pointer_cast<Sheet>(sheet);
}

TEST(TableContentTest, EveryTableParsesCleanlyWithUniqueKeys) {
    for (const auto& entry : VSheetDataRegistry::All()) {
        SCOPED_TRACE(entry.name);
        std::vector<VCsvIssue> issues;
        std::string error;
        auto sheet = VSheetDataRegistry::MakeFromCsv(entry.name, Read(kTables / (entry.name + ".csv")), issues, &error);
        // Leaves the whole test, not just this table: the checks below need a sheet. Issues and
        // empty tables are reported without stopping, so the loop goes on to the next table.
        ASSERT_TRUE(sheet) << error;
        EXPECT_TRUE(issues.empty());
        EXPECT_GT(sheet->rowCount(), 0u);
        const auto keys = entry.keys(*sheet);
        // A repeated key shrinks the set: keys 1, 2, 1 give a set of 2 against a count of 3.
        EXPECT_EQ(std::set<int32_t>(keys.begin(), keys.end()).size(), keys.size());
    }
}

TEST(TableContentTest, RequiredKeysExist) {
    std::istringstream in(Read(kTables / "required_keys.txt"));
    std::map<std::string, std::set<int32_t>> keysOf;
    for (const auto& entry : VSheetDataRegistry::All()) {
        std::vector<VCsvIssue> issues;
        // Issues are collected but not judged, since the test above already does that.
        auto sheet = VSheetDataRegistry::MakeFromCsv(entry.name, Read(kTables / (entry.name + ".csv")), issues, nullptr);
        ASSERT_TRUE(sheet);
        for (int32_t k : entry.keys(*sheet)) keysOf[entry.name].insert(k);
    }
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        std::string table;
        int32_t key = 0;
        // A line is a table name, white space and a key; whatever follows the key is ignored.
        ASSERT_TRUE(l >> table >> key) << line;
        // A table gets an entry with its first key, so this also fails for a table that has no
        // rows. Checking before the [] below keeps that from adding an empty entry.
        ASSERT_TRUE(keysOf.count(table)) << line;
        EXPECT_TRUE(keysOf[table].count(key)) << line;
        ++count;
    }
    // Without this a missing or empty key file would pass, as the loop would check nothing.
    EXPECT_GT(count, 0);
}

TEST(TableContentTest, ValuesTheReadersRelyOn) {
    auto scene = Load<SceneSheetData>()->GetRowData(10001);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->maxContentColumn, 9);
    EXPECT_EQ(scene->maxContentRow, 11);
    EXPECT_GT(scene->blockSize.x, 0);

    auto levels = Load<LevelInfoSheetData>();
    auto version = levels->GetRowData(9999);
    ASSERT_TRUE(version);
    EXPECT_GT(version->sortIndex, 2000);
    EXPECT_FALSE(version->typeConfig.empty());
    int listed = 0;
    for (const auto& [key, row] : levels->key2RowDataDict()) {
        // Skips rows such as 9999 above, whose sortIndex is beyond 2000 and which are not counted
        // as listed levels.
        if (row->sortIndex > 2000) continue;
        ++listed;
        SCOPED_TRACE(row->sortIndex);
        bool unlocked = false;
        engine::LogCapture log;
        // The hook runs when the text doesn't fit the grid: too few cells, a cell that is no
        // integer, more lines than maxRows, or empty text. Fewer lines than maxRows are accepted.
        // So a flag still false after both texts means that neither was refused.
        VLevelGrid::ParseString2Array(row->typeConfig, row->maxRows, 9, row->sortIndex,
                                                   [&](int) { unlocked = true; });
        VLevelGrid::ParseString2Array(row->numberConfig, row->maxRows, 9, row->sortIndex, [&](int) { unlocked = true; });
        EXPECT_FALSE(unlocked);
        EXPECT_GT(row->ballCount, 0);
    }
    EXPECT_GE(listed, 5);

    auto audio = Load<AudioSheetData>();
    auto music = audio->GetRowData(10008);
    ASSERT_TRUE(music);
    EXPECT_NE(music->soundType, 1);  // music
    EXPECT_LT(music->loopCount, 0);  // loops on
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    for (const auto& row : audio->rows()) EXPECT_EQ(row->path.rfind("bundle_resources/", 0), 0u) << row->key;

    auto props = Load<PropbtnSheetData>();
    int chances = 0;
    for (const auto& row : props->rows()) chances += row->probability;
    EXPECT_EQ(chances, 100);
    EXPECT_EQ(props->GetRowData(10005)->property, 10);

    auto gifts = Load<LoginFreeGiftSheetData>();
    EXPECT_EQ(gifts->rows().size(), 7u);

    auto addBall = Load<AddBallSheetData>();
    for (const auto& row : addBall->rows()) {
        EXPECT_EQ(row->AddBall.size(), 4u);
        // Fatal, because the lines below index up to 2.
        ASSERT_EQ(row->Probability.size(), 3u);
        EXPECT_LT(row->Probability[0], row->Probability[1]);
        EXPECT_LT(row->Probability[1], row->Probability[2]);
    }

    auto video = Load<AdvideoSheetData>()->GetRowData(10001);
    ASSERT_TRUE(video);
    ASSERT_FALSE(video->Top4MaxProbList.empty());
    EXPECT_EQ(video->Top4MaxProbList[0].list.size(), 2u);

    auto products = Load<ProductSheetData>();
    for (const auto& row : products->rows()) EXPECT_FALSE(row->googleplay.empty()) << row->key;
    EXPECT_EQ(products->GetRowData(20002)->productNMoney, 1200);  // shown as ¥12.00 beside it

    // The set drops repeats, so the comparison catches a missing task type as well as an
    // unexpected one, however many rows share a type.
    std::set<std::string> chains;
    auto tasks = Load<TaskSheetData>();
    for (const auto& row : tasks->rows()) chains.insert(row->tasktype);
    EXPECT_EQ(chains, (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

// The first levels rise: block number per starting ball (code 2 counted twice) never falls
// by more than the level tool's tolerance, and from level 2 on a level brings in at most one
// kind of block or prop the levels before it never showed.
TEST(TableContentTest, FirstLevelsRiseAndBringOneNewKindAtATime) {
    // Splits at the first '=' and trims nothing, so a space before it would become part of the
    // key. A key given twice keeps its last value.
    std::map<std::string, std::string> ini;
    std::istringstream iniText(Read(fs::path(BOUNCE_SOURCE_DIR) / "tools" / "level_gen" / "level_gen.ini"));
    for (std::string line; std::getline(iniText, line);)
        if (const auto eq = line.find('='); !line.empty() && line[0] != '#' && eq != std::string::npos)
            ini[line.substr(0, eq)] = line.substr(eq + 1);
    // Must come before the reads below: [] on an absent key would yield an empty string, and
    // std::stoi throws on that.
    ASSERT_TRUE(ini.count("ramp_through") && ini.count("ramp_tolerance"));
    const int through = std::stoi(ini["ramp_through"]);
    const double tolerance = std::stod(ini["ramp_tolerance"]);
    ASSERT_GE(through, 10);

    auto levels = Load<LevelInfoSheetData>();
    // Levels are looked up by sortIndex, not by table key; of two rows with the same sortIndex the
    // later one stays.
    std::map<int, std::shared_ptr<const LevelInfoRowData>> bySort;
    for (const auto& row : levels->rows()) bySort[row->sortIndex] = row;
    // Triangles and booms come in four turns each: one kind apiece.
    auto kindOf = [](int code) { return code >= 3 && code <= 6 ? 3 : code >= 7 && code <= 10 ? 7 : code; };
    std::set<int> seen;
    double last = 0;
    for (int level = 1; level <= through; ++level) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(bySort.count(level));
        const auto& row = *bySort[level];
        auto types = VLevelGrid::ParseString2Array(row.typeConfig, row.maxRows, 9, level, [](int) {});
        auto numbers = VLevelGrid::ParseString2Array(row.numberConfig, row.maxRows, 9, level, [](int) {});
        long long sum = 0;
        std::set<int> fresh;
        for (size_t r = 0; r < types.size(); ++r)
            for (size_t c = 0; c < types[r].size(); ++c) {
                const int code = types[r][c];
                // Both grids have maxRows lines of nine cells, padded with 0, so one pair of
                // indices fits both. A 5 under code 2 adds 10, a 5 under code 7 adds 5, and codes
                // above 10 add nothing.
                if (code >= 1 && code <= 10) sum += numbers[r][c] * (code == 2 ? 2 : 1);
                // Compared by kind, so codes 3 and 5 in one level put a single 3 into fresh.
                if (code != 0 && !seen.count(kindOf(code))) fresh.insert(kindOf(code));
            }
        const double perBall = double(sum) / row.ballCount;
        // Level 1 has no level before it, and everything it shows is new.
        if (level > 1) {
            // With a tolerance of 0.1 and 40 per ball in the level before, 37 passes and 35 fails.
            EXPECT_GE(perBall, last * (1 - tolerance)) << "below level " << level - 1 << "'s " << last;
            EXPECT_LE(fresh.size(), 1u);
        }
        // Merged after the check, and for level 1 too, so that level 2 is measured against what
        // level 1 showed.
        seen.insert(fresh.begin(), fresh.end());
        last = perBall;
    }
}

}  // namespace

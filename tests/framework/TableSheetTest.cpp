/*
 * Checks how a single table answers lookups by key, mostly on small StagesplitSheetData tables
 * built from CSV text. A table keeps its rows as stored and builds a separate key index at the
 * first lookup, which is when duplicate keys are reported. Copying from another table shares its
 * rows and makes the index start over. The last test turns to the registry, which finds table
 * types by name and makes tables from text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataRegistry.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using framework::StagesplitSheetData;

// Gives null when the text can't be parsed. The cast relies on the type name passed to the
// registry.
std::shared_ptr<StagesplitSheetData> Splits(const std::string& csv) {
    auto sheet = framework::VSheetDataRegistry::MakeFromCsv("StagesplitSheetData", csv);
    return std::static_pointer_cast<StagesplitSheetData>(sheet);
}

TEST(TableSheetTest, DuplicateKeysFirstRowWinsReportedOnce) {
    auto sheet = Splits("key,beginIndex,endIndex\n10001,1,10\n10002,11,20\n10001,99,99\n");
    ASSERT_TRUE(sheet);
    // Opened after the table is made, so the one error counted below comes from the first lookup
    // and not from the import.
    LogCapture log;
    auto row = sheet->GetRowData(10001);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->beginIndex, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "StagesplitSheetData,数据表包含重复ID项目,ID 10001"));

    std::vector<int> keys;
    for (const auto& [key, r] : sheet->key2RowDataDict()) keys.push_back(key);
    // Compared as a list, so the order of the index counts as well as its keys.
    EXPECT_EQ(keys, (std::vector<int>{10001, 10002}));
    EXPECT_EQ(sheet->rows().size(), 3u);  // stored rows stay as they are
    sheet->GetRowData(10002);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);  // the index is built once
}

TEST(TableSheetTest, MissingKeysWarnUnlessZeroOrTryGet) {
    auto sheet = Splits("key,beginIndex,endIndex\n10001,1,10\n");
    struct Case {
        int key;
        bool tryGet;
        bool found;
        bool warns;
    };
    // Key 0 is not found but stays silent, as if it meant no row. Key 7 warns on a plain lookup
    // and is silent with tryGet, which is the way to ask for a row that may be absent.
    for (const Case& c : {Case{10001, false, true, false}, Case{0, false, false, false},
                          Case{7, false, false, true}, Case{7, true, false, false}}) {
        SCOPED_TRACE(c.key);
        LogCapture log;
        EXPECT_EQ(sheet->GetRowData(c.key, c.tryGet) != nullptr, c.found);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "can't fing id:" + std::to_string(c.key) +
                                                      " in staticdata:StagesplitSheetData"),
                  c.warns);
    }
    LogCapture log;
    // An unsigned key is logged as given; passed through a signed int it would read -1.
    EXPECT_FALSE(sheet->GetRowData(uint32_t{4294967295u}));
    EXPECT_TRUE(log.Contains("can't fing id:4294967295 "));
}

TEST(TableSheetTest, EmptyTableAnswersNothing) {
    StagesplitSheetData sheet;
    LogCapture log;
    EXPECT_FALSE(sheet.GetRowData(10001, true));
    EXPECT_TRUE(sheet.key2RowDataDict().empty());
    EXPECT_TRUE(sheet.rows().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(TableSheetTest, RowsAreSharedNotCopied) {
    auto a = Splits("key,beginIndex,endIndex\n10001,1,10\n");
    auto b = Splits("key,beginIndex,endIndex\n10002,5,6\n");
    EXPECT_EQ(a->GetRowData(10001).get(), a->rows()[0].get());
    // Builds b's index before the copy. Without this lookup there would be no old index, and the
    // checks below couldn't show that it is dropped.
    b->GetRowData(10002);
    b->CopyDataFromOther(*a);
    // Equal addresses mean both tables use the same row container, not two equal ones.
    EXPECT_EQ(&b->rows(), &a->rows());
    EXPECT_TRUE(b->GetRowData(10001, true));  // index rebuilt over the shared rows
    EXPECT_FALSE(b->GetRowData(10002, true));
}

TEST(TableSheetTest, RegistryFindsTablesByAssetName) {
    // Must be raised or lowered along with the tables registered.
    EXPECT_EQ(framework::VSheetDataRegistry::All().size(), 18u);
    const auto* entry = framework::VSheetDataRegistry::Find("levelinfosheetdata");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, framework::LevelInfoSheetData::StaticType());
    // The whole asset name is needed; a leading part of it matches nothing.
    EXPECT_FALSE(framework::VSheetDataRegistry::Find("levelinfo"));

    std::vector<framework::VCsvIssue> issues;
    std::string error;
    EXPECT_FALSE(framework::VSheetDataRegistry::MakeFromCsv("nosuchsheetdata", "key\n1\n", issues, &error));
    EXPECT_NE(error.find("names no table type"), std::string::npos);
    // An unclosed quote refuses the whole text, so no table is made, in contrast to the unreadable
    // cell below.
    EXPECT_FALSE(framework::VSheetDataRegistry::MakeFromCsv("TaskSheetData", "key\n\"1\n", issues, &error));

    // Bad cells are logged and the table still comes.
    LogCapture log;
    // This form takes no issue list and logs the issues as warnings instead.
    auto sheet = framework::VSheetDataRegistry::MakeFromCsv("StagesplitSheetData", "key,beginIndex,endIndex\n1,a,2\n");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name(), "StagesplitSheetData");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "line 2 column 2 (beginIndex)"));
}

}  // namespace

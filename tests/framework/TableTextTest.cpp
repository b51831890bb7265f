/*
 * Checks the shipped text table through the calls the game uses to show texts. The fixture loads
 * TextSheetData.csv, a test connects it to VTools through VSheetDataText::Connect, and
 * GetLanguageText or GetCountText then picks the row by key and the column by language. Other
 * tests read the rows directly to hold the wording to one currency name, or check what comes back
 * without a table or for a language that has no column.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "engine/runtime/Log.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataRegistry.h"
#include "framework/ui_data/VSheetDataText.h"
#include "tests/support/SourceFiles.h"

namespace {

using engine::SystemLanguage;
using framework::TextSheetData;
using framework::VSheetDataText;
using framework::VTools;

class TableTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _table = std::static_pointer_cast<TextSheetData>(framework::VSheetDataRegistry::MakeFromCsv(
            "TextSheetData", testsupport::ReadSourceFile("assets/tables/TextSheetData.csv")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // table without a check.
        ASSERT_TRUE(_table);
    }
    // The connected functions refer to this fixture or to a test's locals, so they must not stay
    // in VTools for the next test.
    void TearDown() override { VTools::SetLanguageTextSource({}); }

    std::shared_ptr<TextSheetData> _table;
};

TEST_F(TableTextTest, TextsByKeyThroughTheTools) {
    VSheetDataText::Connect([this] { return _table; });
    // Without a run configuration the language is English.
    EXPECT_EQ(VTools::GetLanguageText(100005), "Play");
    EXPECT_EQ(VTools::GetLanguageText(114002, {"3"}), "Day 3");
    // Without arguments the placeholder stays in the text as it is.
    EXPECT_EQ(VTools::GetLanguageText(114002), "Day {0}");
    EXPECT_EQ(VTools::GetLanguageText(114002, SystemLanguage::Chinese, {"3"}), "第3天");
    // Chinese and ChineseSimplified both read the chinese column, and the argument replaces just
    // the placeholder, leaving the plus sign of the text.
    EXPECT_EQ(VTools::GetLanguageText(130002, SystemLanguage::ChineseSimplified, {"50"}), "最多+50个球");

    engine::LogCapture log;
    // An unknown key gives an empty text and one warning, so a caller gets no sign of it in the
    // return value beyond the empty string.
    EXPECT_EQ(VTools::GetLanguageText(999999), "");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("can't fing id:999999 in staticdata:TextSheetData"));
}

// Counts read right in both languages with the shipped table: English takes the row for one at
// a count of one; Chinese has one form.
TEST_F(TableTextTest, CountTextsTakeTheFormForOne) {
    VSheetDataText::Connect([this] { return _table; });
    struct Case {
        int key;
        long long count;
        SystemLanguage language;
        const char* text;
    };
    // In English just the count 1 takes the other form; 0 and 11 read like any larger count. That
    // form may leave the number out, as in "Use a prop once", so it can't be derived from the
    // general text.
    const Case cases[] = {
        {104002, 1, SystemLanguage::English, "1 row left"},
        {104002, 2, SystemLanguage::English, "2 rows left"},
        {104002, 0, SystemLanguage::English, "0 rows left"},
        {104002, 11, SystemLanguage::English, "11 rows left"},
        {104002, 1, SystemLanguage::Chinese, "还剩1行"},
        {104002, 5, SystemLanguage::ChineseSimplified, "还剩5行"},
        {117004, 1, SystemLanguage::English, "Collect 1 star"},
        {117004, 3, SystemLanguage::English, "Collect 3 stars"},
        {117006, 1, SystemLanguage::English, "Use a prop once"},
        {117006, 3, SystemLanguage::English, "Use props 3 times"},
        {117006, 1, SystemLanguage::Chinese, "使用1次道具"},
        {117007, 1, SystemLanguage::English, "Buy a new ball skin"},
        {117007, 2, SystemLanguage::English, "Buy 2 new ball skins"},
        {117008, 1, SystemLanguage::English, "Break 1 block"},
        {117008, 100, SystemLanguage::English, "Break 100 blocks"},
        {130002, 1, SystemLanguage::English, "Up to +1 ball"},
        {130002, 50, SystemLanguage::English, "Up to +50 balls"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VTools::GetCountText(c.key, c.count, c.language), c.text) << c.key << " x" << c.count;
    }
}

// One name for the currency: no English text says "coin", no Chinese text says 金币.
TEST_F(TableTextTest, TheCurrencyHasOneNamePerLanguage) {
    for (const auto& row : _table->rows()) {
        std::string english = row->english;
        // Lower-cased so that "Coin" is caught too. The cast to unsigned char is needed because
        // std::tolower is undefined for negative values, which bytes outside ASCII can be.
        for (char& ch : english) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Searches for a substring, so a longer word that contains "coin", such as "coincide",
        // fails as well.
        EXPECT_EQ(english.find("coin"), std::string::npos) << row->key << ": " << row->english;
        EXPECT_EQ(row->chinese.find("金币"), std::string::npos) << row->key << ": " << row->chinese;
    }
}

TEST_F(TableTextTest, NoTableYetGivesEmptyTexts) {
    std::shared_ptr<TextSheetData> none;
    // Captures none by reference, so the assignment further down reaches the connected source
    // without connecting again.
    VSheetDataText::Connect([&] { return none; });
    EXPECT_EQ(VTools::GetLanguageText(100005), "");
    none = _table;  // the source is asked again at every lookup
    EXPECT_EQ(VTools::GetLanguageText(100005), "Play");
}

TEST_F(TableTextTest, LanguageColumns) {
    EXPECT_TRUE(VSheetDataText::HasLanguage(SystemLanguage::English));
    EXPECT_TRUE(VSheetDataText::HasLanguage(SystemLanguage::ChineseSimplified));
    EXPECT_FALSE(VSheetDataText::HasLanguage(SystemLanguage::Unknown));
    engine::LogCapture log;
    // A language without a column gives an empty text and an error; it doesn't fall back to
    // English. The row itself exists, so the missing column is the sole cause.
    EXPECT_EQ(VSheetDataText::GetText(*_table->GetRowData(100005), SystemLanguage::Unknown), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "TextRowData 不包含 unknown 属性!"));
}

}  // namespace

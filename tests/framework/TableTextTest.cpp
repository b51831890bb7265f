#include <gtest/gtest.h>

#include <filesystem>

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
        ASSERT_TRUE(_table);
    }
    void TearDown() override { VTools::SetLanguageTextSource({}); }

    std::shared_ptr<TextSheetData> _table;
};

TEST_F(TableTextTest, TextsByKeyThroughTheTools) {
    VSheetDataText::Connect([this] { return _table; });
    // Without a run configuration the language is English.
    EXPECT_EQ(VTools::GetLanguageText(100005), "Play");
    EXPECT_EQ(VTools::GetLanguageText(114002, {"3"}), "Day 3");
    EXPECT_EQ(VTools::GetLanguageText(114002), "Day {0}");
    EXPECT_EQ(VTools::GetLanguageText(114002, SystemLanguage::Chinese, {"3"}), "第3天");
    EXPECT_EQ(VTools::GetLanguageText(130002, SystemLanguage::ChineseSimplified, {"50"}), "最多+50个球");

    engine::LogCapture log;
    EXPECT_EQ(VTools::GetLanguageText(999999), "");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("can't fing id:999999 in staticdata:TextSheetData"));
}

TEST_F(TableTextTest, NoTableYetGivesEmptyTexts) {
    std::shared_ptr<TextSheetData> none;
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
    EXPECT_EQ(VSheetDataText::GetText(*_table->GetRowData(100005), SystemLanguage::Unknown), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "TextRowData 不包含 unknown 属性!"));
}

}  // namespace

/*
 * Covers the way from CSV text to typed fields. The first tests hand single cells to the parsers a
 * table inherits and check both the value and how many failures reach the failure sink. The CSV
 * tests then check how text is split into a header and records, and how ImportCsv fills rows from
 * them while collecting issues. A bad cell yields a default and a report, whereas broken quoting
 * or a missing header refuses the whole text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataCsv.h"

namespace {

using framework::BaseIntList;
using framework::Color32;
using framework::VCell;

// Any concrete table serves to reach the parsers.
struct Parsers {
    framework::BlockSheetData sheet;
    int failures = 0;
    Parsers() {
        // The sink holds this object's address, so a Parsers must stay where it was made; a copy
        // would go on counting into the original.
        sheet.SetCellFailureSink([this](std::string_view) { ++failures; });
    }
};

VCell N(double v) { return VCell::Number(v); }
VCell S(const char* t) { return VCell::Text(t); }
VCell None() { return VCell::Nothing(); }

TEST(TableParserTest, WholeNumbers) {
    struct Case {
        VCell cell;
        int32_t int32;
        uint8_t byte;
        bool intFails, byteFails;
    };
    // Number cells are rounded first and range-checked after: 255.4 becomes 255 and fits a byte,
    // 256 doesn't. Text must be a whole number in range, though spaces around it and a plus sign
    // are allowed. Whatever is refused reads as 0 and counts as one failure, while an absent cell
    // reads as 0 without one.
    const Case cases[] = {
        {None(), 0, 0, false, false},
        {N(7), 7, 7, false, false},
        {N(2.5), 2, 2, false, false},  // halves go to the even neighbour
        {N(3.5), 4, 4, false, false},
        {N(-2.5), -2, 0, false, true},
        {N(255.4), 255, 255, false, false},
        {N(256), 256, 0, false, true},
        {N(3e9), 0, 0, true, true},
        {S("42"), 42, 42, false, false},
        {S(" -12 "), -12, 0, false, true},
        {S("+5"), 5, 5, false, false},
        {S("1.5"), 0, 0, true, true},  // text must be whole
        {S("12a"), 0, 0, true, true},
        {S(""), 0, 0, true, true},
        {S("2147483648"), 0, 0, true, true},
        {S("-2147483648"), INT32_MIN, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.Str());
        Parsers p;
        EXPECT_EQ(p.sheet.GetInt32(c.cell), c.int32);
        EXPECT_EQ(p.failures, c.intFails ? 1 : 0);
        // Both parsers run on the same Parsers, so the count starts again to give the byte result
        // alone.
        p.failures = 0;
        EXPECT_EQ(p.sheet.GetByte(c.cell), c.byte);
        EXPECT_EQ(p.failures, c.byteFails ? 1 : 0);
    }
}

TEST(TableParserTest, FloatsBooleansAndStrings) {
    struct Case {
        VCell cell;
        float f;
        bool fFails;
        bool b;
        std::string s;
    };
    // A failed float doesn't affect the other two parsers: "inf" is refused as a float, yet is
    // true as a boolean and comes through unchanged as a string.
    const Case cases[] = {
        {None(), 0, false, false, ""},
        {N(0.25), 0.25f, false, true, "0.25"},
        {N(0), 0, false, false, "0"},
        {S("1.5e2"), 150, false, true, "1.5e2"},
        {S("0"), 0, false, false, "0"},
        {S("1"), 1, false, true, "1"},
        {S("false"), 0, true, true, "false"},  // any text but "0" is true
        {S("inf"), 0, true, true, "inf"},
        {S("1e40"), 0, true, true, "1e40"},  // beyond a float
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.Str());
        Parsers p;
        EXPECT_FLOAT_EQ(p.sheet.GetFloat(c.cell), c.f);
        // Read straight after GetFloat, so it counts that call's failures; the two calls below are
        // checked by value.
        EXPECT_EQ(p.failures, c.fFails ? 1 : 0);
        EXPECT_EQ(p.sheet.GetBoolean(c.cell), c.b);
        EXPECT_EQ(p.sheet.GetString(c.cell), c.s);
    }
}

TEST(TableParserTest, VectorsAndColours) {
    // One counter serves the whole test and isn't reset, so the expected counts below are running
    // totals.
    Parsers p;
    // Components without a piece become 0 and don't count as failures, unlike an empty piece
    // between two separators.
    EXPECT_EQ(p.sheet.GetVector3(S("1,2"), ","), engine::Vec3(1, 2, 0));
    EXPECT_EQ(p.sheet.GetVector3(None(), ","), engine::Vec3(0, 0, 0));
    EXPECT_EQ(p.sheet.GetVector2(S("1,2,3"), ","), engine::Vec2(1, 2));  // further pieces ignored
    EXPECT_EQ(p.sheet.GetVector4(S("1;2|3"), ";|"), (framework::Vec4{1, 2, 3, 0}));  // every separator character
    EXPECT_EQ(p.failures, 0);
    EXPECT_EQ(p.sheet.GetVector2(S("1,,3"), ","), engine::Vec2(1, 0));  // empty piece kept, read as 0
    EXPECT_EQ(p.failures, 1);

    // Components are clamped into 0 to 255 and not refused: 300 gives 255 and -5 gives 0. A
    // missing component, alpha included, is 255, so an absent cell is opaque white.
    EXPECT_EQ(p.sheet.GetColor32(S("300,-5,128"), ","), (Color32{255, 0, 128, 255}));
    EXPECT_EQ(p.sheet.GetColor32(None(), ","), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(p.sheet.GetColor32(S("10.9,20"), ","), (Color32{10, 20, 255, 255}));  // truncated
    // Float colours are clamped to 0 to 1, and a missing alpha is 1.
    EXPECT_EQ(p.sheet.GetColor(S("2,0.5,-1"), ","), (engine::Color{1, 0.5f, 0, 1}));
}

TEST(TableParserTest, Lists) {
    Parsers p;
    // Lists drop empty pieces where vectors keep them, so a trailing separator adds no element.
    EXPECT_EQ(p.sheet.GetIntList(S("1,,2, 3,"), ","), (std::vector<int32_t>{1, 2, 3}));  // empty pieces skipped
    EXPECT_TRUE(p.sheet.GetIntList(None(), ",").empty());
    EXPECT_EQ(p.sheet.GetFloatList(S("0.5;2"), ";"), (std::vector<float>{0.5f, 2}));
    EXPECT_EQ(p.sheet.GetBoolList(S("0,1,x"), ","), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(p.sheet.GetStringList(S("a,,b c"), ","), (std::vector<std::string>{"a", "b c"}));
    // An element that can't be read keeps its place as 0, so the later ones don't shift.
    EXPECT_EQ(p.sheet.GetByteList(S("1,300"), ","), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(p.failures, 1);  // 300 is no byte
    // The first separator argument parts the elements, the second the components within one; "3"
    // has no second component and gets 0.
    EXPECT_EQ(p.sheet.GetVector2List(S("1,2;3"), ";", ","), (std::vector<engine::Vec2>{{1, 2}, {3, 0}}));
    EXPECT_EQ(p.sheet.GetColor32List(S("1,2,3;"), ";", ","), (std::vector<Color32>{{1, 2, 3, 255}}));

    // The empty outer piece between the two semicolons makes no wrapper, which leaves two lists
    // from three pieces.
    const auto nested = p.sheet.GetIntListList(S("1,2;;3"), ";", ",");
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0].list, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(nested[1].list, (std::vector<int32_t>{3}));
    // A piece of only inner separators still makes its (empty) wrapper.
    const auto withEmpty = p.sheet.GetIntListList(S("1;,"), ";", ",");
    ASSERT_EQ(withEmpty.size(), 2u);
    EXPECT_TRUE(withEmpty[1].list.empty());
    EXPECT_EQ(p.sheet.GetStringListList(S("a,b;c"), ";", ",").size(), 2u);
}

// A table type that reads every whole number as 1 changes its lists as well.
class OnesSheet : public framework::VSheetData<framework::BlockRowData> {
    ENGINE_TYPE(OnesSheet, framework::VSheetData<framework::BlockRowData>)
public:
    // Ignores the cell, so a 1 in a list shows that the list parser went through this override.
    int32_t GetInt32(const VCell&, std::string_view, std::string_view) override { return 1; }
};

TEST(TableParserTest, ListsUseTheVirtualElementParsers) {
    OnesSheet sheet;
    // A list parser that read its numbers itself would give 5 and 6 here.
    EXPECT_EQ(sheet.GetIntList(S("5,6"), ","), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(sheet.GetIntListList(S("5,6;7"), ";", ",")[1].list, (std::vector<int32_t>{1}));
}

TEST(TableCsvTest, QuotingLineBreaksAndShape) {
    // Holds the awkward shapes at once: a byte order mark, a quoted header, both kinds of line
    // break, a comma and doubled quotes inside quotes, an empty line, a line break inside a cell,
    // and a short last record without a line break.
    const std::string text =
        "\xEF\xBB\xBFkey,a,\"b\"\r\n"
        "1,\"x,y\",\"say \"\"hi\"\"\"\r\n"
        "\n"
        "2,\"line1\r\nline2\",\n"
        "3";
    framework::VCsvTable csv;
    std::string error;
    ASSERT_TRUE(framework::VCsvTable::Parse(text, csv, &error)) << error;
    EXPECT_EQ(csv.header, (std::vector<std::string>{"key", "a", "b"}));
    ASSERT_EQ(csv.records.size(), 3u);
    EXPECT_EQ(csv.records[0], (std::vector<std::string>{"1", "x,y", "say \"hi\""}));
    // A CR LF inside quotes comes out as a single LF.
    EXPECT_EQ(csv.records[1][1], "line1\nline2");
    EXPECT_EQ(csv.recordLines, (std::vector<int>{2, 4, 6}));

    struct Bad {
        const char* text;
        const char* fragment;
    };
    for (const Bad& b : {Bad{"key\n\"open", "not closed"}, Bad{"key\nab\"c", "quote inside"},
                         Bad{"key\n\"a\"b", "after the closing quote"}, Bad{"", "no header"}}) {
        EXPECT_FALSE(framework::VCsvTable::Parse(b.text, csv, &error)) << b.text;
        EXPECT_NE(error.find(b.fragment), std::string::npos) << error;
    }
}

TEST(TableCsvTest, ImportReportsEveryProblemWithItsPlace) {
    framework::VCsvTable csv;
    std::string error;
    ASSERT_TRUE(framework::VCsvTable::Parse("key,resPath,hiteffect,hitaudio,bogus,#note\n"
                                            "10001,a.prefab,x,2.5,,fine\n"
                                            ",b.prefab,1,1,,,extra\n",
                                            csv, &error));
    framework::BlockSheetData sheet;
    std::vector<framework::VCsvIssue> issues;
    framework::ImportCsv(sheet, csv, issues);
    // Both rows are stored, even the one without a key; problems are reported beside the data and
    // drop no row.
    ASSERT_EQ(sheet.rows().size(), 2u);
    EXPECT_EQ(sheet.rows()[0]->hiteffect, 0);  // unreadable: default
    EXPECT_EQ(sheet.rows()[0]->hitaudio, 2);   // a number cell is rounded, not refused

    auto has = [&](int line, int column, const std::string& fragment) {
        for (const auto& i : issues) {
            if (i.line == line && i.column == column && i.message.find(fragment) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has(1, 5, "not a field"));
    EXPECT_TRUE(has(1, 0, "no column"));  // deadLine
    EXPECT_TRUE(has(2, 3, "not a whole number"));
    EXPECT_TRUE(has(3, 1, "without key"));
    EXPECT_TRUE(has(3, 7, "more cells"));
    // The exact count shows that nothing else is reported: not the column starting with '#', nor
    // the rounding of 2.5.
    EXPECT_EQ(issues.size(), 5u);
}

}  // namespace

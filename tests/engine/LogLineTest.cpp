// What a log line becomes on its way out: colour tags for a terminal or none, a bound on its
// length, binary made printable, and a cause met every frame logged once with its count.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Log.h"

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(LogLineTest, ColourTagsBecomeTerminalColoursOrGo) {
    struct Case {
        const char* line;
        const char* terminal;
        const char* plain;
    };
    const Case cases[] = {
        {"<color=green>发送成功！</color>", "\x1b[32m发送成功！\x1b[0m", "发送成功！"},
        {"a <color=red>b</color> c", "a \x1b[31mb\x1b[0m c", "a b c"},
        {"<color=#FF8000>x</color>", "\x1b[38;2;255;128;0mx\x1b[0m", "x"},
        {"<color=\"yellow\">y</color>", "\x1b[33my\x1b[0m", "y"},
        // The inner tag ends in the outer colour.
        {"<color=red>a<color=green>b</color>c</color>", "\x1b[31ma\x1b[32mb\x1b[0m\x1b[31mc\x1b[0m", "abc"},
        // A tag left open never leaves the terminal coloured.
        {"<color=blue>open", "\x1b[34mopen\x1b[0m", "open"},
        // Unknown colours lose their tags and get no colour.
        {"<color=nope>z</color>", "z\x1b[0m", "z"},
        // Text that only looks like a tag stays.
        {"a < b </color> <colour>", "a < b </color> <colour>", "a < b </color> <colour>"},
        {"no tags", "no tags", "no tags"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Log::ForConsole(c.line, true), c.terminal) << c.line;
        EXPECT_EQ(Log::ForConsole(c.line, false), c.plain) << c.line;
    }
}

TEST(LogLineTest, SinksGetThePartsTextAndALongLineIsCutWithItsLength) {
    LogCapture log;
    Log::Info("<color=green>ok</color>");
    const std::string huge = "CDN资源目录:" + std::string(50000, 'x');
    Log::Warning(huge);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "<color=green>ok</color>");
    EXPECT_LE(lines[1].text.size(), Log::kMaxLineBytes + 64);
    EXPECT_EQ(lines[1].text.rfind("CDN资源目录:xxx", 0), 0u);
    EXPECT_NE(lines[1].text.find(std::to_string(huge.size()) + " bytes"), std::string::npos) << lines[1].text;

    // The cut never splits a character.
    const std::string wide(Log::kMaxLineBytes + 2, 'a');
    const std::string cut = Log::Bounded(wide.substr(0, Log::kMaxLineBytes - 1) + "兑换码");
    EXPECT_EQ(cut.find("\xE5\x85"), std::string::npos) << "no half character";
    EXPECT_EQ(Log::Bounded("short"), "short");
}

TEST(LogLineTest, PrintableKeepsTextAndEscapesBytes) {
    struct Case {
        std::string bytes;
        size_t max;
        std::string shown;
    };
    const Case cases[] = {
        {"ok 200", 80, "ok 200"},
        {std::string("a\0b\n\x7f", 5), 80, "a\\x00b\\x0a\\x7f"},
        {"\xff\xfe"
         "z",
         80, "\\xff\\xfez"},
        {"中文", 80, "中文"},
        {"中文", 4, "中"},               // no half character
        {"\xe4\xb8", 80, "\\xe4\\xb8"},  // a character cut short is bytes
        {"abcdef", 3, "abc"},
        {"a\x01", 4, "a"},  // an escape that does not fit is left out whole
    };
    for (const Case& c : cases) EXPECT_EQ(Log::Printable(c.bytes, c.max), c.shown) << c.shown;
}

TEST(LogLineTest, ARepeatedCauseIsLoggedOnceThenWithItsCount) {
    LogCapture log;
    engine::RepeatedLog repeated;
    for (int i = 0; i < 450; ++i)
        repeated.Write(LogLevel::Error, "unreadable", "存档读取失败,key = RemoveAD");
    repeated.Write(LogLevel::Error, "other", "another cause");
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "存档读取失败,key = RemoveAD");
    EXPECT_EQ(lines[1].text, "存档读取失败,key = RemoveAD (10 times)");
    EXPECT_EQ(lines[2].text, "存档读取失败,key = RemoveAD (100 times)");
    EXPECT_EQ(lines[3].text, "another cause");
    EXPECT_EQ(repeated.Count("unreadable"), 450);
}

}  // namespace

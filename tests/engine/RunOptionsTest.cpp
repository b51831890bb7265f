/*
 * Feeds argument lists to RunOptions::Parse and checks the fields it fills, the input it refuses
 * and the help text that goes with it. The help is held to the parsers: flags from the table are
 * parsed back as arguments, and example lines found in the text go through InputScript::Parse. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "engine/runtime/InputScript.h"
#include "engine/runtime/RunOptions.h"

using engine::RunOptions;

// The values differ from one another, so a value stored in the wrong field makes a check fail.
TEST(RunOptionsTest, ReadsEveryFlag) {
    RunOptions o;
    std::string err;
    ASSERT_TRUE(o.Parse({"--headless", "--frames", "120", "--screenshot", "a.png", "--screenshot-at", "60",
                         "--data-dir", "/d", "--package", "/p", "--input", "in.txt", "--record", "rec.txt", "--seed",
                         "7", "--clock", "2026-01-02 03:04:05", "--screen", "1080x2340", "--splash-seconds", "0"},
                        err))
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.screenshotAt, 60);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.packageDir, "/p");
    EXPECT_EQ(o.inputFile, "in.txt");
    EXPECT_EQ(o.recordFile, "rec.txt");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.clock, "2026-01-02 03:04:05");
    EXPECT_EQ(o.screenWidth, 1080);
    EXPECT_EQ(o.screenHeight, 2340);
    // Fresh objects give the defaults. They differ from the parsed size, so the checks above
    // cannot pass on untouched fields.
    EXPECT_EQ(RunOptions{}.screenWidth, 540);
    EXPECT_EQ(RunOptions{}.screenHeight, 960);
    // Zero is a valid setting of its own; -1 marks a flag that was not given.
    EXPECT_EQ(o.splashSeconds, 0);
    EXPECT_EQ(RunOptions{}.splashSeconds, -1);
}

TEST(RunOptionsTest, RejectsBadInput) {
    // Each inner list is one command line. "12x" must fail although it starts with a number, and
    // "0x900" has the right form but a zero width.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--frames"},
                                                                               {"--frames", "0"},
                                                                               {"--frames", "12x"},
                                                                               {"--seed", "-1"},
                                                                               {"--clock", "yesterday"},
                                                                               {"--bogus"},
                                                                               {"--screenshot-at", "abc"},
                                                                               {"--screen", "1080"},
                                                                               {"--screen", "0x900"},
                                                                               {"--screen", "axb"},
                                                                               {"--screen"},
                                                                               {"--record"},
                                                                               {"--splash-seconds", "-2"}}) {
        // A fresh error string per case keeps the message of one case from satisfying the check of
        // the next.
        RunOptions o;
        std::string err;
        EXPECT_FALSE(o.Parse(args, err)) << args[0];
        EXPECT_FALSE(err.empty());
    }
}

// --help names every flag of the table, the default data folder, the input-script format and
// the back key; --version is a flag of its own.
TEST(RunOptionsTest, HelpDescribesEveryFlagTheDataFolderTheScriptAndTheKeys) {
    const std::string help = RunOptions::Help("bounce");
    // With an empty table the loop below would check nothing and still pass.
    ASSERT_FALSE(RunOptions::Flags().empty());
    for (const RunOptions::Flag& f : RunOptions::Flags()) {
        EXPECT_NE(help.find(f.name), std::string::npos) << f.name;
        EXPECT_NE(help.find(f.help), std::string::npos) << f.name;
        RunOptions o;
        std::string err;
        std::vector<std::string> args = {f.name};
        const std::string name = f.name;
        // "5" serves for flags without a fixed format. A new flag that takes a value but refuses
        // "5" needs its own sample here.
        if (f.value) args.push_back(name == "--clock" ? "2026-01-02 03:04:05" : name == "--screen" ? "540x960" : "5");
        EXPECT_TRUE(o.Parse(args, err)) << f.name << ": " << err;
    }
    EXPECT_NE(help.find(RunOptions::DefaultDataDir("bounce")), std::string::npos);
    EXPECT_NE(help.find("$XDG_DATA_HOME/bounce"), std::string::npos);
    EXPECT_NE(help.find("120 down 270 800"), std::string::npos) << "the input-script format";
    EXPECT_NE(help.find("key escape down"), std::string::npos);
    EXPECT_NE(help.find("Escape = back"), std::string::npos);
    RunOptions o;
    std::string err;
    ASSERT_TRUE(o.Parse({"--version"}, err)) << err;
    EXPECT_TRUE(o.version);
}

// The help's example lines are real script lines, and between them they show every action the
// script reader takes.
TEST(RunOptionsTest, HelpShowsEveryInputScriptAction) {
    using Kind = engine::InputScript::Event::Kind;
    std::istringstream help(RunOptions::Help("bounce"));
    // Group 1 is the script line without its description. In "  120 down 270 800   press" the lazy
    // part stops at the first run of two spaces and yields "120 down 270 800"; with no description
    // it runs to the end of the line.
    const std::regex example(R"(^  (\d+ [a-z]+.*?)(\s{2,}.*)?$)");
    std::set<Kind> shown;
    for (std::string line; std::getline(help, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, example)) continue;
        engine::InputScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(m[1].str(), error)) << line << ": " << error;
        for (const auto& e : script.events()) shown.insert(e.kind);
    }
    // This list is written by hand, so a new kind is only checked once it is added here.
    for (Kind k : {Kind::Down, Kind::Move, Kind::Up, Kind::KeyDown, Kind::Focus, Kind::Text, Kind::Quit})
        EXPECT_TRUE(shown.count(k)) << "action " << static_cast<int>(k) << " missing from --help";
}

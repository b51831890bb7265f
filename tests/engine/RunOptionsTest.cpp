#include <gtest/gtest.h>

#include "engine/runtime/RunOptions.h"

using engine::RunOptions;

TEST(RunOptionsTest, ReadsEveryFlag) {
    RunOptions o;
    std::string err;
    ASSERT_TRUE(o.Parse({"--headless", "--frames", "120", "--screenshot", "a.png", "--screenshot-at", "60",
                         "--data-dir", "/d", "--package", "/p", "--input", "in.txt", "--record", "rec.txt", "--seed", "7",
                         "--clock", "2026-01-02 03:04:05", "--screen", "1080x2340"},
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
    EXPECT_EQ(RunOptions{}.screenWidth, 540);
    EXPECT_EQ(RunOptions{}.screenHeight, 960);
}

TEST(RunOptionsTest, RejectsBadInput) {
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
                                                                               {"--record"}}) {
        RunOptions o;
        std::string err;
        EXPECT_FALSE(o.Parse(args, err)) << args[0];
        EXPECT_FALSE(err.empty());
    }
}

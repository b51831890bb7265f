// The update prompt as a player meets it: the game's executable run headless with the scripted
// platform host announcing version 6 over a saved 5; the prompt is drawn in each language, and
// its button opens the store page of this application.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

using testsupport::GameRun;
using testsupport::ReadText;

// Where the prompt's green button sits, in window pixels.
constexpr int kOkX = 270, kOkY = 700;

// Runs the game once and returns its exit code, log and picture. The name picks the data folder,
// picture and log, so two runs in one test need different names, while platform.json is shared and
// rewritten with the same content.
GameRun Play(const fs::path& dir, const std::string& name, int languageCode, const std::string& input = {}) {
    const fs::path data = dir / name;
    fs::create_directories(data);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the game starts.
    std::ofstream(data / "prefs.json")
        << R"({"ints": {"Pre_language": )" << languageCode << R"(, "check2updateurl": 5}})";
    const fs::path script = dir / "platform.json";
    std::ofstream(script) << R"({"static": {"tolvic.android.sdk.TolvicSDK": )"
                          << R"({"getOnlineParam": {"upgrade_tips": "{version=6}"}}}})";
    const fs::path shot = dir / (name + ".png");
    const fs::path out = dir / (name + ".txt");
    std::string cmd = std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR +
                      "/package --data-dir " + data.string() +
                      " --clock \"2024-05-02 10:00:00\" --seed 7 --platform-script " + script.string() +
                      " --screenshot-at 620 --screenshot " + shot.string();
    if (!input.empty()) {
        const fs::path in = dir / (name + "-input.txt");
        std::ofstream(in) << input;
        // The picture is still taken at frame 620; the extra 80 frames give taps scheduled after
        // it time to act.
        cmd += " --input " + in.string() + " --frames 700";
    } else {
        cmd += " --frames 620";
    }
    cmd += " > " + out.string() + " 2>&1";
    GameRun r;
    const int status = std::system(cmd.c_str());
    // A game ended by a signal has no exit status and is reported as -1, which fails the callers'
    // check for 0.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = ReadText(out);
    // This has to be EXPECT, since a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(engine::LoadPngPixels(shot.string(), r.w, r.h, r.px)) << shot;
    return r;
}

class UpdatePromptShotTest : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("bounce-updateprompt-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(UpdatePromptShotTest, ThePromptIsDrawnInEachLanguage) {
    const GameRun zh = Play(dir, "chinese", 6);
    const GameRun en = Play(dir, "english", 10);
    for (const GameRun* r : {&zh, &en}) {
        SCOPED_TRACE(r == &zh ? "chinese" : "english");
        EXPECT_EQ(r->exitCode, 0) << r->log;
        // The size is asserted first because the pixel reads below use fixed coordinates and would
        // miss or overrun a picture of another size.
        ASSERT_EQ(r->w, 540);
        ASSERT_EQ(r->h, 960);
        // The green update button.
        const uint8_t* ok = r->At(kOkX - 100, kOkY);
        EXPECT_LT(ok[0], 120);
        EXPECT_GT(ok[1], 180);
        EXPECT_LT(ok[2], 140);
    }
    // The same box, its texts in their own language.
    int differing = 0;
    // The area holds 460 x 640 = 294400 pixels, so 2000 differing ones are under one percent,
    // enough for changed lettering.
    for (int y = 120; y < 760; ++y)
        for (int x = 40; x < 500; ++x) differing += std::memcmp(zh.At(x, y), en.At(x, y), 3) != 0;
    EXPECT_GT(differing, 2000);
}

TEST_F(UpdatePromptShotTest, OkOpensTheStorePageWithTheAppId) {
    // The tap goes down at frame 640 and up at 645, between the picture at 620 and the end at 700.
    const GameRun run = Play(dir, "ok", 6,
                             "640 down " + std::to_string(kOkX) + " " + std::to_string(kOkY) + "\n645 up " +
                                 std::to_string(kOkX) + " " + std::to_string(kOkY) + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("open store page https://store.example/store/apps/details?id=com.tolvic.kestrune"),
              std::string::npos)
        << run.log;
}

}  // namespace

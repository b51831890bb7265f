// A purchase the platform delivers while the game runs, as the player sees it: the game's
// executable run headless with the scripted platform host, which re-delivers product "11" (super
// aim and 4000 coins) shortly after start; the reward pop-up is drawn in each language.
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

// Language codes of the preference "Pre_language".
GameRun Play(const fs::path& dir, const std::string& name, int languageCode) {
    const fs::path data = dir / name;
    fs::create_directories(data);
    std::ofstream(data / "prefs.json") << R"({"ints": {"Pre_language": )" << languageCode << "}}";
    const fs::path script = dir / "platform.json";
    std::ofstream(script) << R"({"results": [{"at": 8.0, "code": 2001, "msg": "11,GPA.SHOT"}]})";
    const fs::path shot = dir / (name + ".png");
    const fs::path out = dir / (name + ".txt");
    const std::string cmd = std::string(BOUNCE_APP) + " --headless --package " + BOUNCE_BINARY_DIR +
                            "/package --data-dir " + data.string() +
                            " --clock \"2024-05-02 10:00:00\" --seed 7 --platform-script " + script.string() +
                            " --frames 620 --screenshot " + shot.string() + " > " + out.string() + " 2>&1";
    GameRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = ReadText(out);
    EXPECT_TRUE(engine::LoadPngPixels(shot.string(), r.w, r.h, r.px)) << shot;
    return r;
}

TEST(DeliveryShotTest, TheRewardPopUpShowsTheDeliveredCoinsInEachLanguage) {
    const fs::path dir = fs::temp_directory_path() / ("bounce-deliveryshot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const GameRun zh = Play(dir, "chinese", 6);
    const GameRun en = Play(dir, "english", 10);
    for (const GameRun* r : {&zh, &en}) {
        SCOPED_TRACE(r == &zh ? "chinese" : "english");
        EXPECT_EQ(r->exitCode, 0) << r->log;
        EXPECT_NE(r->log.find("----->deliver product 11 order GPA.SHOT"), std::string::npos) << r->log;
        EXPECT_NE(r->log.find("----->product 11 pop-up coin_tips"), std::string::npos);
        ASSERT_EQ(r->w, 540);
        ASSERT_EQ(r->h, 960);
        // The super-aim tip, opened over the coin pop-up: its yellow close button.
        const uint8_t* ok = r->At(200, 615);
        EXPECT_GT(ok[0], 200);
        EXPECT_GT(ok[1], 150);
        EXPECT_LT(ok[2], 80);
    }
    EXPECT_NE(zh.log.find("游戏语言 Chinese"), std::string::npos);
    EXPECT_NE(en.log.find("游戏语言 English"), std::string::npos);
    // The same box in both; its title and content are drawn in their own language.
    ASSERT_EQ(zh.px.size(), en.px.size());
    EXPECT_EQ(std::vector<uint8_t>(zh.At(270, 540), zh.At(270, 540) + 4),
              std::vector<uint8_t>(en.At(270, 540), en.At(270, 540) + 4));
    int differing = 0;
    for (int y = 260; y < 460; ++y)
        for (int x = 40; x < 500; ++x) differing += std::memcmp(zh.At(x, y), en.At(x, y), 3) != 0;
    EXPECT_GT(differing, 1000);
    fs::remove_all(dir);
}

}  // namespace

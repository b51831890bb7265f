// A level result sent by the game itself: the executable, run headless with a configuration that
// names the local test server as the statistics server, wins level 1 from an input script, and
// the server receives that level's record.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/AppRun.h"
#include "tests/support/PackageWithSettings.h"
#include "tests/support/TestServer.h"

namespace fs = std::filesystem;

namespace {

// The query's value of `key` ("" when absent).
std::string Param(const std::string& query, const std::string& key) {
    const std::string needle = key + "=";
    for (size_t at = 0; at < query.size();) {
        const size_t end = std::min(query.find('&', at), query.size());
        if (query.compare(at, needle.size(), needle) == 0)
            return query.substr(at + needle.size(), end - at - needle.size());
        at = end + 1;
    }
    return {};
}

TEST(StatisticsRunTest, AWonLevelReachesTheStatisticsServer) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.ok());
    const fs::path dir = fs::temp_directory_path() / ("bounce-stats-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The built package with its configuration naming the test server.
    const fs::path built = fs::path(BOUNCE_BINARY_DIR) / "package";
    const fs::path package = dir / "package";
    testsupport::PackageWithSettings(built, package, {{"STATS_URL", server.Url("/statistics")}});
    const fs::path data = dir / "data", log = dir / "run.log";
    const std::string cmd =
        std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + BOUNCE_APP +
        " --headless --splash-seconds 0 --package " + package.string() + " --data-dir " + data.string() +
        " --frames 1800 --input " + BOUNCE_SOURCE_DIR +
        "/tests/app/play_scripts/win_level.txt --seed 7 --clock \"2026-12-26 10:00:00\" > " + log.string() +
        " 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string output = testsupport::ReadText(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_NE(output.find("finishLevel Stage_1"), std::string::npos) << output;

    const auto queries = server.StatisticsQueries();
    ASSERT_EQ(queries.size(), 1u) << output;
    const std::string& q = queries.front();
    EXPECT_EQ(Param(q, "game_name"), "Kestrune");
    EXPECT_EQ(Param(q, "i_param1"), "1") << q;
    EXPECT_EQ(Param(q, "i_param4"), "1") << "a win: " << q;
    EXPECT_EQ(Param(q, "i_param9"), "10001") << q;
    // The score the save keeps for level 1.
    auto save = nlohmann::json::parse(testsupport::ReadText(data / "save.json"));
    auto levels = nlohmann::json::parse(save["StageAllMessageJson"]["value"].get<std::string>());
    EXPECT_EQ(Param(q, "i_param3"), std::to_string(levels["LevelScore"][1].get<int>())) << q;
    fs::remove_all(dir);
}

}  // namespace

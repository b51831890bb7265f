// A downloaded configuration may say where the player's data goes (the content, save and
// statistics servers, the name the save server files copies under) only when it came over https.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/runtime/Log.h"
#include "game/data/MConfig.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;

TEST(GameConfigTest, KeysThatMoveThePlayersDataNeedAnHttpsDownload) {
    struct Case {
        const char* key;
        std::function<std::string(const MConfig&)> field;
    };
    const Case cases[] = {
        {"CDN", [](const MConfig& c) { return c.cdn_url; }},
        {"ARCHIVE_URL", [](const MConfig& c) { return c.archive_url; }},
        {"PRODUCT_NAME", [](const MConfig& c) { return c.product_name; }},
        {"STATS_URL", [](const MConfig& c) { return c.stats_url; }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.key);
        const std::string key = tc.key;
        MConfig c;
        LogCapture log;
        c.AttachConfigs(key + "=https://packaged.example\n", false);
        EXPECT_EQ(tc.field(c), "https://packaged.example");
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "the packaged file is trusted as it is";

        c.AttachConfigs(key + "=http://elsewhere.example\n", true, false);
        EXPECT_EQ(tc.field(c), "https://packaged.example") << "not over plain http";
        EXPECT_TRUE(log.Contains(LogLevel::Warning, key + " in the downloaded configuration is ignored"));

        c.AttachConfigs(key + "=https://moved.example\n", true, true);
        EXPECT_EQ(tc.field(c), "https://moved.example");
        EXPECT_TRUE(log.Contains(LogLevel::Warning,
                                 key + " changed by the downloaded configuration: "
                                       "\"https://packaged.example\" -> \"https://moved.example\""));
    }
    // Other keys come from either download as before.
    MConfig c;
    c.AttachConfigs("WWW_SYNC_NUM=55\nSUPPORT_MAIL=help@x.example", true, false);
    EXPECT_EQ(c.www_max_num, 55);
    EXPECT_EQ(c.support_mail, "help@x.example");
}

}  // namespace

// The online settings over the maker SDK's groups: the update check with its saved version, the
// cross-promotion icon's show rate and counters, the icon reward switch and the store link.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridges/MPandrelModule.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Random.h"
#include "engine/storage/PlayerPrefs.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using engine::PlayerPrefs;

// The module over groups given by the test (the game run reads them from the maker SDK; the
// update prompt's screenshot test goes that way).
class ServedModule : public MPandrelModule {
  public:
    // Keeps the pointer without copying, so the JSON must outlive the module. A module made
    // earlier sees whatever the test puts into that object later.
    explicit ServedModule(const nlohmann::json* groups) : groups_(groups) {}

  protected:
    std::string OnlineGroup(const std::string& name) const override {
        // A group that is not there reads as an empty text. One that is there must hold a JSON
        // string, since get throws on another type.
        return groups_->contains(name) ? (*groups_)[name].get<std::string>() : std::string();
    }

  private:
    const nlohmann::json* groups_;
};

class OnlineSettingsTest : public gametest::DataFixture {
  protected:
    // The groups served from now on (JSON object of group name to text).
    void Groups(const std::string& groupsJson) { groups_ = nlohmann::json::parse(groupsJson); }
    // Each call makes a fresh module over the same groups_, so nothing one module remembers
    // reaches the next. Tests that need it to remember keep one in a local.
    ServedModule Module() const { return ServedModule(&groups_); }
    nlohmann::json groups_ = nlohmann::json::object();
};

TEST_F(OnlineSettingsTest, UpdateCheckPromptsOnceForEachHigherVersion) {
    struct Step {
        const char* version;  // the "version" of group "upgrade_tips"; null: no group
        bool prompts;
        std::optional<int> saved;  // the preference afterwards; none: not written
    };
    // The order matters, as each step starts from the preference the one before it left. The first
    // 5 finds nothing saved, so it is stored without a prompt; 6 is above 5 and prompts once, then
    // its repeat stays quiet. 0, -3, x7 and the lower 4 leave the 6 in place, and 7 prompts again.
    const Step steps[] = {
        {nullptr, false, std::nullopt},
        {"5", false, 5},
        {"5", false, 5},
        {"6", true, 6},
        {"6", false, 6},
        {"0", false, 6},
        {"-3", false, 6},
        {"x7", false, 6},
        {"4", false, 6},
        {"7", true, 7},
    };
    // One module serves the whole walk; Groups assigns into the object it points to, so each
    // step's text reaches it.
    ServedModule module = Module();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.version ? s.version : "no group");
        // For version 6 this builds {"upgrade_tips": "{version=6}"}: the outer braces are JSON,
        // the inner ones belong to the group's own text.
        Groups(s.version ? std::string(R"({"upgrade_tips": "{version=)") + s.version + R"(}"})" : "{}");
        EXPECT_EQ(module.CheckAPKVerson(), s.prompts);
        // Checked apart from the value, because GetInt alone could not tell a missing key from a
        // stored default.
        EXPECT_EQ(PlayerPrefs::HasKey(MPandrelModule::UPDATE_PREF_KEY), s.saved.has_value());
        if (s.saved) {
            EXPECT_EQ(PlayerPrefs::GetInt(MPandrelModule::UPDATE_PREF_KEY), *s.saved);
        }
    }
}

// The steps above try 0 and -3 with a 6 already saved; here nothing is saved, and neither may
// become the first saved version.
TEST_F(OnlineSettingsTest, NonPositiveVersionLeavesAMissingPreferenceMissing) {
    for (const char* v : {"0", "-3"}) {
        Groups(std::string(R"({"upgrade_tips": "{version=)") + v + R"(}"})");
        EXPECT_FALSE(Module().CheckAPKVerson());
        EXPECT_FALSE(PlayerPrefs::HasKey(MPandrelModule::UPDATE_PREF_KEY));
    }
}

TEST_F(OnlineSettingsTest, IconShowRateOfZeroNeverShowsAndOfHundredAlwaysShows) {
    // A fixed seed makes the draws the same on every run.
    engine::Random::Seed(11);
    for (int rate : {0, 100}) {
        SCOPED_TRACE(rate);
        Groups(R"({"in_game_opts": "{icon_show_rate=)" + std::to_string(rate) +
               R"(}{icon_click_max=3}{icon_show_max=1000}{icon_ver=a}"})");
        ServedModule module = Module();
        int shown = 0;
        // The 500 calls stay under icon_show_max=1000, so the show cap cannot be what decides the
        // result.
        for (int i = 0; i < 500; ++i) shown += module.IsNeed2ShowIcon() ? 1 : 0;
        EXPECT_EQ(shown, rate == 0 ? 0 : 500);
    }
}

TEST_F(OnlineSettingsTest, IconCountersResetOnANewIconVersionAndCapTheShows) {
    Groups(R"({"in_game_opts": "{icon_show_rate=100}{icon_click_max=3}{icon_show_max=10}{icon_ver=b}"})");
    // The archive starts on version a with both counters at their caps, 3 clicks and 10 shows. The
    // icon can show only if the change to b clears them first.
    archive()->ClickIconVerson("a");
    archive()->ClickIconTrack(3);
    archive()->ShowIconTrack(10);
    ServedModule module = Module();
    EXPECT_TRUE(module.IsNeed2ShowIcon());
    EXPECT_EQ(archive()->ClickIconVerson(), "b");
    EXPECT_EQ(archive()->ClickIconTrack(), 0);
    archive()->ClickIconTrack(3);
    EXPECT_FALSE(module.IsNeed2ShowIcon());
    // With the clicks back at 0, the show cap alone must refuse.
    archive()->ClickIconTrack(0);
    archive()->ShowIconTrack(10);
    EXPECT_FALSE(module.IsNeed2ShowIcon());

    // Without a click cap the icon never shows.
    Groups(R"({"in_game_opts": "{icon_show_rate=100}{icon_show_max=10}{icon_ver=c}"})");
    EXPECT_FALSE(Module().IsNeed2ShowIcon());
    Groups("{}");
    EXPECT_FALSE(Module().IsNeed2ShowIcon());
}

TEST_F(OnlineSettingsTest, IconRewardOnlyBeforeTheFirstCountedClick) {
    struct Case {
        const char* swt;
        int clicks;
        bool reward;
    };
    // The reward needs the switch at exactly 1 and no counted click; a word such as yes counts as
    // off.
    const Case cases[] = {{"1", 0, true}, {"1", 1, false}, {"0", 0, false}, {"yes", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.swt) + " / " + std::to_string(c.clicks));
        Groups(std::string(R"({"in_game_opts": "{free_coin_swt=)") + c.swt + R"(}"})");
        archive()->ClickIconTrack(c.clicks);
        EXPECT_EQ(Module().IsNeed2GetIconReward(), c.reward);
    }
}

TEST_F(OnlineSettingsTest, EventLinkIsReadAgainWhileEmptyAndSwitchCountsAbsentAsOff) {
    Groups("{}");
    ServedModule module = Module();
    EXPECT_EQ(module.GetFacebookEventURL(), "");
    EXPECT_FALSE(module.IsShowFacebookEvent());
    // The same module answered with an empty link before, so this fails if it kept that empty
    // answer.
    Groups(R"({"in_game_url": "{FB_event_icon_url=https://social.example/e}"})");
    EXPECT_EQ(module.GetFacebookEventURL(), "https://social.example/e");
}

TEST(StoreLinkTest, OnlyWebAddressesMakeALinkWithTheAppId) {
    const std::string id = engine::Application::identifier();
    EXPECT_FALSE(id.empty());
    // A base with or without its trailing slash gives the same path, with no doubled slash.
    EXPECT_EQ(MPandrelModule::StoreDetailsLink("https://store.example/"),
              "https://store.example/store/apps/details?id=" + id);
    EXPECT_EQ(MPandrelModule::StoreDetailsLink("http://store.example"),
              "http://store.example/store/apps/details?id=" + id);
    // Refused are an empty text, other schemes, a missing scheme, and http or https with no host
    // after the slashes.
    for (const char* bad :
         {"", "javascript:alert(1)", "store.example", "file:///etc", "https://", "http:///x"})
        EXPECT_EQ(MPandrelModule::StoreDetailsLink(bad), "") << bad;
}

}  // namespace

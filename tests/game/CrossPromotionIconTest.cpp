// The cross-promotion icon on home and the level end with the game running in process and the
// scripted platform host serving the online settings: how often it shows, what a tap opens,
// counts and pays, links that must not open, and both panels drawn with the icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridges/MItemIconComponent.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/render/Display.h"
#include "engine/render/Texture.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MVipPanels.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace fs = std::filesystem;

namespace {

using framework::V;

// The name the scripted host's journal gives an analytics call; the event's own name is its second
// argument, args[1].
constexpr const char* kEventClass = "tolvic.android.sdk.TolvicAnalyticsEvent.onEvent";

// Online settings with the icon on both panels in style 4, shown at `rate` percent, and the links.
std::string Settings(int rate, const std::string& homeLink,
                     const std::string& endLink = "http://games.example/end") {
    // Each value is one string of {name=value} groups inside the JSON, so a rate of 100 reads
    // {icon_show_rate=100}{icon_click_max=50} and so on. The links are pasted in unescaped: a
    // quote or backslash in one would break the JSON.
    return R"({"static": {"tolvic.android.sdk.TolvicSDK": {"getOnlineParam": {)"
           R"("in_game_opts": "{icon_show_rate=)" +
           std::to_string(rate) +
           R"(}{icon_click_max=50}{icon_show_max=500}{icon_ver=1}{free_coin_swt=1}",)"
           R"("in_game_url": "{guide_icon_url_home=)" +
           homeLink + "}{guide_icon_url_result=" + endLink +
           R"(}", "in_app_opts": "{guide_icon_swt=1}{result_icon_swt=1}{guide_icon_type=4}"}},)"
           R"("tolvic.android.sdk.TolvicAnalyticsEvent": {}}})";
}

// Start installs the settings and launches the game, Open shows a panel afresh, and Icon and Shown
// look at what it made. A tap's effects are then read from three places: opened_ for links, the
// host's journal for events and the archive for counts and coins.
class CrossPromotionIconTest : public gametest::LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        // Stands in for the browser: links land in opened_, and true reports them as opened.
        TolvicSDKUtil::SetLinkOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // The game stops first, as it may still use the opener and the host. The opener is then
        // cleared because its lambda holds this fixture's pointer and would outlive it.
        LaunchedGameTest::TearDown();
        TolvicSDKUtil::SetLinkOpener(nullptr);
        host_.reset();
    }
    void Start(const std::string& settings) {
        // The host has to be there before Launch, so that the game finds its settings from the
        // first frame.
        host_.emplace(settings);
        {
            // A player with levels behind them: a first-time player would land in level 1 instead
            // of home. The inner block lets go of the save before the game starts.
            auto save = SaveBeforeStart();
            save->UnlockedStageCount(3);
            save->MFirstEntryLevel_01(false);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
    }
    std::shared_ptr<framework::VUIModule> ui() const { return V::UIModule(); }
    template <class P>
    std::shared_ptr<P> Open(const framework::ObjectArray& args = {}) {
        // Closing first makes each call a real opening with a new draw of the icon's chance, which
        // the counts over 40 openings rely on.
        ui()->ClosePanel(std::vector<framework::VEntry::Type>{}, true);
        Frames(3);
        ui()->OpenPanel<P>(true, nullptr, args);
        auto panel = ui()->GetPanel<P>();
        for (int i = 0; i < 300 && !panel->isOpened(); ++i) Frame();
        EXPECT_TRUE(panel->isOpened());
        ui()->ClosePanel<MVipFullPanel>(true);  // the subscription offer home may put in front
        Frames(3);
        return panel;
    }
    // The icon hanging in the panel's slot, if one was made.
    template <class P>
    MIconCompView* Icon(const std::shared_ptr<P>& panel) const {
        engine::RectTransform* slot = panel->view()->icon_recttransform();
        for (engine::Transform* child : slot->gameObject()->transform().children())
            if (auto* view = child->gameObject()->template GetComponent<MIconCompView>()) return view;
        return nullptr;
    }
    // Active alone is not enough: a button whose local x is not 0 has been moved out of its place
    // and counts as hidden. A null icon, as Icon returns when none was made, is not shown either.
    static bool Shown(MIconCompView* icon) {
        return icon && icon->gameObject()->activeInHierarchy() &&
               icon->icon_button()->gameObject()->transform().localPosition().x == 0;
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        // Calls may still be on their way to the host, so the journal is read only once it is
        // idle.
        host_->host().WaitIdle();
        for (const auto& e : host_->host().journal())
            if (e.kind == "static" && e.name == kEventClass && e.args.size() >= 2) out.push_back(e.args[1]);
        return out;
    }

    std::optional<testsupport::ScriptedHostScope> host_;
    std::vector<std::string> opened_;
};

// Home opened 40 times: how often the icon showed, and the shows the save counted.
// (One launch per test: the platform singletons are made once per process.)
TEST_F(CrossPromotionIconTest, RateZeroNeverShows) {
    Start(Settings(0, "https://games.example/home"));
    int shown = 0;
    for (int i = 0; i < 40; ++i) shown += Shown(Icon(Open<MHomePanel>()));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(archive()->ShowIconTrack(), 0);
}

TEST_F(CrossPromotionIconTest, RateHundredAlwaysShows) {
    Start(Settings(100, "https://games.example/home"));
    const int before = archive()->ShowIconTrack();  // home as the game opened it at the start
    int shown = 0;
    for (int i = 0; i < 40; ++i) shown += Shown(Icon(Open<MHomePanel>()));
    EXPECT_EQ(shown, 40);
    // Each opening counts once; the opening at launch is already in before.
    EXPECT_EQ(archive()->ShowIconTrack(), before + 40);
}

TEST_F(CrossPromotionIconTest, ATapOpensTheLinkAndPaysOnlyTheFirstTime) {
    Start(Settings(100, "http://games.example/home"));
    auto home = Open<MHomePanel>();
    MIconCompView* icon = Icon(home);
    ASSERT_TRUE(Shown(icon));
    EXPECT_TRUE(icon->reward_image()->gameObject()->activeSelf()) << "the reward is due";
    EXPECT_TRUE(icon->quan_recttransform()->gameObject()->activeSelf()) << "style 4 rings the icon";
    const int coins = archive()->GameCoin();
    icon->icon_button()->onClick.Invoke();
    EXPECT_EQ(opened_, std::vector<std::string>{"http://games.example/home"});
    // The whole list is compared, so a second event for the same tap would fail too.
    EXPECT_EQ(EventNames(), std::vector<std::string>{"Guide_btn_home"});
    EXPECT_EQ(archive()->GameCoin(), coins + MItemIconComponent::REWARD_COINS);
    EXPECT_EQ(archive()->ClickIconTrack(), 1);
    EXPECT_FALSE(Shown(icon)) << "a tap hides the icon";
    Frames(30);
    EXPECT_TRUE(ui()->GetPanel<MGiftTipsPanel>()->isOpened()) << "the reward pop-up";

    // The level end's icon, after the reward: the link and the count, no coins.
    auto end = Open<MOverPanel>({MOverPanelArgs(800, 2, false, 3)});
    MIconCompView* endIcon = Icon(end);
    ASSERT_TRUE(Shown(endIcon));
    EXPECT_FALSE(endIcon->reward_image()->gameObject()->activeSelf());
    const int after = archive()->GameCoin();
    endIcon->icon_button()->onClick.Invoke();
    EXPECT_EQ(opened_.back(), "http://games.example/end");
    EXPECT_EQ(EventNames().back(), "Guide_btn_result");
    EXPECT_EQ(archive()->GameCoin(), after);
    EXPECT_EQ(archive()->ClickIconTrack(), 2);
}

TEST_F(CrossPromotionIconTest, LinksThatAreNoWebAddressNeitherOpenNorCount) {
    Start(Settings(100, "https://games.example/home"));
    for (const char* link : {"javascript:alert(1)", "", "ftp://games.example/x", "//games.example/home",
                             "file:///etc/passwd", "http:/games.example"}) {
        SCOPED_TRACE(link);
        // Replaces the settings under the running game; the next opening of home must read the new
        // link.
        host_.emplace(Settings(100, link));
        MIconCompView* icon = Icon(Open<MHomePanel>());
        // A bad link does not keep the icon away. It is refused at the tap, which still hides the
        // icon but opens, sends, pays and counts nothing.
        ASSERT_TRUE(Shown(icon));
        const int coins = archive()->GameCoin();
        icon->icon_button()->onClick.Invoke();
        EXPECT_TRUE(opened_.empty());
        EXPECT_TRUE(EventNames().empty());
        EXPECT_EQ(archive()->GameCoin(), coins);
        EXPECT_EQ(archive()->ClickIconTrack(), 0);
        EXPECT_FALSE(Shown(icon));
    }
}

TEST_F(CrossPromotionIconTest, HomeAndTheLevelEndAreDrawnWithTheIcon) {
    engine::DisplayConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(engine::Display::Open(cfg));
    loop_.render = [] { engine::Display::RenderFrame(); };
    Start(Settings(100, "https://games.example/home"));
    Frames(400);  // the first loading screen's splashes
    auto shoot = [&](const std::string& name) {
        Frames(100);
        engine::Display::RenderFrame();
        const fs::path file = fs::path(BOUNCE_BINARY_DIR) / "screenshots" / (name + ".png");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(engine::Display::SaveScreenshot(file.string()));
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_TRUE(engine::LoadPngPixels(file.string(), w, h, px));
        return std::make_tuple(w, h, px);
    };
    // The icon's orange disc in its slot.
    auto orange = [](int w, const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                // Four bytes a pixel. Red above 230, green from 131 to 169 and blue below 40 is
                // orange; each match adds 1.
                n += p[0] > 230 && p[1] > 130 && p[1] < 170 && p[2] < 40;
            }
        return n;
    };
    auto home = Open<MHomePanel>();
    ASSERT_TRUE(Shown(Icon(home)));
    auto [w, h, px] = shoot("icon_home");
    // The slot lies in the left quarter at middle height: on a picture of 720 x 1280 that is x 0
    // to 179 and y 384 to 895.
    EXPECT_GT(orange(w, px, 0, h * 30 / 100, w / 4, h * 70 / 100), 1000);
    auto end = Open<MOverPanel>({MOverPanelArgs(800, 3, true, 3)});
    ASSERT_TRUE(Shown(Icon(end)));
    auto [w2, h2, px2] = shoot("icon_level_end");
    // Here the slot is at the top left, so the same picture size would give y 0 to 383.
    EXPECT_GT(orange(w2, px2, 0, 0, w2 / 4, h2 * 30 / 100), 1000);
    engine::Display::Close();
}

}  // namespace

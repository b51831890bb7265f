// The game's UI module holds every game panel, in its place, with its template, kind and depth,
// and each of them opens by its type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "game/screens/MPanel.h"
#include "game/screens/MUIModule.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;

namespace {

// The depth expected of panels that have no fixed number of their own.
constexpr int kDynamic = VDefine::Panel_Dynamic_Depth;

// One expected registration. The names are compared letter for letter, so the uneven spelling and
// case in the table below must match the code.
struct Registered {
    const char* type;
    const char* prefab;
    MPanelType kind;
    int fixDepth;
};

// The order counts: row i is compared with the i-th game panel of the module. A panel registered
// in the middle needs its row at the same place, or the rows after it fail too.
const std::vector<Registered> kRegistry = {
    {"MFirstLoadingPanel", "first_loading_panel", MPanelType::Full, 1000},
    {"MHomePanel", "home_panel", MPanelType::Full, kDynamic},
    {"MGamePanel", "game_panel", MPanelType::Full, kDynamic},
    {"MPausePanel", "pause_panel", MPanelType::Full, kDynamic},
    {"MRevivePanel", "revive_panel", MPanelType::Full, kDynamic},
    {"MOverPanel", "over_panel", MPanelType::Full, kDynamic},
    {"MRatePanel", "rate_panel", MPanelType::Middle, kDynamic},
    {"MStarRatePanel", "starrate_panel", MPanelType::Middle, kDynamic},
    {"MThankPanel", "thank_panel", MPanelType::Middle, kDynamic},
    {"MShopPanel", "shop_panel", MPanelType::Full, kDynamic},
    {"MChallengePanel", "challenge_panel", MPanelType::Full, kDynamic},
    {"MGotFBRewardPanel", "reward_panel", MPanelType::Full, kDynamic},
    {"MErrorTipPanel", "error_tips_panel", MPanelType::Middle, kDynamic},
    {"MGiftTipsPanel", "giftTips_panel", MPanelType::Full, kDynamic},
    {"MDailyGiftPanel", "dailyGift_panel", MPanelType::Middle, kDynamic},
    {"MPropTipsPanel", "propTips_panel", MPanelType::Middle, kDynamic},
    {"MPlayerPanel", "player_panel", MPanelType::Full, kDynamic},
    {"MTaskPanel", "task_panel", MPanelType::Full, kDynamic},
    {"MUploadPanel", "upload_panel", MPanelType::Full, kDynamic},
    {"MContrastPanel", "contrast_panel", MPanelType::Full, kDynamic},
    {"MWaitingPanel", "waiting_panel", MPanelType::Full, kDynamic},
    {"MConfirmPanel", "confirm_panel", MPanelType::Full, kDynamic},
    {"MPromotionPanel", "promotion_panel", MPanelType::Middle, kDynamic},
    {"MVipFullPanel", "vipfull_panel", MPanelType::Full, kDynamic},
    {"MVipPopPanel", "vippop_panel", MPanelType::Full, kDynamic},
    {"MSuperAimTipPanel", "superaimtips_panel", MPanelType::Middle, kDynamic},
    {"MVipTipPanel", "viptip_panel", MPanelType::Middle, kDynamic},
    {"MGameStartPanel", "gamestart_panel", MPanelType::Middle, 500},
    {"MFreegemPanel", "freegems_panel", MPanelType::Middle, kDynamic},
    {"MAdPrizePanel", "adprize_panel", MPanelType::Middle, kDynamic},
    {"MAdPropPrizePanel", "adpropprize_panel", MPanelType::Middle, kDynamic},
    {"MSettingpanel", "setting_panel", MPanelType::Full, kDynamic},
    {"MSuperaimSalePanel", "SuperAimBuy_panel", MPanelType::Full, kDynamic},
    {"MaddBallTipPanel", "addBallTips_panel", MPanelType::Full, kDynamic},
    {"MNewSettingpanel", "newsetting_panel", MPanelType::Full, kDynamic},
    {"MAboutUsPanel", "aboutus_panel", MPanelType::Full, kDynamic},
    {"MRedemptionPanel", "redemption_panel", MPanelType::Full, kDynamic},
    {"MDailySharePanel", "dailyshare_panel", MPanelType::Full, kDynamic},
    {"MNewPlayerGiftPanel", "newplayergift_panel", MPanelType::Full, kDynamic},
    {"MShowGiftPanel", "showgift_panel", MPanelType::Middle, kDynamic},
    {"MSpecialFestivalRewardPanel", "hlwreward_panel", MPanelType::Full, kDynamic},
    {"MOldToNewPanel", "oldtonew_panel", MPanelType::Full, 1500},
    {"MDataErrorPanel", "dataerror_panel", MPanelType::Middle, 100},
    {"MPandrelVersonPanel", "verson_panel", MPanelType::Full, kDynamic},
};

// Has a type of its own but is not in the module's list, which makes it the case for a refused
// open.
class UnknownPanel : public MPanel {
    ENGINE_TYPE(UnknownPanel, MPanel)
  public:
    UnknownPanel() : MPanel("unknown_panel") {}
};

class UIModuleRegistryTest : public UiFixture {
  protected:
    void SetUp() override {
        // Must be set before the base set-up, which starts the entry that calls it; set later, the
        // test would run on another UI module.
        UiEntry::makeUiModule = [] { return std::make_shared<MUIModule>(); };
        UiFixture::SetUp();
    }
    void TearDown() override {
        // The entry goes first, then the static hook is cleared, so later tests that use UiEntry
        // don't get the game's module.
        UiFixture::TearDown();
        UiEntry::makeUiModule = nullptr;
    }
    // The game's panels as the module holds them: the framework's other loading panel, which
    // stays first, left out.
    std::vector<VPanelPtr> GamePanels() const {
        // Keeps the module's order, which the registry test depends on. Entries that are not
        // panels fail the cast and are skipped.
        std::vector<VPanelPtr> panels;
        for (const VLogicPtr& logic : ui->allLogicList())
            if (auto panel = LogicCast<VPanel>(logic); panel && !LogicCast<VOtherLoadingPanel>(panel))
                panels.push_back(panel);
        return panels;
    }
};

TEST_F(UIModuleRegistryTest, EveryGamePanelIsRegisteredInItsPlaceWithTemplateKindAndDepth) {
    auto panels = GamePanels();
    // Has to stop the test on a mismatch, because the loop below indexes panels by the table's
    // size and would read past the end of a shorter list.
    ASSERT_EQ(panels.size(), kRegistry.size());
    // The one extra entry is the framework's other loading panel, which GamePanels leaves out.
    // Together with the check above this shows that the list holds nothing else, such as a logic
    // that isn't a panel.
    EXPECT_EQ(ui->allLogicList().size(), kRegistry.size() + 1);
    for (size_t i = 0; i < kRegistry.size(); ++i) {
        const Registered& want = kRegistry[i];
        SCOPED_TRACE(want.type);
        const VPanelPtr& panel = panels[i];
        // The std::string makes this a comparison of text; want.type is a bare character pointer.
        EXPECT_EQ(std::string(panel->GetType()->name), want.type);
        EXPECT_EQ(panel->prefabName(), want.prefab);
        EXPECT_EQ(panel->fixDepth(), want.fixDepth);
        // The kind belongs to MPanel, so for a panel that doesn't derive from it the table's kind
        // is not checked.
        if (auto game = LogicCast<MPanel>(panel)) {
            EXPECT_EQ(game->panelType(), want.kind);
        }
    }
}

TEST_F(UIModuleRegistryTest, EachGamePanelOpensByItsTypeAndAnUnknownTypeIsRefused) {
    // Walks a copy of the list, so opening and closing panels can't disturb the loop.
    for (const VPanelPtr& panel : GamePanels()) {
        // The first loading panel closes itself once loading is over; the in-game bar needs the
        // play scene and has its own tests.
        if (LogicCast<VFirstLoadingPanel>(panel) || panel->prefabName() == "game_panel") continue;
        SCOPED_TRACE(panel->GetType()->name);
        EXPECT_TRUE(ui->OpenPanel(panel->GetType(), true, nullptr));
        // An accepted open is not yet an open panel: frames have to run before the state changes,
        // and the same goes for closing.
        EXPECT_GT(FramesUntil([&] { return panel->isOpened(); }), 0);
        // Closed before the next one opens, so a panel is tried without the earlier ones still on
        // screen.
        ui->ClosePanel(panel->GetType(), true);
        EXPECT_GT(FramesUntil([&] { return panel->isClosed(); }), 0);
    }
    // Capturing starts after the loop, so the message found below can't come from the panels
    // opened there.
    engine::LogCapture log;
    EXPECT_FALSE(ui->OpenPanel<UnknownPanel>(true));
    // The message must carry the refused type's name, so that the log tells which panel lacks its
    // registration.
    EXPECT_TRUE(log.Contains("UnknownPanel,未注册，无法打开!"));
}

}  // namespace

// The bridges in the whole game started in process: the pop-ups of a delivery, coins from the
// maker SDK's task rewards, and a device without an activity that is never called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridges/SDKManager.h"
#include "bridges/TolvicAndroidSDK.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

class SdkInGameTest : public gametest::LaunchedGameTest {
  protected:
    void LaunchWithSave() {
        {
            auto save = SaveBeforeStart();
            save->GameCoin(350);
            save->UnlockedStageCount(3);
            save->MFirstEntryLevel_01(false);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        Frames(30);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60)); }
};

TEST_F(SdkInGameTest, WithoutAScriptNothingReachesThePlatform) {
    engine::PlatformHost::Install(std::make_unique<testsupport::CountingHost>());
    ASSERT_NO_FATAL_FAILURE(LaunchWithSave());
    Seconds(60);  // banner rotation and the idle interstitial both come due
    EXPECT_EQ(testsupport::CountingHost::calls, 0);
    engine::PlatformHost::Install(nullptr);
}

TEST_F(SdkInGameTest, AnAdFreePlayerIsShownNoIdleInterstitialAndNoBanner) {
    testsupport::ScriptedHostScope platform("{}");
    {
        auto save = SaveBeforeStart();
        save->RemoveAD(MArchiveModule::MISTERYCOUNT);
    }
    ASSERT_NO_FATAL_FAILURE(LaunchWithSave());
    Seconds(100);  // two idle stretches and several banner periods
    platform->WaitIdle();
    EXPECT_EQ(platform->Count("activity", "showInterstitial"), 0);
    EXPECT_EQ(platform->Count("activity", "showBanner"), 0);
}

TEST_F(SdkInGameTest, SuperAimAndCoinsShowTheSuperAimTipFirst) {
    testsupport::ScriptedHostScope platform(
        R"({"products": {"11": {"result": "delivered", "order": "GPA.11"}}})");
    ASSERT_NO_FATAL_FAILURE(LaunchWithSave());
    auto ui = framework::V::UIModule();
    ASSERT_TRUE(ui);
    // The store's least forms, registered as the game's UI module will.
    ui->AddLogic(std::make_shared<MSuperAimTipPanel>(), true);
    ui->AddLogic(std::make_shared<MShowGiftPanel>(), true);
    const int coins = archive()->GameCoin();
    int paid = 0;
    SDKManager::Instance()->AddAction("payCoins", [&] { ++paid; });
    engine::LogCapture log;
    SDKManager::Instance()->Pay("11");
    Seconds(2);
    std::vector<std::string> popups;  // in the order they were asked for
    for (const auto& line : log.Lines())
        if (line.text.rfind("----->product 11 pop-up ", 0) == 0) popups.push_back(line.text.substr(24));
    EXPECT_EQ(popups, (std::vector<std::string>{"superaim_tip", "coin_tips"}));
    EXPECT_TRUE(ui->GetPanel<MSuperAimTipPanel>()->isOpened());
    EXPECT_EQ(archive()->GameCoin(), coins + 4000);
    EXPECT_TRUE(archive()->IsSuperAimPlayer());
    EXPECT_EQ(paid, 1);
    auto tips = ui->GetPanel<MGiftTipsPanel>();
    ASSERT_TRUE(tips);
    EXPECT_TRUE(tips->isOpened());
    EXPECT_EQ(tips->args().number, 4000);
}

// The biggest coin pack on an almost full balance: the balance stops at the ceiling and the
// pop-up shows the coins that fitted.
TEST_F(SdkInGameTest, ACoinPackOnAnAlmostFullBalanceShowsWhatFitted) {
    testsupport::ScriptedHostScope platform(R"({"products": {"6": "delivered"}})");
    ASSERT_NO_FATAL_FAILURE(LaunchWithSave());
    archive()->GameCoin(2147480000);
    SDKManager::Instance()->Pay("6");
    Seconds(2);
    EXPECT_EQ(archive()->GameCoin(), counters::CEILING);
    auto tips = framework::V::UIModule()->GetPanel<MGiftTipsPanel>();
    ASSERT_TRUE(tips);
    EXPECT_TRUE(tips->isOpened());
    EXPECT_EQ(tips->args().number, counters::CEILING - 2147480000);
}

TEST_F(SdkInGameTest, TaskRewardsOfTheMakerSdkGiveCoinsOnlyWhenWellFormed) {
    ASSERT_NO_FATAL_FAILURE(LaunchWithSave());
    // Message times count from the host's first frame, here the first after the launch.
    testsupport::ScriptedHostScope platform(R"({"messages": [
        {"at": 1, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "diamonds,-5"},
        {"at": 1, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "diamonds,99999999999"},
        {"at": 1, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "diamonds,x"},
        {"at": 1, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "diamonds,5,1"},
        {"at": 1, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "gold,5"},
        {"at": 3, "object": "(singleton) TolvicAndroidSDK", "method": "GetTaskRewardsCallBack", "arg": "diamonds,5"}]})");
    TolvicAndroidSDK::EnsureReceiver();  // as on a device with an activity
    const int coins = archive()->GameCoin();
    auto tips = framework::V::UIModule()->GetPanel<MGiftTipsPanel>();
    ASSERT_TRUE(tips);
    Seconds(2);
    EXPECT_EQ(archive()->GameCoin(), coins);
    EXPECT_FALSE(tips->isOpening() || tips->isOpened());
    Seconds(2);
    EXPECT_EQ(archive()->GameCoin(), coins + 5);
    EXPECT_TRUE(tips->isOpening() || tips->isOpened());
    EXPECT_EQ(tips->args().number, 5);
}

}  // namespace

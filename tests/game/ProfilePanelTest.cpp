// The profile's progress lines and account state, and the waiting panel's limit, on their
// shipped templates over tables made for the case.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Log.h"
#include "framework/core/VTools.h"
#include "game/data/MArchiveModule.h"
#include "game/store/MSettingPanels.h"
#include "tests/game/ScreenTestSupport.h"

namespace {

using namespace gametest;

class ProfilePanelTest : public ScreenFixture {
  protected:
    void SetUp() override {
        SetUpScreens({{"assets/vpanels/", "player_panel"}, {"assets/vpanels/", "waiting_panel"}});
        std::string levels =
            "key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore,#note\n"
            "9999,9999,0,0,0,V1.0.0,,0,version\n";
        for (int i = 1; i <= 60; ++i)
            levels += std::to_string(10000 + i) + "," + std::to_string(i) + ",9,1,5,,,0,\n";
        LoadTable("LevelInfoSheetData", levels);
        std::string balls =
            "key,resPath,newCol,ReboundCol,copyCol,specialIndex,shopIndex,rewardType,standSize,"
            "price,speed,hiteffect,shootsound,buysound,#note\n";
        for (int i = 1; i <= 10; ++i)
            balls += std::to_string(10000 + i) +
                     ",bundle_resources/assets/vmodels/balls/"
                     "ball_white.prefab,,,,-1,0,0,0.25,0,18,0,10014,10018,\n";
        LoadTable("BallSheetData", balls);
        LoadShippedTable("StagesplitSheetData");
        archive_ = V::ArchiveModule<MArchiveModule>();
        ASSERT_TRUE(archive_);
    }
    std::shared_ptr<MArchiveModule> archive_;
};

TEST_F(ProfilePanelTest, ShowsProgressAgainstTheTablesAndTheAccountState) {
    archive_->UnlockedStageCount(12);
    for (int level = 1; level <= 10; ++level) archive_->SetStageStarsByIndexToJson(level, 2);
    archive_->UnlockedBalls({10001, 10002, 10003});
    archive_->GameCoin(450);
    auto profile = OpenAndWait<MPlayerPanel>();
    ASSERT_TRUE(profile && profile->view());
    MPlayerPanelView* v = profile->view();
    EXPECT_EQ(archive_->GetAllStarsCount(), 20);
    EXPECT_EQ(v->msg11_text()->text, "12/60");
    EXPECT_EQ(v->msg21_text()->text, "20/180");
    EXPECT_EQ(v->msg31_text()->text, "0/7");  // the shipped stage-split rows; the first number is always 0
    EXPECT_EQ(v->msg41_text()->text, "3/10");
    EXPECT_EQ(v->msg51_text()->text, "450");
    EXPECT_EQ(v->msg10_text()->text, VTools::GetLanguageText(116001));
    EXPECT_EQ(v->msg50_text()->text, VTools::GetLanguageText(116008));

    // No account bound: the guest.
    EXPECT_EQ(v->login_text()->text, VTools::GetLanguageText(116005));
    EXPECT_EQ(v->player_text()->text, VTools::GetLanguageText(116021));
    EXPECT_EQ(SpriteName(v->player_image()), "btn_id_b");
    EXPECT_EQ(v->login_button()->gameObject()->GetComponent<engine::Image>()->color,
              engine::Color::FromRgba8(86, 118, 202, 255));

    // The login goes to the social module; without one it only logs, and the guest stays.
    engine::LogCapture log;
    v->login_button()->onClick.Invoke();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no social login module"));
    EXPECT_EQ(v->player_text()->text, VTools::GetLanguageText(116021));

    // Bound, first without a saved name, then with one.
    ASSERT_TRUE(V::ArchiveModule()->BindAccountInfo("FBAndroid", "1234"));
    profile->UpdateUserInfo();
    EXPECT_EQ(v->login_text()->text, VTools::GetLanguageText(116016));
    EXPECT_EQ(v->player_text()->text, VTools::GetLanguageText(116021));
    EXPECT_EQ(SpriteName(v->player_image()), "btn_id_a");
    archive_->SetFBName("Mira");
    profile->UpdateUserInfo();
    EXPECT_EQ(v->player_text()->text, "Mira");

    // The restore button does nothing; back closes.
    v->restore_button()->onClick.Invoke();
    EXPECT_TRUE(profile->isOpened());
    PressBack();
    EXPECT_TRUE(WaitClosed<MPlayerPanel>());
}

TEST_F(ProfilePanelTest, WaitingPanelGivesUpAfterThirtySecondsOfCountedFrames) {
    auto waiting = OpenAndWait<MWaitingPanel>();
    ASSERT_TRUE(waiting);
    // The frame that opened it counted already.
    const float opening = waiting->openedTime();
    EXPECT_LT(opening, 0.05f);
    // One long frame (the app was away) adds nothing.
    Step(2.f);
    EXPECT_FLOAT_EQ(waiting->openedTime(), opening);
    for (int frame = 1; frame <= 59; ++frame) Step(0.5f);
    EXPECT_TRUE(waiting->isOpened());
    EXPECT_FLOAT_EQ(waiting->openedTime(), opening + 29.5f);
    Step(0.5f);  // at exactly 30 s it still waits
    if (opening == 0.f) {
        EXPECT_TRUE(waiting->isOpened());
        Step(0.5f);
    }
    // Past the limit: it gives up.
    EXPECT_FLOAT_EQ(waiting->openedTime(), -1.f);
    EXPECT_TRUE(WaitClosed<MWaitingPanel>());
    // A new opening counts from 0 again.
    waiting = OpenAndWait<MWaitingPanel>();
    EXPECT_LT(waiting->openedTime(), 0.05f);
}

}  // namespace

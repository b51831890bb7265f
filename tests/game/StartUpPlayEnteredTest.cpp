// The game entry's duties once the play scene is in: the subscription state decided at start
// and the interstitial asked for after a stretch without a tap. The whole game runs in process
// on the built package.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bridges/SDKManager.h"
#include "engine/runtime/Log.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MPausePanel.h"
#include "game/store/MShopPanel.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace std::chrono_literals;

class StartUpSubscriptionTest : public gametest::LaunchedGameTest {};

class PlaySceneLoaderTest : public gametest::LaunchedGameTest {};

// The screens' sprites come from the UI atlases by name, and the main panels are built before
// anyone opens them.
TEST_F(PlaySceneLoaderTest, TheUiAtlasesAndTheMainPanelsAreThereOnceTheSceneIsIn) {
    Launch();
    auto atlases = framework::VPoolModule::Find<framework::VAtlasPool>();
    ASSERT_TRUE(atlases);
    for (const char* name : {"Ball_Atlas", "Game_Atlas", "BgBox_Atlas", "OhterUI_Atlas"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(atlases->GetAtlas(name));
    }
    auto ui = framework::V::UIModule();
    const std::pair<const char*, framework::VPanelPtr> preLoaded[] = {
        {"home", ui->GetPanel<MHomePanel>()},
        {"game", ui->GetPanel<MGamePanel>()},
        {"shop", ui->GetPanel<MShopPanel>()},
        {"level list", ui->GetPanel<MChallengePanel>()},
        {"level start", ui->GetPanel<MGameStartPanel>()},
    };
    for (const auto& [name, panel] : preLoaded) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->gameobject()) << "built at the scene load";
    }
    EXPECT_FALSE(ui->GetPanel<MPausePanel>()->gameobject()) << "a panel the loader does not name waits";
}

TEST_F(StartUpSubscriptionTest, StateFollowsTheEndTimeAndTheRemainingDays) {
    struct Case {
        const char* name;
        bool endSaved;
        std::chrono::minutes endFromStart;
        int remainingDays;
        bool savedActive;  // the state the last run left
        bool active;
    };
    const Case cases[] = {
        {"running, days left", true, 24h, 1, false, true},
        {"running, ends within the hour", true, 30min, 5, false, true},
        {"running, no days left", true, 24h, 0, true, false},
        {"ended an hour ago", true, -1h, 3, true, false},
        {"never bought", false, 0min, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataFolder();
        {
            auto save = SaveBeforeStart();
            save->GameCoin(350);
            save->UnlockedStageCount(3);
            if (c.endSaved) save->SubcriptEndTimeUTC(At(kStart) + c.endFromStart);
            save->MSubscriptRemainTimes(c.remainingDays);
            save->MSubscriptionState(c.savedActive ? MArchiveModule::SubscriptionKye : 0);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        EXPECT_EQ(archive()->IsInSubscriptionState(), c.active);
        // Both stores agree, so the next start reads the same state.
        const int expected = c.active ? MArchiveModule::SubscriptionKye : 0;
        EXPECT_EQ(engine::SaveFile::Default().Load<int>("MSubscriptionState", -1), expected);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("MSubscriptionState", -1), expected);
        Stop();
    }
}

class StartUpIdleAdTest : public gametest::LaunchedGameTest {
  protected:
    static constexpr float kIdleFrameSeconds = 0.25f;

    // A press and its release away from every button, so only the idle countdown sees it.
    void Tap() {
        const engine::Vec2 away{-40.f, -40.f};
        engine::Input::FeedPointerDown(away);
        Frame();
        engine::Input::FeedPointerUp(away);
        Frame();
    }
    void Idle(float seconds) {
        for (float t = 0; t < seconds; t += kIdleFrameSeconds) Frame(kIdleFrameSeconds);
    }
    static int LinesOf(const engine::LogCapture& log, const std::string& text) {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.text == text;
        return n;
    }
};

TEST_F(StartUpIdleAdTest, ATapRestartsTheCountdownAndEveryIdleStretchAsksAgain) {
    testsupport::ScriptedHostScope platform("{}");
    {
        auto save = SaveBeforeStart();
        save->GameCoin(350);
        save->UnlockedStageCount(3);
        save->MFirstEntryLevel_01(false);
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(60);
    // The stand-in platform journals what the bridge asks of the activity.
    auto noaction = [&] {
        platform.host().WaitIdle();
        int n = 0;
        for (const auto& e : platform.host().journal())
            n += e.kind == "activity" && e.name == "showInterstitial" &&
                 e.args == std::vector<std::string>{"noaction"};
        return n;
    };

    struct Step {
        const char* what;
        bool tap;
        float idleSeconds;
        int requests;  // "noaction" interstitials asked for since the first tap
    };
    const Step steps[] = {
        {"tap", true, 0, 0},
        {"40 s without a tap", false, 40, 0},
        {"tap before the 45 s are up", true, 0, 0},
        {"40 s more, 80 s since the first tap", false, 40, 0},
        {"45 s since the last tap", false, 10, 1},
        {"another 45 s", false, 45, 2},
        {"and another", false, 45, 3},
        {"tap", true, 0, 3},
        {"40 s without a tap", false, 40, 3},
        {"45 s since that tap", false, 10, 4},
    };
    engine::LogCapture log;
    const int before = noaction();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.tap) Tap();
        Idle(s.idleSeconds);
        EXPECT_EQ(LinesOf(log, "-----> NoAction timer is timeout."), s.requests);
        EXPECT_EQ(noaction() - before, s.requests);
    }
}

}  // namespace

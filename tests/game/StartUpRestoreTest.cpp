// What the game opens at start when a level was left unfinished, and the defaults a start writes
// for a new, an old and a current save; the whole game runs in process on the built package.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Log.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "tests/game/LaunchedGameFixture.h"

namespace {

constexpr const char* kRestoredLine = "存档信息顺序与key值正确，从存档打开，打开游戏界面。";
constexpr const char* kRestartedLine = "存档信息顺序与key值错乱，重新打开关卡，清楚存档，打开游戏界面。";
constexpr const char* kHomeLine = "存档信息不完整，或者存档信息错误，打开首页。";

// The packaged level list: 2000 levels, keys 10001 to 12000 at positions 1 to 2000.
constexpr int kLevelCount = 2000;
constexpr int LevelKeyAt(int position) { return 10000 + position; }

class StartUpRestoreTest : public gametest::LaunchedGameTest {};

TEST_F(StartUpRestoreTest, SavedLevelIsResumedRestartedOrLeftForHome) {
    struct Case {
        const char* name;
        int sortIndex;
        int unlocked;
        int savedKey;
        const char* line;
        int levelKey;  // on the board after the start; 0: none, home is open
        bool restored;
    };
    const Case cases[] = {
        {"keys agree", 3, 5, LevelKeyAt(3), kRestoredLine, LevelKeyAt(3), true},
        {"keys differ", 4, 6, LevelKeyAt(7), kRestartedLine, LevelKeyAt(4), false},
        {"last level of the list", kLevelCount, kLevelCount, LevelKeyAt(kLevelCount), kRestoredLine,
         LevelKeyAt(kLevelCount), true},
        {"no level number", 0, 5, LevelKeyAt(1), kHomeLine, 0, false},
        {"beyond the unlocked levels", 6, 5, LevelKeyAt(6), kHomeLine, 0, false},
        {"beyond the level list", kLevelCount + 1, kLevelCount + 1, LevelKeyAt(kLevelCount + 1), kHomeLine, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataFolder();
        {
            auto save = SaveBeforeStart();
            save->GameCoin(350);
            save->UnlockedStageCount(c.unlocked);
            save->MFirstEntryLevel_01(false);
            save->SaveStageBlockMessageFromJsonUtility(StageBlocksMessage(
                IntGrid{{1, 0, 21}}, IntGrid{{4, 0, 1}}, 2, 3, 120, 1, c.sortIndex, c.savedKey, {}));
        }
        engine::LogCapture log;
        ASSERT_NO_FATAL_FAILURE(Launch());
        Frames(60);  // the first panel's template arrives and the panel opens

        EXPECT_TRUE(log.Contains(c.line));
        for (const char* other : {kRestoredLine, kRestartedLine, kHomeLine}) {
            if (other != c.line) {
                EXPECT_FALSE(log.Contains(other)) << other;
            }
        }
        auto scene = playScene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->currentLevelKey(), c.levelKey);
        EXPECT_EQ(scene->restored(), c.restored);
        if (c.levelKey != 0) {
            const std::string sceneLine =
                std::string(c.restored ? "GamingScene RestoreGame " : "GamingScene StartGame ") +
                std::to_string(c.levelKey);
            EXPECT_TRUE(log.Contains(sceneLine)) << sceneLine;
        }
        auto ui = framework::V::UIModule();
        ASSERT_NE(ui, nullptr);
        auto game = ui->GetPanel<MGamePanel>();
        auto home = ui->GetPanel<MHomePanel>();
        EXPECT_EQ(game && game->isOpened(), c.levelKey != 0);
        EXPECT_EQ(home && home->isOpened(), c.levelKey == 0);
        // The opened panel carried the new-day handling: this save's first login day is counted.
        EXPECT_EQ(archive()->MLogInTimess(), 1);
        Stop();
    }
}

TEST_F(StartUpRestoreTest, FirstRunDefaultsFollowTheSaveFileKeys) {
    enum class Save { New, BeforePlayTime, Current };
    struct Case {
        const char* name;
        Save save;
        int coins;
        int playTime;
        bool firstEntryLevel;
        bool firstShootBall;
    };
    const Case cases[] = {
        {"new player", Save::New, 200, 0, true, true},
        // A save from before the play-time field: an old player, who needs no first-level guide.
        {"save without play time", Save::BeforePlayTime, 350, -9999, false, false},
        {"current save", Save::Current, 350, 1234, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataFolder();
        if (c.save != Save::New) {
            auto save = SaveBeforeStart();
            save->GameCoin(350);
            save->UnlockedStageCount(4);
            if (c.save == Save::Current) {
                save->MPlayGameTime(1234);
                save->MFirstEntryLevel_01(true);
                save->MFirstShootBall(false);
            }
            ASSERT_EQ(save->HasKey(MTag::MPlayGameTime), c.save == Save::Current);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        const engine::SaveFile file = engine::SaveFile::Default();
        EXPECT_EQ(file.Load<int>("CoinsNumber", -1), c.coins);
        EXPECT_EQ(file.Load<int>("MPlayGameTime", -1), c.playTime);
        EXPECT_EQ(file.Load<bool>("MFirstEntryLevel_01", !c.firstEntryLevel), c.firstEntryLevel);
        EXPECT_EQ(file.Load<bool>("MFirstShootBall", !c.firstShootBall), c.firstShootBall);
        Stop();
    }
}

}  // namespace

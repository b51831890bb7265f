// The "go" button of a task chain: it resumes the saved unfinished level under the same rule as
// the start-up restore, or starts the highest unlocked level.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MM.h"
#include "game/play/GameScene.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;

class TaskGoActionTest : public DataFixture {
  protected:
    void SetUp() override {
        // Set before the base SetUp() so that the scene and UI modules are there when the entry
        // starts; EnterScene() below needs the scene module.
        DataEntry::addMoreModules = [] {
            return std::vector<std::shared_ptr<VModule>>{std::make_shared<VSceneModule>(),
                                                         std::make_shared<VUIModule>()};
        };
        DataFixture::SetUp();
        // The shipped level list: 2000 levels, row keys 10001 to 12000 in level order.
        LoadTable("LevelInfoSheetData", testsupport::ReadSourceFile("assets/tables/LevelInfoSheetData.csv"));
        LoadTable("TaskSheetData", testsupport::ReadSourceFile("assets/tables/TaskSheetData.csv"));
        MM::MTaskModule()->DoInitAllTask();
        scene_ = std::make_shared<GamingScene>(std::make_shared<GamingSceneLoader>("scenes/gaming"));
        V::Module<VSceneModule>()->EnterScene(scene_);
        Frame();
    }
    void TearDown() override {
        DataFixture::TearDown();
        // The hook is static and outlives the fixture, so it is cleared to keep these modules out
        // of entries started by other tests.
        DataEntry::addMoreModules = nullptr;
    }
    int LevelCount() { return static_cast<int>(MM::MDataAssetModule()->levelInfoDataList().size()); }
    int KeyOfLevel(int level) {
        // Levels count from 1 and the list from 0, so level 4 is read at index 3. The level must
        // lie between 1 and LevelCount().
        return MM::MDataAssetModule()->levelInfoDataList()[static_cast<size_t>(level - 1)]->key;
    }
    // Level and key are passed separately so that a case can store a pair that does not belong
    // together.
    void SaveUnfinished(int level, int key) {
        archive()->SaveStageBlockMessageFromJsonUtility(
            StageBlocksMessage("1,0", "3,0", 2, 1, 40, 1, level, key, ""));
    }

    std::shared_ptr<GamingScene> scene_;
};

TEST_F(TaskGoActionTest, ResumesTheSavedLevelWhenTheStartUpWouldAndStartsTheHighestOtherwise) {
    const int count = LevelCount();
    ASSERT_EQ(count, 2000);
    struct Case {
        const char* what;
        int unlocked;
        int savedLevel;  // 0: nothing saved
        bool keyMatches;
        bool restores;
        int level;  // the level then on the board
    };
    const Case cases[] = {
        {"unfinished last level", count, count, true, true, count},
        {"unfinished middle level", 6, 4, true, true, 4},
        {"nothing saved", 6, 0, true, false, 6},
        {"saved level beyond the unlocked ones", 3, 5, true, false, 3},
        {"saved level beyond the list", count, count + 1, true, false, count},
        {"saved key of another level", 6, 4, false, false, 6},
        {"unlocked count beyond the list", count + 5, 0, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one archive; without this, "nothing saved" would still find level 4 from
        // the case before it.
        archive()->ClearStageMessageFromJsonUtility();
        archive()->UnlockedStageCount(c.unlocked);
        if (c.savedLevel > 0) {
            // Level 2001 has no row to take a key from, so it gets a number outside the list's
            // keys. For a mismatch, key + 1 pairs level 4 with the key of level 5.
            const int key = c.savedLevel <= count ? KeyOfLevel(c.savedLevel) : 20001;
            SaveUnfinished(c.savedLevel, c.keyMatches ? key : key + 1);
        }
        MM::MTaskModule()->GetAddStarsTask()->GoToAction();
        // In the first case, resuming and starting the highest level both end on level 2000, so
        // this flag is what tells them apart.
        EXPECT_EQ(scene_->restored(), c.restores);
        EXPECT_EQ(scene_->currentLevelKey(), KeyOfLevel(c.level));
    }
}

}  // namespace

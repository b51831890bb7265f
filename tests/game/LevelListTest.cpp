// The level list on its shipped templates over level tables of 12 and 2,000 levels: locks and
// stars of the cells, the row it opens at, recycling while it scrolls, taps on open and locked
// cells and the way back home.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "game/data/MM.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MHomePanel.h"
#include "tests/game/ScreenTestSupport.h"

namespace {

using namespace gametest;

// Builds the level sheet as CSV text: level i gets key 10000 + i and sortIndex i, so level 12 is
// row 10012. The leading 9999 row must not count as a level: with 2,000 levels the list is
// expected to hold exactly 500 rows of four.
std::string LevelTable(int levels) {
    std::ostringstream csv;
    csv << "key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore\n";
    csv << "9999,9999,0,0,0,V1.0.0,,0\n";
    for (int i = 1; i <= levels; ++i) csv << 10000 + i << "," << i << ",9,1,5,\"1\",\"1\",100\n";
    return csv.str();
}

class LevelListTest : public ScreenFixture {
  protected:
    // Must run before Open(), since the panel reads the table and the archive set here. `unlocked`
    // is a count, so with 12 the levels 1 to 12 are open and 13 is the first locked one.
    void Start(int levels, int unlocked) {
        SetUpScreens({{"assets/vpanels/", "challenge_panel"},
                      {"assets/vpanels/", "home_panel"},
                      {"assets/vcomponents/", "limitsale_comp"},  // home pre-loads the promotion badges
                      {"assets/vcomponents/", "item_chall_comp"}});
        LoadTable("LevelInfoSheetData", LevelTable(levels));
        archive()->UnlockedStageCount(unlocked);
    }
    std::shared_ptr<MChallengePanel> Open() { return OpenAndWait<MChallengePanel>(); }

    // The live cell showing level `number`, or null.
    MItemChallComponent* Cell(const MChallengePanel& panel, int number) {
        // Only live rows are searched, so null also means that the level has scrolled out of view.
        // Look a cell up again after scrolling or reopening, as a recycled cell may by then show
        // another level.
        for (const auto& [line, items] : panel.stageScroll()->dictToShowingItem())
            for (const auto& item : items)
                if (item->levelRowdata() && item->levelRowdata()->sortIndex == number) return item.get();
        return nullptr;
    }
    std::vector<std::string> Stars(MItemChallComponent* cell) {
        MChallCompView* v = cell->view();
        return {SpriteName(v->star1_image()), SpriteName(v->star2_image()), SpriteName(v->star3_image())};
    }
    std::set<int> LiveRows(const MChallengePanel& panel) {
        std::set<int> rows;
        for (const auto& [line, items] : panel.stageScroll()->dictToShowingItem()) rows.insert(line);
        return rows;
    }
};

TEST_F(LevelListTest, LocksStarsAndTheRowItOpensAt) {
    Start(40, 12);
    // The arguments are the level and its stars. Level 11 gets none on purpose, to show that an
    // open level without a result has three unlit stars.
    archive()->SetStageStarsByIndexToJson(3, 2);
    archive()->SetStageStarsByIndexToJson(5, 3);
    archive()->SetStageStarsByIndexToJson(12, 1);
    auto panel = Open();
    ASSERT_TRUE(panel && panel->stageScroll());

    // Index 12 (the cell after the newest level) sits in row 3 from 0: line 4 is live.
    EXPECT_TRUE(LiveRows(*panel).count(4));
    struct Case {
        int level;
        bool locked;
        std::vector<std::string> stars;
    };
    const std::string on = "score_star_1", off = "score_star_2";
    for (const Case& c :
         {Case{3, false, {on, on, off}}, Case{5, false, {on, on, on}}, Case{12, false, {on, off, off}},
          Case{11, false, {off, off, off}}, Case{13, true, {}}, Case{16, true, {}}}) {
        MItemChallComponent* cell = Cell(*panel, c.level);
        ASSERT_TRUE(cell) << c.level;
        EXPECT_EQ(Active(cell->view()->lock_image()), c.locked) << c.level;
        EXPECT_EQ(Active(cell->view()->unlock_image()), !c.locked) << c.level;
        EXPECT_EQ(cell->view()->num_text()->text, std::to_string(c.level));
        // The star sprites of a locked cell are left unchecked, which is why those cases carry an
        // empty list.
        if (!c.locked) {
            EXPECT_EQ(Stars(cell), c.stars) << c.level;
        }
    }
    MChallPanelView* v = panel->view();
    // The totals stay at 2000 levels and 6000 stars, three for each level, although this table has
    // only 40 levels: they do not follow the table.
    EXPECT_EQ(v->stars_text()->text, std::to_string(archive()->GetAllStarsCount()) + "/6000");
    EXPECT_EQ(v->level_text()->text, "12/2000");
}

TEST_F(LevelListTest, TwoThousandLevelsRecycleTheirCellsAndOpenAtLevelOneThousand) {
    Start(2000, 999);
    archive()->SetStageStarsByIndexToJson(998, 2);
    auto panel = Open();
    ASSERT_TRUE(panel && panel->stageScroll());
    MChallengeScroll& list = *panel->stageScroll();
    EXPECT_EQ(list.itemAllRowCount(), 500);
    // Only the rows about the view exist (those in view, a spare row each side and the one
    // half shown), not one cell per level.
    const int lines = list.showRowCount() + 2 * list.hideRowCount() + 1;
    EXPECT_LE(static_cast<int>(list.dictToShowingItem().size()), lines);
    // Spare cells waiting for reuse are added to the live ones, so the limit covers the cells the
    // list holds and not just those on show.
    size_t cells = list.tempItemList().size();
    for (const auto& [line, items] : list.dictToShowingItem()) cells += items.size();
    EXPECT_LE(cells, static_cast<size_t>(4 * lines));

    MItemChallComponent* newest = Cell(*panel, 999);
    MItemChallComponent* next = Cell(*panel, 1000);
    ASSERT_TRUE(newest && next && Cell(*panel, 998));
    EXPECT_FALSE(Active(newest->view()->lock_image()));
    EXPECT_TRUE(Active(next->view()->lock_image()));
    EXPECT_EQ(Stars(Cell(*panel, 998)),
              (std::vector<std::string>{"score_star_1", "score_star_1", "score_star_2"}));

    // Back to the top by dragging the content: the recycled cells show the first levels.
    engine::RectTransform* content = panel->view()->scroll_scrollrect()->content();
    // Each move is followed by a step, so the list can recycle its rows on the way instead of
    // meeting one big jump. The loop may end with y still short of the top (from 1000 the last
    // position set is 200), hence the explicit move to 0 after it.
    for (float y = content->anchoredPosition().y; y > 0; y -= 400) {
        content->setAnchoredPosition({0, y});
        Step();
    }
    content->setAnchoredPosition({0, 0});
    Step();
    ASSERT_TRUE(Cell(*panel, 1));
    EXPECT_EQ(Cell(*panel, 1)->view()->num_text()->text, "1");
    // A cell still found for 999 would mean that its row was not given back when it left the view.
    EXPECT_FALSE(Cell(*panel, 999));
    size_t after = list.tempItemList().size();
    for (const auto& [line, items] : list.dictToShowingItem()) after += items.size();
    // One row of four cells more than before is allowed for rows that change over during the
    // scroll.
    EXPECT_LE(after, static_cast<size_t>(4 * (lines + 1)))
        << "scrolling reuses cells instead of making new ones";
}

// The unlocked count, 13, is one more than the table has levels, so there is no next locked cell
// to jump to.
TEST_F(LevelListTest, EveryLevelOpenKeepsTheJumpInsideTheList) {
    Start(12, 13);
    auto panel = Open();
    ASSERT_TRUE(panel && panel->stageScroll());
    ASSERT_TRUE(Cell(*panel, 12));
    EXPECT_FALSE(Active(Cell(*panel, 12)->view()->lock_image()));
    // Three rows fit the view: the list stays at its top instead of scrolling past its end.
    EXPECT_EQ(panel->view()->scroll_scrollrect()->content()->anchoredPosition().y, 0.f);
}

TEST_F(LevelListTest, TapsCountLevelStartsOnlyOnOpenCells) {
    Start(20, 4);
    auto panel = Open();
    ASSERT_TRUE(panel);
    const int before = archive()->MADStartLevel();
    // Level 6 is locked with four levels open. The steps after the tap give a wrongly started
    // close or level start time to show up.
    Cell(*panel, 6)->OnClick();
    Steps(5);
    EXPECT_EQ(archive()->MADStartLevel(), before);
    EXPECT_TRUE(panel->isOpened()) << "a locked cell does nothing";

    // No step runs between this tap and the check of the counter, so the count must rise within
    // OnClick itself.
    Cell(*panel, 3)->OnClick();
    EXPECT_EQ(archive()->MADStartLevel(), before + 1) << "counted before the list closes";
    EXPECT_TRUE(WaitClosed<MChallengePanel>());
    EXPECT_EQ(panel->stageScroll(), nullptr) << "the list is stopped when the panel closes";
}

TEST_F(LevelListTest, ReopeningShowsTheNewLockAndStars) {
    Start(20, 4);
    auto panel = Open();
    ASSERT_TRUE(Cell(*panel, 5));
    EXPECT_TRUE(Active(Cell(*panel, 5)->view()->lock_image()));
    ui_->ClosePanel<MChallengePanel>(true);
    ASSERT_TRUE(WaitClosed<MChallengePanel>());
    archive()->SetStageStarsByIndexToJson(4, 3);
    archive()->UnlockedStageCount(5);
    // The stars and the unlocked count changed while the panel was closed, so opening has to read
    // the archive again. Level 5 goes from locked to open and level 4 to three lit stars.
    panel = Open();
    ASSERT_TRUE(Cell(*panel, 5) && Cell(*panel, 4));
    EXPECT_FALSE(Active(Cell(*panel, 5)->view()->lock_image()));
    EXPECT_EQ(Stars(Cell(*panel, 4)), (std::vector<std::string>(3, "score_star_1")));
}

TEST_F(LevelListTest, BackKeyAndBackButtonGoHome) {
    Start(20, 4);
    // The second pass opens the level list again while home is showing, so both ways back start
    // from the same state.
    for (bool key : {true, false}) {
        auto panel = Open();
        ASSERT_TRUE(panel);
        if (key) {
            PressBack();
        } else {
            panel->view()->back_button()->onClick.Invoke();
        }
        EXPECT_TRUE(StepUntil([&] { return ui_->GetPanel<MHomePanel>()->isOpened(); })) << key;
        EXPECT_TRUE(WaitClosed<MChallengePanel>()) << key;
    }
}

}  // namespace

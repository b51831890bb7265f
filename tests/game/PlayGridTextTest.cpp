// The level grid text, the three row notions, the stars of a score and the saved unfinished
// level read strictly: tables of cases, plus a fuzz of damaged records through the restore.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/play/GamingScene.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/play/blocks/StageRecordCheck.h"
#include "game/play/blocks/StageRows.h"
#include "tests/game/LaunchedGameFixture.h"

namespace {

using namespace gametest;

TEST(StageRowsTest, LevelLinesGridRowsAndVisibleLinesConvertBothWays) {
    struct Case {
        int maxRows, line, gridRow, down, visible;
    };
    // A 12-line level: its last line enters grid row 1, line 2 (the next to enter after the
    // first nine) grid row 10; the field then moved `down` rows.
    for (const Case& c : std::vector<Case>{{12, 11, 1, 0, 1},
                                           {12, 3, 9, 0, 9},
                                           {12, 2, 10, 0, 10},
                                           {12, 2, 10, 1, 9},
                                           {12, 0, 12, 3, 9},
                                           {5, 4, 1, 1, 0}}) {
        EXPECT_EQ(StageRows::GridRowOfLevelLine(c.line, c.maxRows), c.gridRow);
        EXPECT_EQ(StageRows::LevelLineOfGridRow(c.gridRow, c.maxRows), c.line);
        EXPECT_EQ(StageRows::VisibleLineOfGridRow(c.gridRow, c.down), c.visible);
        EXPECT_EQ(StageRows::GridRowOfVisibleLine(c.visible, c.down), c.gridRow);
    }
}

// The border of the second star is seven tenths of s3, counted as reached when equal: 231 of 330
// gives two stars and 230 gives one. As 0.7 has no exact binary form, a floating-point product
// could miss such a border. A score of 0 still gets one star, and a score above s3 stays at three.
TEST(StageStarsTest, StarsAreDecidedInIntegers) {
    struct Case {
        int score, s3, stars;
    };
    for (const Case& c : std::vector<Case>{{231, 330, 2},
                                           {230, 330, 1},
                                           {330, 330, 3},
                                           {329, 330, 2},
                                           {1000, 330, 3},
                                           {0, 330, 1},
                                           {7, 10, 2}}) {
        EXPECT_EQ(BaseStageBlockMgr::StarsFor(c.score, c.s3), c.stars) << c.score << " of " << c.s3;
    }
}

class PlayGridTextTest : public LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        Launch();
    }
    // Null when there is no play scene or when its block manager is of another kind, which is why
    // the tests assert it before use.
    BaseStageBlockMgr* mgr() const {
        auto scene = playScene();
        return scene ? dynamic_cast<BaseStageBlockMgr*>(scene->blockMgr()) : nullptr;
    }
};

// ParseString2Array has two results: the grid it returns and, for a bad text, one more unlocked
// level in the archive. Both are checked for each case.
TEST_F(PlayGridTextTest, LevelTextsParseByLinesAndABadTextUnlocksTheNextLevel) {
    ASSERT_TRUE(mgr());
    ASSERT_EQ(mgr()->attributes().GridColumn, 9);
    struct Case {
        const char* what;
        std::string text;
        int maxRows;
        std::vector<std::vector<int>> grid;
        bool bad;
    };
    const std::vector<int> z(9, 0);
    // A bad text still yields a grid of maxRows rows. Reading stops at the first fault: the short
    // second line leaves itself and the good third line at zero, and the cell x keeps the two
    // cells before it. A trailing line feed counts as one line too many, while extra cells in a
    // line are dropped without making the text bad.
    const std::vector<Case> cases = {
        {"two lines",
         "1,1,0,0,0,0,0,1,1\n3,3,0,0,0,0,0,2,2",
         2,
         {{1, 1, 0, 0, 0, 0, 0, 1, 1}, {3, 3, 0, 0, 0, 0, 0, 2, 2}},
         false},
        {"CR before LF",
         "1,2,3,4,5,6,7,8,9\r\n9,8,7,6,5,4,3,2,1\r",
         2,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
         false},
        {"extra cells ignored", "1,0,0,0,0,0,0,0,2,5,5", 1, {{1, 0, 0, 0, 0, 0, 0, 0, 2}}, false},
        {"spaces and sign", " 1, +2,-3,0,0,0,0,0, 4 ", 1, {{1, 2, -3, 0, 0, 0, 0, 0, 4}}, false},
        {"trailing LF", "1,0,0,0,0,0,0,0,1\n", 1, {{1, 0, 0, 0, 0, 0, 0, 0, 1}}, true},
        {"short line",
         "1,1,1,1,1,1,1,1,1\n2,2,2,2,2,2,2,2\n3,3,3,3,3,3,3,3,3",
         3,
         {{1, 1, 1, 1, 1, 1, 1, 1, 1}, z, z},
         true},
        {"bad cell", "1,1,x,1,1,1,1,1,1", 1, {{1, 1, 0, 0, 0, 0, 0, 0, 0}}, true},
        {"more lines than the level",
         "1,0,0,0,0,0,0,0,0\n2,0,0,0,0,0,0,0,0",
         1,
         {{1, 0, 0, 0, 0, 0, 0, 0, 0}},
         true},
        {"empty", "", 2, {z, z}, true},
    };
    for (const Case& c : cases) {
        // A bad text raises this count, so it is put back to 1 before each case and the rise is
        // measured from there.
        archive()->UnlockedStageCount(1);
        const int before = archive()->UnlockedStageCount();
        EXPECT_EQ(mgr()->ParseString2Array(c.text, c.maxRows), c.grid) << c.what;
        EXPECT_EQ(archive()->UnlockedStageCount(), before + (c.bad ? 1 : 0)) << c.what;
    }
}

// A valid record of the level on the board, as the game saves it after the first turn.
class SavedRecordTest : public PlayGridTextTest {
  protected:
    // Starting the level is what writes the record. It is copied by value, so later saves in the
    // archive leave valid_ untouched as the model for damaging and comparing.
    void SetUp() override {
        PlayGridTextTest::SetUp();
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
        ASSERT_TRUE(archive()->GetStageMessageFromJsonUtility());
        valid_ = *archive()->GetStageMessageFromJsonUtility();
        row_ = mgr()->stageRowdata();
    }
    // Restores the record and tells whether it was taken (else the level started afresh and
    // the record was replaced by the fresh start's).
    bool RestoreTaken(const StageBlocksMessage& record) {
        archive()->SaveStageBlockMessageFromJsonUtility(record);
        playScene()->RestoreGame(BlockMgrType::stageBlockMgr, kLevel4);
        // The restore reports nothing here by a return value; the manager's flag tells whether it
        // fell back to a fresh start.
        return !mgr()->backStepRestarted();
    }
    static constexpr int kLevel4 = 10004;
    StageBlocksMessage valid_;
    std::shared_ptr<framework::LevelInfoRowData> row_;
};

// Each case damages one thing in a copy of the valid record. The untouched record goes first as
// the control: without it, a restore that refused everything would pass the other cases.
TEST_F(SavedRecordTest, AnInvalidRecordIsClearedAndTheLevelStartsFresh) {
    struct Case {
        const char* what;
        std::function<void(StageBlocksMessage&)> damage;
    };
    // The limits are tried close to their edges where they are known: maxRows is one past the last
    // line index, -2 is one below the lowest value named, and 0 and 3 enclose the revive values 1
    // and 2.
    const std::vector<Case> cases = {
        {"valid", [](StageBlocksMessage&) {}},
        {"one row short",
         [](StageBlocksMessage& m) { m._typeArray = m._typeArray.substr(0, m._typeArray.rfind('|')); }},
        {"a cell short",
         [](StageBlocksMessage& m) { m._numArray = m._numArray.substr(0, m._numArray.rfind(',')); }},
        {"lines beyond the level", [this](StageBlocksMessage& m) { m._num2WillShowRow = row_->maxRows; }},
        {"below -1", [](StageBlocksMessage& m) { m._num2WillShowRow = -2; }},
        {"moved down too far", [this](StageBlocksMessage& m) { m._parentDownCount = row_->maxRows + 12; }},
        {"moved up", [](StageBlocksMessage& m) { m._parentDownCount = -1; }},
        {"revive 0", [](StageBlocksMessage& m) { m._isCanRevive = 0; }},
        {"revive 3", [](StageBlocksMessage& m) { m._isCanRevive = 3; }},
        {"negative score", [](StageBlocksMessage& m) { m._presentScore = -5; }},
        {"another level", [](StageBlocksMessage& m) { m._key = 10003; }},
        {"unknown code", [](StageBlocksMessage& m) { m._typeArray.replace(0, 1, "15"); }},
        {"block without number",
         [](StageBlocksMessage& m) {
             // Both strings begin with the first cell, so replacing one character in each makes
             // that cell a block whose number is 0.
             m._typeArray.replace(0, 1, "1");
             m._numArray.replace(0, 1, "0");
         }},
        {"prop uses", [](StageBlocksMessage& m) { m._usePropStr = "1|2"; }},
    };
    for (const Case& c : cases) {
        StageBlocksMessage record = valid_;
        c.damage(record);
        const bool valid = std::string(c.what) == "valid";
        EXPECT_EQ(RestoreTaken(record), valid) << c.what;
        if (!valid) {
            // Started afresh: the fresh start's record replaced the damaged one.
            EXPECT_EQ(mgr()->parentDownCounter(), 0) << c.what;
            // The first nine lines are on the board after a fresh start, so the next to enter has
            // index maxRows - 10. A level of 12 lines gives 2.
            EXPECT_EQ(mgr()->num2WillShowRow(), row_->maxRows - 1 - 9) << c.what;
            // Equality with valid_ also requires a fresh start of the level to write the same
            // record as the one in SetUp.
            EXPECT_EQ(*archive()->GetStageMessageFromJsonUtility(), valid_) << c.what;
        }
    }
}

TEST_F(SavedRecordTest, AFewThousandMutatedRecordsNeverBreakTheRestore) {
    // The fixed seed gives the same mutations on every run, so a failing pass can be repeated.
    std::mt19937 random(12345);
    const std::string json = valid_.ToJson();
    // The letters come from the record's own syntax, so that a good share of the edits gets past
    // the JSON reader and reaches the checks behind it.
    const std::string alphabet = "0123456789,|-:{}\"x ";
    int taken = 0;
    for (int i = 0; i < 800; ++i) {
        std::string text = json;
        const int edits = 1 + static_cast<int>(random() % 4);
        // The check for an empty text protects the remainder below from a division by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = alphabet[random() % alphabet.size()];
                    break;
                case 1:
                    // Near the end fewer characters may go, as erase stops at the end of the
                    // string.
                    text.erase(at, 1 + random() % 3);
                    break;
                default:
                    text.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
            }
        }
        // The raw text is saved here, unlike in RestoreTaken, so that broken JSON reaches the
        // restore as well.
        archive()->SaveStageBlockMessageFromJsonUtility(text);
        playScene()->RestoreGame(BlockMgrType::stageBlockMgr, kLevel4);
        ASSERT_TRUE(mgr());
        if (!mgr()->backStepRestarted()) {
            ++taken;
            // What was taken fits the board.
            for (BaseBlock* b : mgr()->LiveBlocks()) {
                const int line = b->row() - mgr()->parentDownCounter();
                ASSERT_GE(line, 0);
                ASSERT_LT(line, mgr()->attributes().GridRow);
                ASSERT_GT(b->number(), 0);
            }
        }
        if (i % 100 == 0) Frame();
    }
    // Some mutations keep the record valid (a digit for a digit), most do not.
    EXPECT_GT(taken, 0);
    // Together the two bounds show that the loop went through both outcomes, a record taken and a
    // record refused.
    EXPECT_LT(taken, 800);
}

// This fuzz calls the record check directly, without a restore, and so can afford more passes. It
// only replaces characters, which keeps the length of the text.
TEST_F(SavedRecordTest, TheStrictReadRefusesWhatDoesNotFitTheBoard) {
    std::mt19937 random(777);
    const std::string json = valid_.ToJson();
    const std::string alphabet = "0123456789,|-:{}\"x ";
    const int rows = mgr()->attributes().GridRow, columns = mgr()->attributes().GridColumn;
    for (int i = 0; i < 5000; ++i) {
        std::string text = json;
        // The limit is drawn again before each pass of this loop. The first edit always happens, a
        // second follows in three cases of four, and a fourth is the most there can be.
        for (int e = 0; e < 1 + static_cast<int>(random() % 4) && !text.empty(); ++e)
            text[random() % text.size()] = alphabet[random() % alphabet.size()];
        auto record = StageBlocksMessage::FromJson(text);
        // Text that is no longer a readable record is outside this test, which is about records
        // that parse but may not fit.
        if (!record) continue;
        // The reason starts empty for each record, so a text found after a refusal comes from this
        // very read.
        std::string why;
        auto field = StageRecordCheck::Read(*record, kLevel4, row_.get(), rows, columns, why);
        if (!field) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_EQ(field->types.size(), static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(field->types[r].size(), static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const int type = field->types[r][c], number = field->numbers[r][c];
                // Types and numbers have to agree cell by cell: a block code carries a number
                // above 0, and a cell with another code carries 0.
                if (StageRecordCheck::IsBlockCode(type))
                    ASSERT_GT(number, 0);
                else
                    ASSERT_EQ(number, 0);
            }
        }
    }
}

}  // namespace

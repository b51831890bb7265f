/*
 * Checks the module that turns sheet tables and the save into sorted level and stage lists, a data
 * version, block colours, cached grid sizes, a record of failed levels and ball rewards. Tests
 * load a small table into the running entry and then ask the module, which builds some answers
 * once and keeps them. A test that goes through several tables therefore restarts the entry
 * between them, so that each is read by a new module.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;
using engine::Color;
using engine::LogCapture;
using engine::LogLevel;

class DataAssetTest : public DataFixture {
protected:
    std::shared_ptr<MDataAssetModule> data() const { return V::Module<MDataAssetModule>(); }
    static Color Rgb(int r, int g, int b) { return Color::FromRgba8(r, g, b, 255); }
};

TEST_F(DataAssetTest, LevelListIsSortedByNumberAndStopsAtTheLimit) {
    // The rows are out of order. Row 9999 carries the version text, not a level, and number 2500
    // is past the limit, so of five rows three remain.
    LoadTable("LevelInfoSheetData",
              "key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore\n"
              "9999,9999,0,0,0,V1.2.V3,,0\n"
              "10003,3,9,1,1,,,0\n"
              "10001,1,9,1,1,,,0\n"
              "10002,2,9,1,1,,,0\n"
              "12500,2500,9,1,1,,,0\n");
    std::vector<int> numbers, keys;
    for (const auto& row : data()->levelInfoDataList()) {
        numbers.push_back(row->sortIndex);
        keys.push_back(row->key);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(keys, (std::vector<int>{10001, 10002, 10003}));
    EXPECT_EQ(&data()->levelInfoDataList(), &data()->levelInfoDataList());  // built once

    LogCapture log;
    // Taken from row 9999's typeConfig with each V removed: V1.2.V3 becomes 1.2.3.
    EXPECT_EQ(data()->levelRowDataVerson(), "1.2.3");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "_levelRowDataVerson = 1.2.3"));
}

TEST_F(DataAssetTest, LevelVersionWithoutItsRowOrText) {
    struct Case {
        const char* rows;
        const char* version;
    };
    const Case cases[] = {
        {"10001,1,9,1,1,,,0\n", "0"},
        {"9999,9999,0,0,0,,,0\n", "fail2Update"},
    };
    for (const Case& c : cases) {
        StopEntry();
        StartEntry();
        LoadTable("LevelInfoSheetData",
                  std::string("key,sortIndex,maxRows,blockCount,ballCount,typeConfig,numberConfig,bestScore\n") + c.rows);
        EXPECT_EQ(data()->levelRowDataVerson(), c.version);
    }
}

TEST_F(DataAssetTest, StageSplitsAreSortedByKey) {
    LoadTable("StagesplitSheetData", "key,beginIndex,endIndex\n10003,51,100\n10001,1,20\n10002,21,50\n");
    std::vector<int> ends;
    for (const auto& row : data()->StageSplitList()) ends.push_back(row->endIndex);
    EXPECT_EQ(ends, (std::vector<int>{20, 50, 100}));
}

TEST_F(DataAssetTest, BlockColourStepsThroughTheMiddleRanges) {
    // Sorted and without the repeat, the ranges are 1, 5, 10, 20 and 50. The smallest and the
    // largest are kept for special cases, which leaves 5, 10 and 20, red 50, 100 and 200, as
    // middle colours 0, 1 and 2.
    LoadTable("ColorSheetData",
              "key,range,color\n"
              "10001,1,\"10,0,0,255\"\n"
              "10002,5,\"50,0,0,255\"\n"
              "10003,10,\"100,0,0,255\"\n"
              "10006,5,\"1,1,1,255\"\n"  // a repeated range keeps its first colour
              "10004,20,\"200,0,0,255\"\n"
              "10005,50,\"250,0,0,255\"\n");
    struct Case {
        int number, highest, red;
    };
    // Here d is highest minus number. The expected middle colours fit step 1 + d / 5 in whole
    // numbers, modulo 3: d = 4 gives 1, red 100; d = 5 gives 2, red 200; d = 10 gives 3, back to
    // 0, red 50.
    const Case cases[] = {
        {50, 50, 250},  // the highest block: the largest range
        {2, 50, 10},    // 1 to 3: the smallest range
        {46, 50, 100},  // d = 4, step 1
        {45, 50, 200},  // d = 5, step 2
        {40, 50, 50},   // d = 10, step 3 wraps to 0
        {7, 7, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data()->GetColor(c.number, c.highest), Rgb(c.red, 0, 0)) << c.number << " of " << c.highest;
    }
    LogCapture log;
    // 60 of 50 has d = -10; taken as 0 it gives step 1, red 100.
    EXPECT_EQ(data()->GetColor(60, 50), Rgb(100, 0, 0));  // negative distance counts as 0
    EXPECT_TRUE(log.Contains(LogLevel::Error, "highestNum = 50number = 60rate = -10"));
}

TEST_F(DataAssetTest, ShortColourTableNeverDividesByZero) {
    struct Case {
        const char* rows;
        int number, highest, red;
    };
    // The same step with two colours: 10 of 20 has d = 10, step 3, modulo 2 is 1, red 50; 15 of 20
    // has step 2, which wraps to 0, red 10.
    const Case cases[] = {
        // Two ranges: no middle colours; the others step through both.
        {"10001,1,\"10,0,0,255\"\n10002,5,\"50,0,0,255\"\n", 10, 20, 50},
        {"10001,1,\"10,0,0,255\"\n10002,5,\"50,0,0,255\"\n", 15, 20, 10},
        // One range: every block takes it.
        {"10001,1,\"10,0,0,255\"\n", 10, 20, 10},
        {"10001,1,\"10,0,0,255\"\n", 20, 20, 10},
    };
    for (const Case& c : cases) {
        StopEntry();
        StartEntry();
        LoadTable("ColorSheetData", std::string("key,range,color\n") + c.rows);
        EXPECT_EQ(data()->GetColor(c.number, c.highest), Rgb(c.red, 0, 0)) << c.rows << c.number;
    }
}

TEST_F(DataAssetTest, MissingOrEmptyColourTableGivesWhiteAndTriesAgain) {
    // Asked before the table is loaded. The empty result must not be kept, or the second call
    // would stay white instead of finding range 9.
    EXPECT_EQ(data()->GetColor(5, 9), Color{});
    LoadTable("ColorSheetData", "key,range,color\n10001,1,\"10,0,0,255\"\n10002,5,\"50,0,0,255\"\n"
                                "10003,9,\"90,0,0,255\"\n");
    EXPECT_EQ(data()->GetColor(9, 9), Rgb(90, 0, 0));
}

TEST_F(DataAssetTest, GeometryCacheHoldsOnePerManagerType) {
    StageMgrArrtibute got;
    EXPECT_FALSE(data()->Try2GetAttrInDic(BlockMgrType::stageBlockMgr, got));
    const StageMgrArrtibute first{{1.f, 1.f}, 9, 12, {0.f, 4.5f, 0.f}};
    data()->AddBlockMgrAttrInDic(BlockMgrType::stageBlockMgr, first);
    ASSERT_TRUE(data()->Try2GetAttrInDic(BlockMgrType::stageBlockMgr, got));
    EXPECT_EQ(got.GridColumn, 9);
    EXPECT_EQ(got.GridRow, 12);
    EXPECT_FALSE(data()->Try2GetAttrInDic(BlockMgrType::classicBlockMgr, got));

    LogCapture log;
    data()->AddBlockMgrAttrInDic(BlockMgrType::stageBlockMgr, {{0.5f, 0.5f}, 7, 10, {}});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "已经存在属性，将覆盖旧属性，使用新属性"));
    ASSERT_TRUE(data()->Try2GetAttrInDic(BlockMgrType::stageBlockMgr, got));
    EXPECT_EQ(got.GridColumn, 7);
}

TEST_F(DataAssetTest, FailureRecordKeepsFivePairs) {
    // Five pairs of level key and failure count in one flat list. Level n is stored as 10000 + n,
    // and key 0 marks a free pair.
    archive()->RepeatTime({10003, 2, 10004, 1, 0, 0, 0, 0, 0, 0});
    data()->Deal2RepeatCheckForFailed(5);
    EXPECT_EQ(archive()->RepeatTime(), (std::vector<int>{10003, 2, 10004, 1, 10005, 1, 0, 0, 0, 0}));
    data()->Deal2RepeatCheckForFailed(4);
    EXPECT_EQ(archive()->RepeatTime(), (std::vector<int>{10003, 2, 10004, 2, 10005, 1, 0, 0, 0, 0}));
    data()->Deal2RepeatCheckForFinished(3);
    // Finishing clears the pair where it stands; the others do not move up.
    EXPECT_EQ(archive()->RepeatTime(), (std::vector<int>{0, 0, 10004, 2, 10005, 1, 0, 0, 0, 0}));
    LogCapture log;
    data()->Deal2RepeatCheckForFinished(8);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "当前关卡并没有失败的记录。"));

    // A full record gives the place of the lowest level to a new one.
    archive()->RepeatTime({10005, 1, 10003, 4, 10004, 1, 10006, 2, 10007, 1});
    // Lowest means the smallest key, whatever its count: 10003 with four failures makes way for
    // 10009, which starts at 1.
    data()->Deal2RepeatCheckForFailed(9);
    EXPECT_EQ(archive()->RepeatTime(), (std::vector<int>{10005, 1, 10009, 1, 10004, 1, 10006, 2, 10007, 1}));
}

TEST_F(DataAssetTest, MinIndexLooksAtTheKeysOnly) {
    struct Case {
        // Keys sit at even places, and the result is a place in this flat list, not a pair number.
        // An empty list gives 0 too.
        std::vector<int> array;
        int index;
    };
    const Case cases[] = {
        {{}, 0},
        {{5, 0}, 0},
        {{10003, 0, 10001, 9, 10001, 0}, 2},  // first of a tie
        {{10003, 0, 0, 0, 10002, 0}, 2},
        {{3, 0, 4, -100}, 0},  // counts are not keys
    };
    for (const Case& c : cases) EXPECT_EQ(MDataAssetModule::GetMinIndexInArray(c.array), c.index);
}

TEST_F(DataAssetTest, BallRewardPrefersMissingSkinsThenCoins) {
    LoadTable("BallSheetData",
              "key,resPath,newCol,ReboundCol,copyCol,specialIndex,shopIndex,rewardType,standSize,price,speed,"
              "hiteffect,shootsound,buysound\n"
              "10001,a,,,,-1,0,0,0.25,0,18,0,0,0\n"
              "10005,b,,,,-1,1,1,0.25,500,18,0,0,0\n"
              "10007,c,,,,-1,2,1,0.25,800,18,0,0,0\n"
              "10015,d,,,,-1,3,1,0.25,2000,18,0,0,0\n");
    struct Step {
        int unlockBefore;  // 0: none
        int reward;
        EGiftType type;
    };
    // The steps share one save and depend on their order: each unlock removes one more ball from
    // what can be given. When all are owned the reward is the 2000 of row 10015.
    const Step steps[] = {
        {0, 10015, EGiftType::Ball},      // the asked ball itself
        {10015, 10005, EGiftType::Ball},  // then the first listed ball missing
        {10005, 10007, EGiftType::Ball},
        {10007, 2000, EGiftType::Coin},  // all owned: the last listed ball's price
    };
    for (const Step& s : steps) {
        if (s.unlockBefore) archive()->Try2UnlockBall(s.unlockBefore);
        int reward = 0;
        EGiftType type = EGiftType::Prop;
        EXPECT_TRUE(data()->Easy2VerifyReward(10015, reward, type));
        EXPECT_EQ(reward, s.reward);
        EXPECT_EQ(type, s.type);
    }
}

}  // namespace

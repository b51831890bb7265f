// The rules of the free video rewards on the shipped video-reward table: the row of a day, the
// split of a day's total into the first four amounts for every seed and count of 40, totals
// that cannot be split, the weighted index, the shuffle and the decoy amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/store/MVideoRewardUtil.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace framework;
using U = MVideoRewardUtil;

class VideoRewardSplitTest : public gametest::DataFixture {
  protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadTable("AdvideoSheetData", testsupport::ReadSourceFile("assets/tables/AdvideoSheetData.csv"));
        sheet_ = V::SheetData<AdvideoSheetData>();
        ASSERT_TRUE(sheet_);
        ASSERT_GE(sheet_->rowCount(), 5u);
    }
    std::shared_ptr<AdvideoSheetData> sheet_;
};

// The counts of 40 a row may draw: its pairs' counts, or 1 with fewer than two pairs.
std::vector<int> CountsOf(const AdvideoRowData& row) {
    if (row.Top4MaxProbList.size() < 2) return {1};
    std::vector<int> out;
    for (const auto& pair : row.Top4MaxProbList) out.push_back(pair.list.at(0));
    return out;
}

TEST_F(VideoRewardSplitTest, EachDayTakesItsRowAndABadDayTheLastWithAnError) {
    const std::pair<int, int> cases[] = {{1, 10001},  {4, 10004}, {5, 10005},
                                         {40, 10005}, {0, 10005}, {-3, 10005}};
    for (auto [day, key] : cases) {
        SCOPED_TRACE(day);
        engine::LogCapture log;
        auto row = U::GetRowDataFromDay(*sheet_, day);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->key, key);
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "咋回事啊小老弟,日子都算错了"), day <= 0);
    }
}

TEST_F(VideoRewardSplitTest, EveryShippedRowSplitsIntoFourAmountsOfItsTotalForEverySeedAndCount) {
    const std::set<int> base(std::begin(U::BaseTop4Num), std::end(U::BaseTop4Num));
    for (const auto& row : sheet_->rows()) {
        for (int k : CountsOf(*row)) {
            SCOPED_TRACE("row " + std::to_string(row->key) + " k " + std::to_string(k));
            ASSERT_TRUE(U::CanSplit(row->Top4All, k));
            for (uint64_t seed = 1; seed <= 400; ++seed) {
                engine::Random::Seed(seed);
                const std::vector<int> amounts = U::getVideoRewardResult(row->Top4All, row->Top4Max, k);
                ASSERT_EQ(amounts.size(), 4u) << seed;
                EXPECT_EQ(std::accumulate(amounts.begin(), amounts.end(), 0), row->Top4All) << seed;
                for (int a : amounts) {
                    EXPECT_GE(a, 10) << seed;
                    EXPECT_LE(a, 40) << seed;
                }
                EXPECT_GE(std::count(amounts.begin(), amounts.end(), 40), k) << seed;
                // Only the last placed remainder may lie outside the drawn amounts.
                EXPECT_LE(
                    std::count_if(amounts.begin(), amounts.end(), [&](int a) { return !base.count(a); }), 1)
                    << seed;
            }
        }
    }
}

TEST_F(VideoRewardSplitTest, ATotalThatCannotBeSplitReturnsAtOnceWithTheNearestAmounts) {
    struct Case {
        int total, k, sum;
    };
    // The old last row (180) with one or two 40s, totals below and above what four amounts hold,
    // and counts of 40 no list can have.
    const Case cases[] = {{180, 1, 160}, {180, 2, 160}, {20, 0, 40},
                          {500, 3, 160}, {100, 5, 100}, {100, -1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " k " + std::to_string(c.k));
        EXPECT_FALSE(U::CanSplit(c.total, c.k));
        engine::LogCapture log;
        const std::vector<int> amounts = U::getVideoRewardResult(c.total, 60, c.k);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot be split"));
        ASSERT_EQ(amounts.size(), 4u);
        EXPECT_EQ(std::accumulate(amounts.begin(), amounts.end(), 0), c.sum);
        for (int a : amounts) EXPECT_TRUE(a >= 10 && a <= 40) << a;
        // Nothing was drawn: no fill step ran.
        EXPECT_FALSE(log.Contains("remainCount ="));
    }
}

TEST(VideoRewardRulesTest, WeightedIndexDrawsBothEndsAndSkipsTheDrawForOneWeight) {
    int zeros = 0;
    constexpr int kDraws = 6000;
    engine::Random::Seed(11);
    for (int i = 0; i < kDraws; ++i) zeros += MVideoRewardUtil::GetIndexByProb({0, 5}) == 0;
    // r is 0 one time in six.
    EXPECT_NEAR(zeros, kDraws / 6, kDraws / 30);

    engine::Random::Seed(3);
    const auto before = engine::Random::engine();
    EXPECT_EQ(MVideoRewardUtil::GetIndexByProb({7}), 0);
    EXPECT_EQ(MVideoRewardUtil::GetIndexByProb({}), 0);
    EXPECT_TRUE(before == engine::Random::engine()) << "nothing may be drawn";
}

TEST(VideoRewardRulesTest, TheShuffleMovesEveryAmount) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        engine::Random::Seed(seed);
        std::vector<int> list{1, 2, 3, 4};
        MVideoRewardUtil::RandomList(list);
        for (size_t i = 0; i < list.size(); ++i) EXPECT_NE(list[i], static_cast<int>(i) + 1) << seed;
    }
}

TEST(VideoRewardRulesTest, DecoysAreMultiplesOfFiveNearTheAmountWon) {
    struct Case {
        float x;
        std::set<int> allowed;
    };
    const Case base5[] = {{50, {50}},     {80, {50}},   {9.9f, {5, 10}},  {10, {10, 15}},
                          {47, {45, 50}}, {3, {5, 10}}, {12.3f, {10, 15}}};
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        engine::Random::Seed(seed);
        for (const Case& c : base5)
            EXPECT_TRUE(c.allowed.count(MVideoRewardUtil::ChangeNumToBase5(c.x))) << c.x;
        EXPECT_EQ(MVideoRewardUtil::GetOtherBoxRewardC(50), 50);
        EXPECT_TRUE((std::set<int>{15, 20, 25, 30}).count(MVideoRewardUtil::GetOtherBoxRewardB(50)));
        const int c = MVideoRewardUtil::GetOtherBoxRewardC(25);
        EXPECT_TRUE(c >= 30 && c <= 50 && c % 5 == 0) << c;
        const int b = MVideoRewardUtil::GetOtherBoxRewardB(20);
        EXPECT_TRUE(b >= 10 && b <= 35 && b % 5 == 0) << b;
    }
}

}  // namespace

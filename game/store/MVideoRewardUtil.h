#pragma once
#include <memory>
#include <vector>

#include "framework/ui_data/TableRowData.h"

// The rules of the free video rewards: the row of a day, the split of the day's total into the
// first four videos' amounts, weighted picks from the table's lists and the decoy amounts.
class MVideoRewardUtil {
  public:
    static constexpr int MAXRewardNum = 50;
    static constexpr int MAXVideoCount = 15;
    static constexpr int BaseTop4Num[] = {10, 15, 20, 25, 30, 40};
    // The smallest and largest amount of one of the first four videos; k of them are the largest.
    static constexpr int MinTop4Amount = 10;
    static constexpr int MaxTop4Amount = 40;
    static constexpr int Top4Count = 4;
    // Draws of one amount before the split takes the first fitting one.
    static constexpr int MaxRedraws = 1000;

    // Whether a total of `total` can be split into four amounts with `maxProbTime` of them 40 and
    // the rest 10 to 40 each.
    static constexpr bool CanSplit(int total, int maxProbTime) {
        if (maxProbTime < 0) return false;
        const int rest = total - MaxTop4Amount * maxProbTime;
        const int left = Top4Count - maxProbTime;
        return rest >= MinTop4Amount * left && rest <= MaxTop4Amount * left;
    }

    // Days 1 to 4 give rows 10001 to 10004, later days row 10005; a day count of 0 or less is
    // an error and gives row 10005.
    static std::shared_ptr<framework::AdvideoRowData> GetRowDataFromDay(
        const framework::AdvideoSheetData& sheet, int day);
    // Today's row by the count of days played; null without the table.
    static std::shared_ptr<framework::AdvideoRowData> GetTodayRow();
    // An index drawn with the given weights: r from 0 to their sum (both included), the first
    // index whose running sum reaches r; 0 for one weight or none.
    static int GetIndexByProb(const std::vector<unsigned int>& weights);
    // The first four videos' amounts in video order. A total that cannot be split logs an error
    // and gives four amounts of 10 to 40 adding up as close to it as they can.
    static std::vector<int> getVideoRewardResult(int dailyTop4Reward, int maxReward, int maxProbTime);
    static void FillOtherReward(std::vector<int>& list, int lastPreReawrd, int dailyTop4Reward);
    // Swaps each position from the last down to 1 with an earlier one, never with itself.
    static void RandomList(std::vector<int>& list);
    // The amount of a video from the fifth on; 0 for a row without pairs.
    static int GetAfter5Reward(const framework::AdvideoRowData& rowData);
    // The countdown to the next big prize drawn from the row; `fallback` for a row without pairs.
    static int GetSpecialMaxCountDown(const framework::AdvideoRowData& rowData, int fallback);
    // The first number of the pair drawn by the pairs' second numbers.
    static int PickPairValue(const std::vector<framework::BaseIntList>& pairs, int fallback);
    static int GetOtherBoxRewardB(int baseReward);
    static int GetOtherBoxRewardC(int baseReward);
    static int ChangeNumToBase5(float num);
};

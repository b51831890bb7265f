#pragma once
#include <memory>
#include <vector>

#include "framework/ui_data/TableRowData.h"

// Helpers of the video rewards' daily split.
class MVideoRewardUtil {
  public:
    // Days 1 to 4 give rows 10001 to 10004, later days row 10005; a day count of 0 or less is
    // an error and gives row 10005.
    static std::shared_ptr<framework::AdvideoRowData> GetRowDataFromDay(
        const framework::AdvideoSheetData& sheet, int day);
    // An index drawn with the given weights; 0 for a single entry or when every weight is 0.
    static int GetIndexByProb(const std::vector<unsigned int>& weights);
    // The first four videos' prizes, shuffled: maxProbTime of them are 40 and the rest share
    // what is left of dailyTop4Reward.
    static std::vector<int> getVideoRewardResult(int dailyTop4Reward, int maxReward, int maxProbTime);
};

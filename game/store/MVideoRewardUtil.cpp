#include "game/store/MVideoRewardUtil.h"

#include <algorithm>
#include <numeric>

#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"

std::shared_ptr<framework::AdvideoRowData> MVideoRewardUtil::GetRowDataFromDay(
    const framework::AdvideoSheetData& sheet, int day) {
    if (day <= 0) {
        engine::Log::Error("咋回事啊小老弟,日子都算错了");
        return sheet.GetRowData(10005);
    }
    return sheet.GetRowData(10000 + std::min(day, 5));
}

int MVideoRewardUtil::GetIndexByProb(const std::vector<unsigned int>& weights) {
    if (weights.size() <= 1) return 0;
    const unsigned long long total = std::accumulate(weights.begin(), weights.end(), 0ULL);
    if (total == 0) return 0;
    unsigned long long roll =
        static_cast<unsigned long long>(engine::Random::Value() * static_cast<float>(total));
    for (size_t i = 0; i < weights.size(); ++i) {
        if (roll < weights[i]) return static_cast<int>(i);
        roll -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
}

std::vector<int> MVideoRewardUtil::getVideoRewardResult(int dailyTop4Reward, int, int maxProbTime) {
    constexpr int kSlots = 4;
    constexpr int kMaxPrize = 40;
    maxProbTime = std::clamp(maxProbTime, 0, kSlots);
    std::vector<int> prizes(kSlots, 0);
    for (int i = 0; i < maxProbTime; ++i) prizes[i] = kMaxPrize;
    const int others = kSlots - maxProbTime;
    int left = std::max(0, dailyTop4Reward - kMaxPrize * maxProbTime);
    // Each other prize takes a random share of what is left, the last one the rest.
    for (int i = 0; i < others; ++i) {
        const int slot = maxProbTime + i;
        if (i == others - 1) {
            prizes[slot] = left;
        } else {
            const int fair = left / (others - i);
            const int share = fair > 0 ? engine::Random::Range(fair / 2, fair + fair / 2) : 0;
            prizes[slot] = std::min(share, left);
            left -= prizes[slot];
        }
    }
    std::shuffle(prizes.begin(), prizes.end(), engine::Random::engine());
    return prizes;
}

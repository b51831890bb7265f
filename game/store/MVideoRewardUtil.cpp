/*
 * Turns the video table and the player's day count into reward numbers. GetTodayRow finds the
 * day's table row, and the pair lists of such a row go through PickPairValue and GetIndexByProb
 * for a weighted pick. For a day's total, getVideoRewardResult asks CanSplit first, starts a list
 * with the wanted number of 40s, lets FillOtherReward append the rest and has RandomList mix the
 * order. The box methods give multiples of 5, at most 50. Apart from the engine's random
 * generator, no state is kept between calls.
 */
#include "game/store/MVideoRewardUtil.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/PlayerBaseData.h"

using framework::AdvideoRowData;
using framework::AdvideoSheetData;
using framework::BaseIntList;

namespace {

constexpr int kFirstRow = 10001;
// A day number, not a row id: it is added to kFirstRow - 1, so day 3 reads row 10003 and day 9 is
// cut to 5 and reads 10005.
constexpr int kLastDayRow = 5;

// Four amounts of 10 to 40 adding up to the total as nearly as they can, for a total no split fits.
std::vector<int> NearestSplit(int total) {
    using U = MVideoRewardUtil;
    // What remains to hand out once each amount has its 10. A total of 200 is cut to 160 and
    // leaves 120; a total of 5 is raised to 40 and leaves 0.
    int left = std::clamp(total, U::MinTop4Amount * U::Top4Count, U::MaxTop4Amount * U::Top4Count) -
               U::MinTop4Amount * U::Top4Count;
    std::vector<int> amounts(U::Top4Count, U::MinTop4Amount);
    // Fills from the front with at most 30 extra each: a total of 100 leaves 60 and gives 40, 40,
    // 10, 10. This path isn't shuffled, so the larger amounts come first.
    for (int& a : amounts) {
        const int add = std::min(left, U::MaxTop4Amount - U::MinTop4Amount);
        a += add;
        left -= add;
    }
    return amounts;
}

}  // namespace

std::shared_ptr<AdvideoRowData> MVideoRewardUtil::GetRowDataFromDay(const AdvideoSheetData& sheet, int day) {
    if (day <= 0) {
        engine::Log::Error("咋回事啊小老弟,日子都算错了");
        day = kLastDayRow;
    }
    return sheet.GetRowData(kFirstRow - 1 + std::min(day, kLastDayRow));
}

std::shared_ptr<AdvideoRowData> MVideoRewardUtil::GetTodayRow() {
    auto sheet = framework::V::SheetData<AdvideoSheetData>();
    if (!sheet || sheet->rowCount() == 0) return nullptr;
    PlayerBaseData* counters = PlayerBaseData::Instance();
    // The day is the number of stored login days. Without the player data it counts as day 1,
    // while an empty list gives 0, which GetRowDataFromDay logs and maps to the last row.
    const int days = counters ? static_cast<int>(counters->GetLoginDaysInDisk().size()) : 1;
    return GetRowDataFromDay(*sheet, days);
}

int MVideoRewardUtil::GetIndexByProb(const std::vector<unsigned int>& weights) {
    if (weights.size() <= 1) return 0;
    // The 0ULL start makes the sum 64 bits wide, so large weights can't wrap it.
    const unsigned long long total = std::accumulate(weights.begin(), weights.end(), 0ULL);
    // Both ends are drawn, so a first weight of 0 still wins when r is 0.
    const auto r = static_cast<unsigned long long>(
        std::uniform_int_distribution<unsigned long long>(0, total)(engine::Random::engine()));
    unsigned long long running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // With weights 1 and 3, r runs from 0 to 4: 0 and 1 pick the first index, 2 to 4 the
        // second, so the odds are 2 to 3 and not 1 to 3. A later weight of 0 can't win, as the sum
        // doesn't grow there.
        running += weights[i];
        if (running >= r) return static_cast<int>(i);
    }
    return static_cast<int>(weights.size()) - 1;
}

std::vector<int> MVideoRewardUtil::getVideoRewardResult(int dailyTop4Reward, int, int maxProbTime) {
    if (!CanSplit(dailyTop4Reward, maxProbTime)) {
        engine::Log::Error("video reward total " + std::to_string(dailyTop4Reward) +
                           " cannot be split with " + std::to_string(maxProbTime) +
                           " of 40; nearest amounts used");
        return NearestSplit(dailyTop4Reward);
    }
    // CanSplit has already refused a negative count, so the cast to size_t can't wrap.
    std::vector<int> list(static_cast<size_t>(maxProbTime), MaxTop4Amount);
    FillOtherReward(list, MaxTop4Amount * maxProbTime, dailyTop4Reward);
    RandomList(list);
    list.resize(Top4Count);
    return list;
}

// Appends to the list; lastPreReawrd must be the sum of what the list already holds. For a total
// of 100 and one 40, 60 is left for three amounts: drawing 25 leaves 35, drawing 10 then leaves
// 25, and 40 + 25 + 10 + 25 is 100.
void MVideoRewardUtil::FillOtherReward(std::vector<int>& list, int lastPreReawrd, int dailyTop4Reward) {
    for (;;) {
        const int remainCount = Top4Count - static_cast<int>(list.size());
        const int remainReward = dailyTop4Reward - lastPreReawrd;
        engine::Log::Info("remainCount =" + std::to_string(remainCount));
        engine::Log::Info("remainReward =" + std::to_string(remainReward));
        int v = remainReward;
        if (remainCount >= 2) {
            // The least and most the amounts after this one can hold. A draw fits only if what it
            // leaves lies between them, so the later amounts can still be 10 to 40 each.
            const int lo = MinTop4Amount * (remainCount - 1);
            const int hi = MaxTop4Amount * (remainCount - 1);
            auto fits = [&](int amount) {
                return remainReward - amount >= lo && remainReward - amount <= hi;
            };
            int draws = 0;
            do {
                v = BaseTop4Num[engine::Random::Range(0, static_cast<int>(std::size(BaseTop4Num)) - 1)];
            } while (!fits(v) && ++draws < MaxRedraws);
            if (!fits(v)) {
                // Unreachable for a feasible start; ends a draw that would otherwise never end.
                const int* first = std::find_if(std::begin(BaseTop4Num), std::end(BaseTop4Num), fits);
                if (first == std::end(BaseTop4Num)) {
                    engine::Log::Error("video reward split: no amount fits " + std::to_string(remainReward));
                    v = std::clamp(remainReward - lo, MinTop4Amount, MaxTop4Amount);
                } else {
                    v = *first;
                }
            }
        } else if (remainReward < 0) {
            engine::Log::Error("wwwww");
        }
        list.push_back(v);
        if (list.size() > 3) return;
        if (list.size() == 3) {
            // The fourth amount is computed, not drawn, which makes the sum exact. It can
            // therefore be a number BaseTop4Num lacks, such as 35.
            const int last = dailyTop4Reward - lastPreReawrd - v;
            if (last < 0) engine::Log::Error("xxxx");
            list.push_back(last);
            return;
        }
        lastPreReawrd += v;
    }
}

void MVideoRewardUtil::RandomList(std::vector<int>& list) {
    // The condition compares before it decrements, so i runs from size - 1 down to 1, and an empty
    // or one-element list is left alone without the unsigned index wrapping.
    for (size_t i = list.size(); i-- > 1;) {
        const int j = engine::Random::Range(0, static_cast<int>(i) - 1);
        std::swap(list[i], list[static_cast<size_t>(j)]);
    }
}

int MVideoRewardUtil::PickPairValue(const std::vector<BaseIntList>& pairs, int fallback) {
    if (pairs.empty()) return fallback;
    // Holds one weight per pair, in the same order, because the drawn index is used on pairs. A
    // missing, zero or negative weight becomes 0, though a lone pair is picked whatever its
    // weight.
    std::vector<unsigned int> weights;
    for (const auto& pair : pairs)
        weights.push_back(pair.list.size() >= 2 && pair.list[1] > 0 ? static_cast<unsigned int>(pair.list[1])
                                                                    : 0u);
    const auto& picked = pairs[static_cast<size_t>(GetIndexByProb(weights))];
    return picked.list.empty() ? fallback : picked.list[0];
}

int MVideoRewardUtil::GetAfter5Reward(const AdvideoRowData& rowData) {
    return PickPairValue(rowData.After5ProbList, 0);
}

int MVideoRewardUtil::GetSpecialMaxCountDown(const AdvideoRowData& rowData, int fallback) {
    return PickPairValue(rowData.SpecialMaxProbList, fallback);
}

int MVideoRewardUtil::ChangeNumToBase5(float num) {
    if (num >= MAXRewardNum) return MAXRewardNum;
    int m = static_cast<int>(std::floor(num / 5.f)) * 5;
    // Small and negative numbers start from 5, so the result is never below 5. 3 gives 5 or 10, 32
    // gives 30 or 35, and 49 gives 45 or 50.
    if (num < 10.f) m = 5;
    return engine::Random::Range(0, 1) == 0 ? m + 5 : m;
}

int MVideoRewardUtil::GetOtherBoxRewardB(int baseReward) {
    // For random values from 0 to 1, a base of 50 gives 15 to 25 before rounding, and a base of 20
    // gives 10 to 34.
    const float factor = baseReward >= MAXRewardNum ? 0.3f + 0.2f * engine::Random::Value()
                                                    : 0.5f + 1.2f * engine::Random::Value();
    return ChangeNumToBase5(static_cast<float>(baseReward) * factor);
}

int MVideoRewardUtil::GetOtherBoxRewardC(int baseReward) {
    if (baseReward >= MAXRewardNum) return MAXRewardNum;
    // Below 50 the base plays no part: the number is drawn from 30 upwards, then rounded.
    return ChangeNumToBase5(30.f + 20.f * engine::Random::Value());
}

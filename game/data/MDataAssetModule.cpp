/*
 * Builds shared views of the data tables on first use and serves the kept result afterwards. The
 * level list, stage splits and version are optionals filled once, while BuildColorRanges fills the
 * colour map and its range lists when GetColor first needs them. The failure record belongs to the
 * archive, so the two repeat checks read a copy, change it and write it back. Reward choice asks
 * the archive at each call which balls are unlocked.
 */
#include "game/data/MDataAssetModule.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"

using namespace framework;

namespace {

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

}  // namespace

// The cap works twice: rows with a sortIndex above 2000 are skipped, and the scan stops once 2000
// rows are kept. Sorting comes afterwards, so table order decides which rows make the cut, and
// rows with equal sortIndex stay in table order.
const MDataAssetModule::LevelList& MDataAssetModule::levelInfoDataList() {
    if (_levelInfoDataList) return *_levelInfoDataList;
    LevelList list;
    auto sheet = VSheetDataPool::SheetData<LevelInfoSheetData>();
    int added = 0;
    for (const auto& row : sheet->rows()) {
        if (!row || row->sortIndex > MAX_LEVEL_COUNT) continue;
        list.push_back(row);
        if (++added == MAX_LEVEL_COUNT) {
            LogInfo(VTools::FormatWith("<color=green>{0}</color>", "关卡初始化成功"));
            break;
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->sortIndex < b->sortIndex; });
    _levelInfoDataList = std::move(list);
    return *_levelInfoDataList;
}

const MDataAssetModule::SplitList& MDataAssetModule::StageSplitList() {
    if (_stageSplitList) return *_stageSplitList;
    SplitList list;
    for (const auto& row : VSheetDataPool::SheetData<StagesplitSheetData>()->rows()) {
        if (row) list.push_back(row);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
    _stageSplitList = std::move(list);
    return *_stageSplitList;
}

// Without a version row the result is "0", and with an empty typeConfig it is "fail2Update".
// Otherwise every capital V is dropped, so "V12" becomes "12".
const std::string& MDataAssetModule::levelRowDataVerson() {
    if (_levelRowDataVerson) return *_levelRowDataVerson;
    auto row = VSheetDataPool::SheetData<LevelInfoSheetData>()->GetRowData(LEVEL_VERSION_KEY, true);
    if (!row) {
        _levelRowDataVerson = "0";
        return *_levelRowDataVerson;
    }
    if (row->typeConfig.empty()) {
        _levelRowDataVerson = "fail2Update";
    } else {
        std::string text = row->typeConfig;
        std::erase(text, 'V');
        _levelRowDataVerson = text;
    }
    LogInfo("<color=red>_levelRowDataVerson = " + *_levelRowDataVerson + "</color>");
    return *_levelRowDataVerson;
}

int MDataAssetModule::GetMinIndexInArray(const std::vector<int>& array) {
    int best = 0;
    for (size_t i = 2; i < array.size(); i += 2) {
        if (array[i] < array[static_cast<size_t>(best)]) best = static_cast<int>(i);
    }
    return best;
}

void MDataAssetModule::Deal2RepeatCheckForFailed(int levelNumber) {
    auto archive = Archive();
    if (!archive) return;
    std::vector<int> record = archive->RepeatTime();
    // An odd length gets a trailing 0, so each key has a count beside it and record[slot + 1]
    // below stays in range.
    if (record.size() % 2 != 0) record.resize(record.size() + 1, 0);
    const int levelKey = levelNumber + REPEAT_LEVEL_KEY_BASE;
    bool found = false;
    for (size_t i = 0; i + 1 < record.size(); i += 2) {
        if (record[i] == levelKey) {
            ++record[i + 1];
            found = true;
            LogInfo("当前关卡存在失败的记录,失败记录加一");
            break;
        }
    }
    if (!found && !record.empty()) {
        // A cleared pair has key 0, below any real level's key, so cleared pairs are filled first.
        // Once all are taken, the lowest level number gives way. A first failure of level 12
        // stores 10012 and 1.
        const size_t slot = static_cast<size_t>(GetMinIndexInArray(record));
        record[slot] = levelKey;
        record[slot + 1] = 1;
        LogInfo("当前关卡并没有失败的记录,增加失败记录");
    }
    archive->RepeatTime(record);
}

void MDataAssetModule::Deal2RepeatCheckForFinished(int levelNumber) {
    auto archive = Archive();
    if (!archive) return;
    std::vector<int> record = archive->RepeatTime();
    const int levelKey = levelNumber + REPEAT_LEVEL_KEY_BASE;
    bool found = false;
    for (size_t i = 0; i + 1 < record.size(); i += 2) {
        if (record[i] == levelKey) {
            // Zeroing the pair instead of erasing it keeps the record's length and frees the slot
            // for Deal2RepeatCheckForFailed.
            record[i] = 0;
            record[i + 1] = 0;
            found = true;
            break;
        }
    }
    LogInfo(found ? "当前关卡成功通关，清除失败的记录。" : "当前关卡并没有失败的记录。");
    archive->RepeatTime(record);
}

bool MDataAssetModule::Easy2VerifyReward(int ballKey, int& reward, EGiftType& type) {
    auto balls = VSheetDataPool::SheetData<BallSheetData>();
    if (ohterGifts.empty()) {
        for (const auto& row : balls->rows()) {
            if (row && row->rewardType == 1) ohterGifts.push_back(row->key);
        }
    }
    auto archive = Archive();
    // Without an archive no ball counts as unlocked, so the requested ball itself is offered.
    auto unlocked = [&](int key) { return archive && archive->IsUnlockedBall(key); };
    int tried = ballKey;
    if (!unlocked(ballKey)) {
        type = EGiftType::Ball;
        reward = ballKey;
        return true;
    }
    for (int key : ohterGifts) {
        tried = key;
        if (!unlocked(key)) {
            type = EGiftType::Ball;
            reward = key;
            return true;
        }
    }
    // Here tried is the last key of the reward list, or ballKey if that list is empty. A missing
    // row pays 0 coins.
    auto row = balls->GetRowData(tried);
    type = EGiftType::Coin;
    reward = row ? row->price : 0;
    return true;
}

void MDataAssetModule::AddBlockMgrAttrInDic(BlockMgrType type, const StageMgrArrtibute& attribute) {
    if (_blockMgrAttrDic.count(type)) engine::Log::Warning("已经存在属性，将覆盖旧属性，使用新属性");
    _blockMgrAttrDic[type] = attribute;
}

bool MDataAssetModule::Try2GetAttrInDic(BlockMgrType type, StageMgrArrtibute& attribute) const {
    auto it = _blockMgrAttrDic.find(type);
    if (it == _blockMgrAttrDic.end()) {
        // A miss blanks the output, so the caller is not left with geometry from an earlier
        // lookup.
        attribute = StageMgrArrtibute{};
        return false;
    }
    attribute = it->second;
    return true;
}

bool MDataAssetModule::BuildColorRanges() {
    auto pool = VPoolModule::Find<VSheetDataPool>();
    auto sheet = pool ? pool->GetSheet<ColorSheetData>() : nullptr;
    if (!sheet) return false;
    for (const auto& row : sheet->rows()) {
        // The first row of a range wins; a duplicate would otherwise enter _rangeList twice.
        if (!row || _range2ColorDict.count(row->range)) continue;
        _rangeList.push_back(row->range);
        _range2ColorDict[row->range] =
            engine::Color::FromRgba8(row->color.r, row->color.g, row->color.b, row->color.a);
    }
    std::sort(_rangeList.begin(), _rangeList.end());
    _contentList.clear();
    // The middle list drops the lowest and highest range: 1, 2, 3, 4 leaves 2, 3.
    if (_rangeList.size() > 2) _contentList.assign(_rangeList.begin() + 1, _rangeList.end() - 1);
    return !_rangeList.empty();
}

engine::Color MDataAssetModule::GetColor(int number, int highestNum) {
    if (_range2ColorDict.empty() && !BuildColorRanges()) return engine::Color{};
    // Tested before the low-number case, so on a board whose highest number is 3 or less that
    // number still gets the top colour.
    if (number == highestNum) return _range2ColorDict[_rangeList.back()];
    if (number <= 3) return _range2ColorDict[_rangeList.front()];
    int d = highestNum - number;
    if (d < 0) {
        engine::Log::Error("highestNum = " + std::to_string(highestNum) +
                           "number = " + std::to_string(number) + "rate = " + std::to_string(d));
        d = 0;
    }
    // With fewer than three ranges there are no middle colours: step through them all instead,
    // so a short colour table still colours every block.
    const std::vector<int>& steps = _contentList.empty() ? _rangeList : _contentList;
    // The colour moves on one step per five numbers below the highest and wraps at the end. With
    // four steps, differences 1 to 4 give entry 1, 5 to 9 give entry 2, and 15 to 19 wrap from 4
    // to 0.
    size_t i = static_cast<size_t>(d / 5 + 1);
    if (i >= steps.size()) i %= steps.size();
    return _range2ColorDict[steps[i]];
}

/*
 * Keeps chains of tasks whose steps come from a table and whose progress lives in the archive.
 * DoInitTask collects and sorts the steps of one type, and ReFreshTaskInfo uses the stored record
 * to choose the current step and fill _taskInfo. AddTaskProcess raises the counter and saves it;
 * after a claim, PlayerGotReward saves the claim count and AutoChangeTaskInfo moves to the next
 * step. The level and skin chains at the end change only parts of this.
 */
#include "game/data/MTask.h"

#include <algorithm>

#include "bridges/MFBEvent.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GameScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/store/MShopPanel.h"

using namespace framework;

namespace {

// A stored record has three slots: the progress, the number of steps claimed, and the level that
// the level chain keeps.
constexpr size_t kInfoLength = 3;

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// Pads with zeros or cuts to length: {5} becomes {5, 0, 0} and {1, 2, 3, 4} becomes {1, 2, 3}.
std::vector<int> ThreeElements(const std::vector<int>& info) {
    std::vector<int> fixed(kInfoLength, 0);
    std::copy_n(info.begin(), std::min(info.size(), kInfoLength), fixed.begin());
    return fixed;
}

}  // namespace

int MTask::UnlockedStageCount() {
    auto archive = Archive();
    return archive ? archive->UnlockedStageCount() : 1;
}

std::string MTask::DescribeWith(int value) const {
    if (!_preTaskData) return "";
    return VTools::GetLanguageText(_preTaskData->describe, {std::to_string(value)});
}

std::string MTask::describe() const {
    return _preTaskData ? VTools::GetCountText(_preTaskData->describe, _taskInfo.animValue) : "";
}

// Repeated calls do nothing once the table has been read. A chain without rows also counts as
// initialised, so its error is logged once.
void MTask::DoInitTask() {
    if (_isInited) return;
    auto pool = VPoolModule::Find<VSheetDataPool>();
    auto sheet = pool ? pool->GetSheet<TaskSheetData>() : nullptr;
    if (!sheet) return;  // the next GetTask tries again
    _taskList.clear();
    for (const auto& row : sheet->rows()) {
        if (row && row->tasktype == _taskType) _taskList.push_back(row);
    }
    // The claim count is used as an index into this order, so it must come out the same on each
    // run; the stable sort keeps rows with equal requirements in table order.
    std::stable_sort(_taskList.begin(), _taskList.end(),
                     [](const TaskRow& a, const TaskRow& b) { return a->requirement < b->requirement; });
    if (_taskList.empty()) {
        // A chain without steps has nothing to claim: it shows as finished.
        engine::Log::Error("任务表没有类型为 " + _taskType + " 的任务");
    } else {
        _preTaskData = _taskList.front();
    }
    ReFreshTaskInfo();
    _isInited = true;
    LogInfo(VTools::FormatWith("<color=green>{0}</color>", "任务初始化成功"));
}

std::vector<int> MTask::GetTaskInfo() {
    auto archive = Archive();
    if (!archive) return std::vector<int>(kInfoLength, 0);
    const std::vector<int>& stored = archive->GetTaskProgress(_taskType, std::vector<int>(kInfoLength, 0));
    if (stored.size() == kInfoLength) return stored;
    // A record of another length is repaired and saved at once, so callers may read slots 0 to 2
    // without checking.
    std::vector<int> fixed = ThreeElements(stored);
    archive->SaveTaskProgress(_taskType, fixed);
    return fixed;
}

bool MTask::SetTaskInfo(const std::vector<int>& info) {
    if (auto archive = Archive()) {
        archive->SaveTaskProgress(_taskType, info.size() == kInfoLength ? info : ThreeElements(info));
    }
    return true;
}

// The claim count is the index of the next step. With three steps, one claim gives the second
// step, and three claims stay on the last. A negative count is read as 0.
MTask::TaskRow MTask::StepFromStore(const std::vector<int>& info) const {
    if (_taskList.empty()) return nullptr;
    const int claimed = std::max(info[1], 0);
    const size_t index =
        static_cast<size_t>(claimed) < _taskList.size() ? static_cast<size_t>(claimed) : _taskList.size() - 1;
    return _taskList[index];
}

// Gives -1 when there is no current step, which the callers treat as nothing to claim or advance.
int MTask::CurrentIndex() const {
    auto it = std::find(_taskList.begin(), _taskList.end(), _preTaskData);
    return (it == _taskList.end() || !_preTaskData) ? -1 : static_cast<int>(it - _taskList.begin());
}

void MTask::ReFreshTaskInfo() {
    const std::vector<int> info = GetTaskInfo();
    _preTaskData = StepFromStore(info);
    if (!_preTaskData) return;
    _taskInfo = MTaskInfo{_preTaskData->key, _preTaskData->requirement, info[0], UnlockedStageCount()};
}

void MTask::ChangeTaskInfoProcess(int value) {
    std::vector<int> info = GetTaskInfo();
    info[0] = value;
    SetTaskInfo(info);
}

// Saves on each call and returns true once the current step's requirement is reached.
bool MTask::AddTaskProcess(int amount) {
    // Before the task table is in, the counter in memory is not yet the saved one.
    if (!_isInited) _taskInfo.preValue = GetTaskInfo()[0];
    _taskInfo.preValue = counters::Add(_taskInfo.preValue, amount);
    ChangeTaskInfoProcess(_taskInfo.preValue);
    return _taskInfo.preValue >= _taskInfo.animValue;
}

bool MTask::IsCanGetReward() {
    if (_taskInfo.preValue < _taskInfo.animValue) return false;
    const int index = CurrentIndex();
    // Stops a second claim at the end of the chain: after all three of three steps the index stays
    // 2 while the claim count is 3.
    return index >= 0 && index >= GetTaskInfo()[1];
}

// Does not test the goal, so ask IsCanGetReward first. The progress is kept, not zeroed: with
// requirements 5 and 10, a player who claims at 5 needs 5 more.
void MTask::PlayerGotReward() {
    std::vector<int> info = GetTaskInfo();
    info[0] = _taskInfo.preValue;
    info[1] = counters::Add(info[1], 1);
    SetTaskInfo(info);
}

// Changes only the step in memory and leaves the counter alone. False means that there is no
// further step.
bool MTask::AutoChangeTaskInfo() {
    if (_taskList.size() == 1) return false;
    const int index = CurrentIndex();
    if (index < 0 || static_cast<size_t>(index) + 1 >= _taskList.size()) return false;
    _preTaskData = _taskList[static_cast<size_t>(index) + 1];
    _taskInfo.key = _preTaskData->key;
    _taskInfo.animValue = _preTaskData->requirement;
    _taskInfo.level = UnlockedStageCount();
    return true;
}

// A chain without steps has 0 claims and 0 steps, so it counts as finished.
bool MTask::IsAllFinished() { return GetTaskInfo()[1] == static_cast<int>(_taskList.size()); }

// The record is zeroed first, because the refresh reads it back to return to the first step.
void MTask::ClearTaskInfo() {
    SetTaskInfo(std::vector<int>(kInfoLength, 0));
    ReFreshTaskInfo();
}

// Not capped at 1: a progress of 15 against a requirement of 10 gives 1.5.
float MTask::GetPreTaskProcess() const {
    return static_cast<float>(_taskInfo.preValue) / static_cast<float>(_taskInfo.animValue);
}

void MTask::GoToAction() {
    auto archive = Archive();
    auto data = MM::MDataAssetModule();
    auto ui = V::UIModule();
    auto sceneModule = V::Module<VSceneModule>();
    auto scene = sceneModule ? LogicCast<GamingScene>(sceneModule->currentScene()) : nullptr;
    if (!archive || !data || !ui || !scene) {
        engine::Log::Error("获取gamingscene失败！");
        return;
    }
    const auto& levels = data->levelInfoDataList();
    if (levels.empty()) return;
    const int levelCount = static_cast<int>(levels.size());
    const int unlocked = archive->UnlockedStageCount();

    // The same rule as the start-up restore, so an unfinished last level is resumed here too.
    if (auto message = archive->GetRestorableStageMessage(levelCount);
        message && message->key() == levels[static_cast<size_t>(message->sortIndex() - 1)]->key) {
        // The panel opens only if the restore worked; either way no new game is started after
        // this.
        if (scene->RestoreGame(BlockMgrType::stageBlockMgr, message->key())) ui->OpenPanel<MGamePanel>(false);
        return;
    }
    // Stage numbers start at 1. With 50 levels, 12 opens index 11, while 0 or 51 falls back to the
    // first level.
    const int n = (unlocked < 1 || unlocked > levelCount) ? 1 : unlocked;
    // A failed start returns before the panels are touched, so the task panel stays open.
    if (!scene->StartGame(BlockMgrType::stageBlockMgr, levels[static_cast<size_t>(n - 1)]->key)) return;
    ui->ClosePanel<MTaskPanel>(false);
    ui->OpenPanel<MGamePanel>(false);
}

// --- Level chain ---------------------------------------------------------------------------

std::string MPassLevelTask::describe() const { return DescribeWith(_taskInfo.level); }

void MPassLevelTask::ReFreshTaskInfo() {
    std::vector<int> info = GetTaskInfo();
    _preTaskData = StepFromStore(info);
    // An empty level slot, as ClearTaskInfo leaves it, is filled with the current unlocked stage
    // count and saved. Later refreshes keep that number even when more stages are unlocked.
    if (info[2] <= 0) {
        info[2] = UnlockedStageCount();
        SetTaskInfo(info);
    }
    if (!_preTaskData) return;
    _taskInfo = MTaskInfo{_preTaskData->key, _preTaskData->requirement, info[0], info[2]};
}

bool MPassLevelTask::AutoChangeTaskInfo() {
    // The base method overwrites the level with the current unlocked count, so the chain's own
    // level is put back afterwards.
    const int level = _taskInfo.level;
    const bool moved = MTask::AutoChangeTaskInfo();
    _taskInfo.level = level;
    return moved;
}

void MPassLevelTask::GoToAction() {
    auto ui = V::UIModule();
    if (!ui) return;
    ui->ClosePanel<MTaskPanel>(false);
    auto home = ui->GetPanel<MHomePanel>();
    // A home panel that is open or opening is left alone, so it is not opened twice.
    if (home && (home->isOpening() || home->isOpened())) return;
    ui->OpenPanel<MHomePanel>(false);
}

// --- Skin chain ----------------------------------------------------------------------------

void MUnlockSkinTask::GoToAction() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(false);
    // Runs even when there was no UI module to open the shop with.
    MFBEvent::SetLogPurchaseMSG("Task", 0);
}

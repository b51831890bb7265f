#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VLogic.h"
#include "framework/ui_data/TableRowData.h"

// The current step of a task chain.
struct MTaskInfo {
    int key = 0;
    // The step's target.
    int animValue = 10;
    // The chain's counter for the day.
    int preValue = 0;
    // Level chain: the level to pass; other chains: the unlocked level count at the last refresh.
    int level = 0;

    bool IsCompleted() const { return preValue >= animValue; }
    // The counter as the task list shows it: it keeps counting past the target, the list stops
    // at the target ("3/3", never "11/3").
    int ShownValue() const { return preValue < animValue ? preValue : animValue; }
    std::string ProgressText() const {
        return std::to_string(ShownValue()) + "/" + std::to_string(animValue);
    }
    float ShownFill() const { return animValue > 0 ? static_cast<float>(ShownValue()) / animValue : 1.0f; }
};

// A daily task chain: a counter that grows over the day and the steps of the task table that
// the player claims in order. Its stored form is the archive's task-map entry under the chain
// type: {counter, steps claimed, level chain's level}.
class MTask : public framework::VLogic {
    ENGINE_TYPE(MTask, framework::VLogic)
  public:
    using TaskRow = std::shared_ptr<framework::TaskRowData>;

    bool IsInited() const { return _isInited; }
    const TaskRow& preTaskData() const { return _preTaskData; }
    const std::string& taskType() const { return _taskType; }
    const std::vector<TaskRow>& taskList() const { return _taskList; }

    virtual std::string describe() const;
    virtual void DoInitTask();
    virtual void GoToAction();
    virtual void ClearTaskInfo();
    virtual void ReFreshTaskInfo();
    virtual bool AutoChangeTaskInfo();

    std::vector<int> GetTaskInfo();
    bool SetTaskInfo(const std::vector<int>& info);
    void ChangeTaskInfoProcess(int value);
    bool AddTaskProcess(int amount);
    bool IsCanGetReward();
    void PlayerGotReward();
    bool IsAllFinished();
    MTaskInfo GetReadOnlyTaskInfo() const { return _taskInfo; }
    float GetPreTaskProcess() const;

  protected:
    explicit MTask(std::string taskType) : _taskType(std::move(taskType)) {}

    // The step index stored claims point at: the first unclaimed, or the last once all are.
    TaskRow StepFromStore(const std::vector<int>& info) const;
    // Position of the current row in the list, or -1.
    int CurrentIndex() const;
    static int UnlockedStageCount();
    std::string DescribeWith(int value) const;

    bool _isInited = false;
    std::string _taskType;
    MTaskInfo _taskInfo;
    std::vector<TaskRow> _taskList;
    TaskRow _preTaskData;
};

using MTaskPtr = std::shared_ptr<MTask>;

// "1": stars gained.
class MAddStarsTask : public MTask {
    ENGINE_TYPE(MAddStarsTask, MTask)
  public:
    MAddStarsTask() : MTask("1") {}
};

// "2": one level passed with three stars, the level fixed at the chain's first refresh of the day.
class MPassLevelTask : public MTask {
    ENGINE_TYPE(MPassLevelTask, MTask)
  public:
    MPassLevelTask() : MTask("2") {}
    std::string describe() const override;
    void GoToAction() override;
    void ReFreshTaskInfo() override;
    bool AutoChangeTaskInfo() override;
};

// "3": props used.
class MUsePropTask : public MTask {
    ENGINE_TYPE(MUsePropTask, MTask)
  public:
    MUsePropTask() : MTask("3") {}
};

// "4": ball skins bought.
class MUnlockSkinTask : public MTask {
    ENGINE_TYPE(MUnlockSkinTask, MTask)
  public:
    MUnlockSkinTask() : MTask("4") {}
    void GoToAction() override;
};

// "5": blocks broken.
class MBreakBlockTask : public MTask {
    ENGINE_TYPE(MBreakBlockTask, MTask)
  public:
    MBreakBlockTask() : MTask("5") {}
};

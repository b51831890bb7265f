/*
 * Drives the daily task chains through their module and checks what they report against what the
 * archive stores. Deeds raise a chain's counter, a claim marks the current step as paid and moves
 * the chain to the next target, and the counter keeps running across steps. Stored progress is an
 * array of three numbers: the counter, the count of claimed steps and the level the level chain is
 * bound to. One fixture loads the tables and initialises the chains before each test; the other
 * starts without tables, so its tests can watch when initialisation happens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "game/data/MM.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;
using engine::LogCapture;
using engine::LogLevel;

// Three star steps (3, 6, 10), one level step, two prop steps, one skin step, one block step.
const char* kTasks =
    "key,describe,tasktype,reward,requirement\n"
    "10003,117004,1,100,10\n"
    "10001,117004,1,50,3\n"
    "10002,117004,1,80,6\n"
    "10004,117005,2,60,1\n"
    "10005,117006,3,20,1\n"
    "10006,117006,3,40,3\n"
    "10008,117007,4,50,1\n"
    "10009,117008,5,20,100\n";
// Key 1117006 is the wording of 117006 for a count of one: the prop chain's first step has target
// 1 and reads "Use a prop once", its second has target 3 and reads "Use props 3 times".
const char* kTexts =
    "key,chinese,english\n"
    "117004,获得{0}颗星星,Collect {0} stars\n"
    "117005,三星通过第{0}关,Clear level {0} with 3 stars\n"
    "117006,使用{0}次道具,Use props {0} times\n"
    "1117006,使用{0}次道具,Use a prop once\n";

class TaskChainTest : public DataFixture {
  protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadTables();
    }
    // The tables must be in place before DoInitAllTask(), because a chain that finds no task table
    // stays uninitialised.
    void LoadTables() {
        LoadTable("TaskSheetData", kTasks);
        LoadTable("TextSheetData", kTexts);
        MM::MTaskModule()->DoInitAllTask();
    }
    // Stands for closing and relaunching the game. Archived progress survives it but the tables
    // have to be loaded again. Chains should be fetched from the module afresh afterwards, as the
    // tests do.
    void Restart() {
        StopEntry();
        StartEntry();
        LoadTables();
    }
    // Claiming as the task item does, without the panel.
    static void Claim(MTask& task) {
        // The claim has to be recorded first; AutoChangeTaskInfo() then moves on to the next step,
        // or returns false and stays put when the last one is claimed.
        task.PlayerGotReward();
        task.AutoChangeTaskInfo();
    }
    // Looked up on each call instead of being kept, so that after Restart() it does not hold on to
    // the earlier module.
    std::shared_ptr<MTaskModule> tasks() const { return MM::MTaskModule(); }
};

TEST_F(TaskChainTest, ChainsAreRegisteredInPanelOrderAndInitialisedByTheLaunch) {
    std::vector<std::string> types;
    for (const auto& logic : tasks()->allLogicList()) {
        auto task = LogicCast<MTask>(logic);
        ASSERT_TRUE(task);
        EXPECT_TRUE(task->IsInited());
        types.push_back(task->taskType());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // The getters cache: the same chain object each time.
    EXPECT_EQ(tasks()->GetAddStarsTask(), tasks()->GetAddStarsTask());
    // The table lists the star targets as 10, 3, 6, so a first step of 3 shows that file order is
    // not used.
    EXPECT_EQ(tasks()->GetAddStarsTask()->taskList().size(), 3u);
    EXPECT_EQ(tasks()->GetAddStarsTask()->preTaskData()->requirement, 3);  // sorted by requirement
}

TEST_F(TaskChainTest, StarStepsBecomeClaimableInOrderAndFinish) {
    auto stars = tasks()->GetAddStarsTask();
    stars->AddTaskProcess(3);
    stars->AddTaskProcess(2);
    // The return value tells whether the current target is reached: 3 + 2 + 2 = 7, which is past
    // 3.
    EXPECT_TRUE(stars->AddTaskProcess(2));
    EXPECT_EQ(stars->GetReadOnlyTaskInfo().preValue, 7);

    struct Step {
        int target;
        bool claimable;
    };
    // The counter is not reset between steps, so the second step is claimable at once.
    const Step steps[] = {{3, true}, {6, true}, {10, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(stars->GetReadOnlyTaskInfo().animValue, s.target);
        EXPECT_EQ(stars->IsCanGetReward(), s.claimable) << "target " << s.target;
        EXPECT_FALSE(stars->IsAllFinished());
        if (s.claimable) Claim(*stars);
    }
    EXPECT_EQ(stars->describe(), "Collect 10 stars");
    // Counter 7, two steps claimed, and a level slot that stays 0 for the star chain.
    EXPECT_EQ(stars->GetTaskInfo(), (std::vector<int>{7, 2, 0}));

    // Brings the counter from 7 to exactly 10; meeting the target is enough, it need not be
    // passed.
    stars->AddTaskProcess(3);
    ASSERT_TRUE(stars->IsCanGetReward());
    Claim(*stars);
    EXPECT_TRUE(stars->IsAllFinished());
    EXPECT_FALSE(stars->IsCanGetReward());
    EXPECT_FALSE(stars->AutoChangeTaskInfo());  // stays on the last step
    // A finished chain goes on counting, 10 + 4 = 14, yet offers no further reward.
    stars->AddTaskProcess(4);
    EXPECT_EQ(stars->GetReadOnlyTaskInfo().preValue, 14);
    EXPECT_FALSE(stars->IsCanGetReward());
}

TEST_F(TaskChainTest, EveryChainCountsItsDeedAndPaysItsFirstStep) {
    struct Case {
        std::shared_ptr<MTask> task;
        int first, second;  // targets of the first two steps (second 0: a single step)
    };
    const Case cases[] = {
        {tasks()->GetAddStarsTask(), 3, 6},     {tasks()->GetPassLevelTask(), 1, 0},
        {tasks()->GetUsePropTask(), 1, 3},      {tasks()->GetUnlockSkinTask(), 1, 0},
        {tasks()->GetBreakBlockTask(), 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task->taskType());
        EXPECT_EQ(c.task->GetReadOnlyTaskInfo().animValue, c.first);
        // One short of the target. For a target of 1 this adds 0, which must not make the step
        // claimable either.
        EXPECT_FALSE(c.task->AddTaskProcess(c.first - 1));
        EXPECT_FALSE(c.task->IsCanGetReward());
        EXPECT_TRUE(c.task->AddTaskProcess(1));
        ASSERT_TRUE(c.task->IsCanGetReward());
        Claim(*c.task);
        if (c.second) {
            EXPECT_EQ(c.task->GetReadOnlyTaskInfo().animValue, c.second);
            EXPECT_FALSE(c.task->IsAllFinished());
        } else {
            EXPECT_TRUE(c.task->IsAllFinished());
        }
        // Slot 1 is the number of claimed steps. The fallback is empty, so reading index 1 relies
        // on the claim having stored a full array.
        EXPECT_EQ(archive()->GetTaskProgress(c.task->taskType(), {})[1], 1);
    }
}

// The task item shows the step's target in a text for one or for many, and a counter that ran
// past the target as the target itself.
TEST_F(TaskChainTest, DescriptionAndProgressReadRight) {
    auto props = tasks()->GetUsePropTask();
    EXPECT_EQ(props->describe(), "Use a prop once");
    // The counter stays 11 for both steps, so it is shown capped at 1 first and, after the claim,
    // capped at 3.
    props->AddTaskProcess(11);
    EXPECT_EQ(props->GetReadOnlyTaskInfo().ProgressText(), "1/1");
    Claim(*props);
    EXPECT_EQ(props->describe(), "Use props 3 times");
    EXPECT_EQ(props->GetReadOnlyTaskInfo().ProgressText(), "3/3");

    struct Case {
        int counter, target;
        const char* text;
        float fill;
    };
    const Case cases[] = {
        {0, 3, "0/3", 0.0f},  {2, 3, "2/3", 2.0f / 3.0f},  {3, 3, "3/3", 1.0f},
        {11, 3, "3/3", 1.0f}, {250, 100, "100/100", 1.0f},
    };
    for (const Case& c : cases) {
        MTaskInfo info;
        info.preValue = c.counter;
        info.animValue = c.target;
        EXPECT_EQ(info.ProgressText(), c.text) << c.counter << "/" << c.target;
        // The fill is the counter over the target, limited to 1: 2 of 3 gives 0.667, while 250 of
        // 100 would be 2.5 and gives 1.
        EXPECT_FLOAT_EQ(info.ShownFill(), c.fill) << c.counter << "/" << c.target;
    }
}

TEST_F(TaskChainTest, LevelChainKeepsItsLevelForTheDayAndAcrossARestart) {
    auto level = tasks()->GetPassLevelTask();
    // Fixed at its first refresh: level 1 then.
    EXPECT_EQ(level->GetReadOnlyTaskInfo().level, 1);
    level->ClearTaskInfo();
    archive()->UnlockedStageCount(12);
    level->ClearTaskInfo();  // a new day's reset with 12 levels open
    EXPECT_EQ(level->GetReadOnlyTaskInfo().level, 12);
    EXPECT_EQ(level->describe(), "Clear level 12 with 3 stars");
    archive()->UnlockedStageCount(13);
    // A plain refresh keeps the stored level 12 although 13 levels are open by now, unlike the
    // reset above, which picks the level anew.
    level->ReFreshTaskInfo();
    EXPECT_EQ(level->GetReadOnlyTaskInfo().level, 12);

    // Passes the first target of 3, so the claim leaves counter 4, one claimed step and a current
    // target of 6 to be found after the restart.
    tasks()->GetAddStarsTask()->AddTaskProcess(4);
    Claim(*tasks()->GetAddStarsTask());
    Restart();
    EXPECT_EQ(tasks()->GetPassLevelTask()->GetReadOnlyTaskInfo().level, 12);
    auto stars = tasks()->GetAddStarsTask();
    EXPECT_EQ(stars->GetReadOnlyTaskInfo().preValue, 4);
    EXPECT_EQ(stars->GetReadOnlyTaskInfo().animValue, 6);  // the claimed step stays claimed
    EXPECT_TRUE(stars->IsCanGetReward() == false);
}

TEST_F(TaskChainTest, ANewDayStartsEveryChainAgain) {
    archive()->UnlockedStageCount(5);
    for (const auto& logic : tasks()->allLogicList()) {
        auto task = LogicCast<MTask>(logic);
        // 200 is above the largest target in the table, 100, so the loop below can claim each
        // chain to its end.
        task->AddTaskProcess(200);
        while (task->IsCanGetReward()) Claim(*task);
    }
    EXPECT_TRUE(tasks()->GetUsePropTask()->IsAllFinished());
    // Raised after the chains were used, so level 9 at the end can come only from the reset.
    archive()->UnlockedStageCount(9);

    // The next morning: the daily login sees a new day and resets every chain.
    Restart();
    engine::WallClock::SetStart(LocalTime("2024-05-02 07:00:00"));
    ASSERT_TRUE(archive()->CheckDailyLogin());
    for (const auto& logic : tasks()->allLogicList()) {
        auto task = LogicCast<MTask>(logic);
        // Restart() has already run the initialisation, so this matters just for a chain still
        // without its steps; the reset needs them to return to the first one.
        if (!task->IsInited()) task->DoInitTask();
        task->ClearTaskInfo();
    }
    for (const auto& logic : tasks()->allLogicList()) {
        auto task = LogicCast<MTask>(logic);
        SCOPED_TRACE(task->taskType());
        EXPECT_EQ(task->GetReadOnlyTaskInfo().preValue, 0);
        EXPECT_EQ(task->preTaskData(), task->taskList().front());
        EXPECT_FALSE(task->IsAllFinished());
        EXPECT_FALSE(task->IsCanGetReward());
    }
    EXPECT_EQ(tasks()->GetPassLevelTask()->GetReadOnlyTaskInfo().level, 9);
}

TEST_F(TaskChainTest, StoredArrayOfTheWrongLengthIsRepaired) {
    archive()->SaveTaskProgress("3", {5});
    auto props = tasks()->GetUsePropTask();
    // Reading is what repairs the array: the counter 5 is kept and the missing slots become 0. The
    // next check asks the archive itself, to show that the repaired array was written back.
    EXPECT_EQ(props->GetTaskInfo(), (std::vector<int>{5, 0, 0}));
    EXPECT_EQ(archive()->GetTaskProgress("3", {}).size(), 3u);
    archive()->SaveTaskProgress("3", {1, 1, 0, 9});
    // Surplus entries are cut from the end, so the 9 is dropped and the first three values stay.
    EXPECT_EQ(props->GetTaskInfo(), (std::vector<int>{1, 1, 0}));
}

class TaskWithoutTablesTest : public DataFixture {};

TEST_F(TaskWithoutTablesTest, ChainsWaitForTheTableAndKeepProgressMeanwhile) {
    auto tasks = MM::MTaskModule();
    // Without a task table this call leaves the chains uninitialised, but they can still be listed
    // and counted on.
    tasks->DoInitAllTask();
    auto blocks = LogicCast<MBreakBlockTask>(tasks->allLogicList().back());
    ASSERT_TRUE(blocks);
    EXPECT_FALSE(blocks->IsInited());
    // Progress saved earlier the same day is counted on, not restarted.
    archive()->SaveTaskProgress("5", {4, 0, 0});
    // The chain has no steps yet, so the deed is added straight to the stored counter: 4 + 3 = 7.
    blocks->AddTaskProcess(3);
    EXPECT_EQ(archive()->GetTaskProgress("5", {})[0], 7);

    LoadTable("TaskSheetData", kTasks);
    auto got = tasks->GetBreakBlockTask();  // initialises on first use
    ASSERT_EQ(got, blocks);
    EXPECT_TRUE(got->IsInited());
    EXPECT_EQ(got->GetReadOnlyTaskInfo().preValue, 7);
    EXPECT_EQ(got->GetReadOnlyTaskInfo().animValue, 100);
}

TEST_F(TaskWithoutTablesTest, ChainWithoutStepsShowsAsFinished) {
    // The single row belongs to chain 1, which leaves chain 4 with a loaded table but no steps of
    // its own.
    LoadTable("TaskSheetData", "key,describe,tasktype,reward,requirement\n10001,117004,1,50,3\n");
    // Capturing has to begin before the getter is called, since the getter initialises the chain
    // and that is when the error is logged.
    LogCapture log;
    auto skins = MM::MTaskModule()->GetUnlockSkinTask();
    ASSERT_TRUE(skins);
    // Having no steps still counts as initialised, and the calls below must cope with there being
    // no current step.
    EXPECT_TRUE(skins->IsInited());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "4"));
    EXPECT_TRUE(skins->IsAllFinished());
    EXPECT_FALSE(skins->IsCanGetReward());
    EXPECT_FALSE(skins->AutoChangeTaskInfo());
    EXPECT_EQ(skins->describe(), "");
}

}  // namespace

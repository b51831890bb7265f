// A level played through the play scene's level operations on the built package: turns ended
// directly, hits applied to the blocks, the fail line reached by the rows themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bridges/AdjustRecord.h"
#include "bridges/SDKManager.h"
#include "engine/android/PlatformHost.h"
#include "framework/core/VGameObjectDivertors.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/data/MZV3DataCheck.h"
#include "game/play/BaseZKQSceneBuilder.h"
#include "game/play/GamingScene.h"
#include "game/play/MyDefine.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/play/props/BaseProp.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MRevivePanel.h"
#include "tests/game/CountingPromotions.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tests/game/WatchedVideoCount.h"
#include "tests/support/AppRun.h"
#include "tests/support/ScriptedHostScope.h"

namespace {

using namespace gametest;
using framework::V;

constexpr int kLevel1 = 10001;
constexpr int kLevel4 = 10004;  // 12 lines: 9 placed at the start, 3 enter later

// (visible line, column, type, number) of every live entity, sorted.
using Cell = std::tuple<int, int, int, int>;

class PlayStageTest : public LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        Launch();
        ui()->onPanelStateChange.Add([this](const framework::VPanelPtr& p, framework::EPanelState s) {
            panelEvents_.emplace_back(p->GetType(), s);
        });
    }
    void TearDown() override {
        platform_.reset();
        LaunchedGameTest::TearDown();
    }
    std::shared_ptr<framework::VUIModule> ui() const { return V::UIModule(); }
    BaseStageBlockMgr* mgr() const {
        auto scene = playScene();
        return scene ? dynamic_cast<BaseStageBlockMgr*>(scene->blockMgr()) : nullptr;
    }
    // Runs frames until the field is at rest and the scene ready again.
    void SettleField(int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !(playScene()->isReady() || playScene()->isFailing()); ++i) Frame();
    }
    void EndTurn() {
        playScene()->NotifyRecycleAllBalls();
        SettleField();
    }
    // Breaks what stands on the lowest line, so the next move carries nothing onto the fail line.
    void ClearLowestLine() {
        const int down = mgr()->parentDownCounter();
        for (BaseBlock* b : mgr()->LiveBlocks())
            if (b->row() - down <= 0) b->setNumber(0);
    }
    void SafeTurn() {
        ClearLowestLine();
        EndTurn();
        ASSERT_FALSE(playScene()->isFailing());
    }
    std::vector<Cell> Field() const {
        std::vector<Cell> cells;
        const int down = mgr()->parentDownCounter();
        for (BaseBlock* b : mgr()->LiveBlocks())
            cells.emplace_back(b->row() - down, b->column(), b->entityType(), b->number());
        for (const auto& p : mgr()->allProps())
            if (p && !p->isDestroyed()) cells.emplace_back(p->row() - down, p->column(), p->entityType(), 0);
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    // Index of the first state change of that panel to that state; -1 when none.
    template <class T>
    int EventIndex(framework::EPanelState state) const {
        for (size_t i = 0; i < panelEvents_.size(); ++i)
            if (panelEvents_[i].first == T::StaticType() && panelEvents_[i].second == state)
                return static_cast<int>(i);
        return -1;
    }
    std::optional<StageBlocksMessage> Saved() { return archive()->GetStageMessageFromJsonUtility(); }
    // The save file's records of progress, as they are on disk.
    nlohmann::json Progress() {
        const auto save = nlohmann::json::parse(testsupport::ReadText(archive()->path()), nullptr, false);
        nlohmann::json out = nlohmann::json::object();
        for (const char* key : {"StageAllMessageJson", "CoinsNumber", "UnlockStageCount",
                                "StageBlocksMessage", "StageBallsMessage"})
            if (save.is_object() && save.contains(key)) out[key] = save[key];
        return out;
    }

    // From here on the stand-in host has a rewarded video ready for every placement.
    void VideoReady() {
        platform_.emplace(
            R"({"video": {"ready": true, "outcome": "completed"}, "switches": {"incentive_ad_2": true}})");
    }
    // From here on the stand-in host has the maker SDK's two analytics classes.
    void MakerAnalytics() {
        platform_.emplace(R"({"static": {"tolvic.android.sdk.TolvicAnalytics": {},
                                         "tolvic.android.sdk.TolvicAnalyticsEvent": {}}})");
    }
    // The calls that reached the maker SDK's analytics, in order.
    std::vector<std::string> MakerCalls() {
        platform_->host().WaitIdle();
        std::vector<std::string> calls;
        for (const auto& e : platform_->host().journal())
            if (e.kind == "static" && e.name.rfind("tolvic.android.sdk.TolvicAnalytics", 0) == 0)
                calls.push_back(e.Text().substr(std::string("static tolvic.android.sdk.").size()));
        return calls;
    }
    void WinLevel() {
        for (BaseBlock* b : mgr()->LiveBlocks()) b->setNumber(0);
        playScene()->NotifyRecycleAllBalls();
        Frames(120);
    }
    // Leaves only the lowest line, so the rows reach the fail line with no video for a revive.
    void LoseLevel() {
        int lowest = 1 << 30;
        for (BaseBlock* b : mgr()->LiveBlocks()) lowest = std::min(lowest, b->row());
        for (BaseBlock* b : mgr()->LiveBlocks())
            if (b->row() != lowest) b->setNumber(0);
        for (int turn = 0; turn < 12 && !playScene()->isFailing(); ++turn) EndTurn();
        ASSERT_TRUE(playScene()->isFailing());
        Frames(120);
    }
    std::optional<testsupport::ScriptedHostScope> platform_;
    std::vector<std::pair<const engine::TypeInfo*, framework::EPanelState>> panelEvents_;
};

TEST_F(PlayStageTest, RowsEnterAfterTheWaitWithTheOvershootAndTheFieldIsSavedAtRest) {
    auto scene = playScene();
    ASSERT_TRUE(scene);
    int remain = 99, warnings = 0;
    scene->GetBlockMgrEventProxy()->onChangeRemainRow.Add([&](int r) { remain = r; });
    scene->GetBlockMgrEventProxy()->onClosedDeadWarning.Add([&] { ++warnings; });
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    Frames(30);
    EXPECT_EQ(mgr()->num2WillShowRow(), 2);
    EXPECT_EQ(remain, 2);
    // From level 2 on the level-start panel opens with the level's type grid.
    auto start = ui()->GetPanel<MGameStartPanel>();
    ASSERT_TRUE(start && start->panelargs());
    EXPECT_EQ(start->panelargs()->level, 4);
    EXPECT_EQ(start->panelargs()->typeArrays.size(), 12u);
    ASSERT_TRUE(Saved());
    EXPECT_EQ(Saved()->_key, kLevel4);
    EXPECT_EQ(Saved()->_parentDownCount, 0);
    EXPECT_EQ(archive()->GetStageBallsMessageFromJsonUtility()->_ballsCount, 8);

    ClearLowestLine();
    const engine::Vec3 before = mgr()->blockParent()->position();
    const float bh = mgr()->attributes().BlockSize.y;
    scene->NotifyRecycleAllBalls();
    EXPECT_FALSE(scene->isReady());
    EXPECT_EQ(mgr()->num2WillShowRow(), 1);
    EXPECT_EQ(remain, 1);
    Frames(15);
    EXPECT_FLOAT_EQ(mgr()->blockParent()->position().y, before.y) << "the field waits 15 frames";
    float lowest = before.y;
    for (int i = 0; i < 600 && !scene->isReady(); ++i) {
        Frame();
        lowest = std::min(lowest, mgr()->blockParent()->position().y);
    }
    ASSERT_TRUE(scene->isReady());
    EXPECT_NEAR(mgr()->blockParent()->position().y, before.y - bh, 1e-4);
    EXPECT_LT(lowest, before.y - bh - bh / 3 + 0.02f) << "the move drops a third of a row below its target";
    EXPECT_EQ(mgr()->parentDownCounter(), 1);
    EXPECT_EQ(warnings, mgr()->IsBlocksWarningTips() ? 1 : 0);
    EXPECT_EQ(Saved()->_parentDownCount, 1);
    EXPECT_EQ(Saved()->_num2WillShowRow, 1);
}

TEST_F(PlayStageTest, AWonLevelUnlocksScoresAndOpensTheLevelEndOnlyAfterTheBarHasClosed) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    ASSERT_EQ(mgr()->num2WillShowRow(), -1);
    const int blocks = static_cast<int>(mgr()->LiveBlocks().size());
    ASSERT_EQ(blocks, V::SheetData<framework::LevelInfoSheetData>()->GetRowData(kLevel1, true)->blockCount)
        << "the whole first level stands on the board";
    auto breakTask = MM::MTaskModule()->GetTask<MBreakBlockTask>();
    const int breaksBefore = breakTask ? breakTask->GetReadOnlyTaskInfo().preValue : 0;
    scene->NotifyChangeShootState(true, true);
    for (BaseBlock* b : mgr()->LiveBlocks()) b->setNumber(0);
    // The n-th block of the shot scores 10 x n.
    EXPECT_EQ(mgr()->presentScore(), 10 * blocks * (blocks + 1) / 2);
    if (breakTask) {
        EXPECT_EQ(breakTask->GetReadOnlyTaskInfo().preValue, breaksBefore + blocks);
    }
    scene->OnUseProp(4);
    scene->OnUseProp(4);
    scene->OnUseProp(9);  // no such prop: not counted
    panelEvents_.clear();
    scene->NotifyRecycleAllBalls();
    Frames(120);
    EXPECT_EQ(archive()->UnlockedStageCount(), 2);
    EXPECT_EQ(archive()->GetStageStarsByIndexFormJson(1), 3);
    EXPECT_EQ(archive()->GetAllStarsCount(), 3) << "the level's stars count once in the total";
    EXPECT_EQ(archive()->GetStageScoreByIndexFormJson(1), mgr()->presentScore());
    auto over = ui()->GetPanel<MOverPanel>();
    ASSERT_TRUE(over && over->openArgs());
    EXPECT_EQ(over->openArgs()->stars, 3);
    EXPECT_EQ(over->openArgs()->sortIndex, 1);
    EXPECT_TRUE(over->openArgs()->isReward);
    const int barClosed = EventIndex<MGamePanel>(framework::EPanelState::Closed);
    const int endOpening = EventIndex<MOverPanel>(framework::EPanelState::Opening);
    ASSERT_GE(barClosed, 0);
    ASSERT_GE(endOpening, 0);
    EXPECT_LT(barClosed, endOpening);
    EXPECT_EQ(Saved()->_sortIndex, 0) << "a won level leaves no unfinished level";
    ASSERT_TRUE(mgr()->lastStatistics());
    EXPECT_EQ(mgr()->lastStatistics()->winOrfail, 1);
    EXPECT_EQ(mgr()->lastStatistics()->propStr, "0~0~0~0~2~0");
    EXPECT_FALSE(mgr()->isGameStart_ServerStatistics);
}

// The first three-star win pays the stars' coins together with the stars: both are on disk
// before the level-end panel opens, which only shows what was paid; a later win pays nothing.
TEST_F(PlayStageTest, AFirstThreeStarWinWritesItsStarsAndCoinsTogetherBeforeTheLevelEndOpens) {
    auto scene = playScene();
    const int coins = archive()->GameCoin();
    auto onDisk = [this] {
        const auto save = nlohmann::json::parse(testsupport::ReadText(archive()->path()), nullptr, false);
        const auto levels =
            LevelsStateToJson::FromJson(save["StageAllMessageJson"]["value"].get<std::string>());
        return std::make_pair(levels ? levels->GetLevelStars(1) : -1,
                              save["CoinsNumber"]["value"].get<int>());
    };
    for (int win = 0; win < 2; ++win) {
        ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
        ui()->OpenPanel<MGamePanel>(true);
        Frames(30);
        scene->NotifyChangeShootState(true, true);
        for (BaseBlock* b : mgr()->LiveBlocks()) b->setNumber(0);
        scene->NotifyRecycleAllBalls();
        auto shown = ui()->GetPanel<MOverPanel>();
        EXPECT_FALSE(shown && (shown->isOpening() || shown->isOpened())) << "win " << win;
        EXPECT_EQ(onDisk(), std::make_pair(3, coins + 5)) << "win " << win;
        Frames(120);
        auto over = ui()->GetPanel<MOverPanel>();
        ASSERT_TRUE(over && over->openArgs());
        EXPECT_EQ(over->openArgs()->isReward, win == 0);
        EXPECT_EQ(over->openArgs()->paidCoins, win == 0 ? 5 : 0);
        EXPECT_EQ(archive()->GameCoin(), coins + 5) << "the panel pays nothing of its own";
        EXPECT_EQ(onDisk(), std::make_pair(3, coins + 5));
        ui()->ClosePanel<MOverPanel>(true);
        Frames(30);
    }
}

// A level without a row, or whose number is below 1, would start on an empty board and be won
// at once: it never starts, from a start or a restore, and nothing of the save changes.
TEST_F(PlayStageTest, ALevelWithoutARowOrWithANumberBelowOneNeverStarts) {
    auto scene = playScene();
    auto row = V::SheetData<framework::LevelInfoSheetData>()->GetRowData(kLevel1, true);
    ASSERT_TRUE(row);
    const int sortIndex = row->sortIndex;
    struct Case {
        int key;
        int number;  // given to level 1's row for the case
        bool restore;
        const char* why;
    };
    for (const Case& c : {Case{99999, sortIndex, false, "the level table has no row for it"},
                          Case{99999, sortIndex, true, "the level table has no row for it"},
                          Case{kLevel1, 0, false, "its level number 0 is below 1"},
                          Case{kLevel1, -3, true, "its level number -3 is below 1"}}) {
        row->sortIndex = c.number;
        const nlohmann::json saveBefore = Progress();
        const int coins = archive()->GameCoin();
        engine::LogCapture log;
        const bool started = c.restore ? scene->RestoreGame(BlockMgrType::stageBlockMgr, c.key)
                                       : scene->StartGame(BlockMgrType::stageBlockMgr, c.key);
        row->sortIndex = sortIndex;
        EXPECT_FALSE(started) << c.why;
        EXPECT_FALSE(scene->blockMgr()) << c.why;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                                 "GamingScene level " + std::to_string(c.key) + " not started: " + c.why))
            << c.why;
        Frames(30);
        auto tip = ui()->GetPanel<MErrorTipPanel>();
        ASSERT_TRUE(tip && tip->errorTipsArgs()) << c.why;
        EXPECT_EQ(tip->errorTipsArgs()->content, framework::VTools::GetLanguageText(112014));
        scene->NotifyRecycleAllBalls();  // a turn's end finds no level to finish
        Frames(120);
        EXPECT_FALSE(ui()->GetPanel<MOverPanel>() && ui()->GetPanel<MOverPanel>()->isOpened()) << c.why;
        EXPECT_EQ(archive()->GameCoin(), coins) << c.why;
        EXPECT_EQ(Progress(), saveBefore) << c.why << ": no level record, coin or saved turn changed";
        ui()->ClosePanel<MErrorTipPanel>(true);
        Frames(10);
    }
}

TEST_F(PlayStageTest, TheFailLineOffersOneReviveThatCrashesTheLowestRowsAndTheSecondFailureEndsTheLevel) {
    auto scene = playScene();
    VideoReady();
    WatchedVideoCount watchedVideos;
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    Frames(30);
    for (int turn = 0; turn < 12 && !scene->isFailing(); ++turn) EndTurn();
    ASSERT_TRUE(scene->isFailing()) << "the rows never reached the fail line";
    Frames(30);
    auto revive = ui()->GetPanel<MRevivePanel>();
    ASSERT_TRUE(revive && revive->openArgs());
    EXPECT_EQ(revive->openArgs()->ReviveState, 1);
    // The three lowest occupied rows go.
    int lowest = 1 << 30;
    for (BaseBlock* b : mgr()->LiveBlocks()) lowest = std::min(lowest, b->row());
    // The video was watched: the panel closes and the scene revives.
    const int watched = watchedVideos();
    revive->WatchAdSuccessed();
    EXPECT_EQ(watchedVideos(), watched + 1) << "the revive's video counts for the attribution milestones";
    Frames(60);
    EXPECT_FALSE(scene->isFailing());
    EXPECT_EQ(mgr()->ReviveState(), 2);
    for (BaseBlock* b : mgr()->LiveBlocks()) EXPECT_GT(b->row(), lowest + 2);
    EXPECT_EQ(Saved()->_isCanRevive, 2);

    panelEvents_.clear();
    for (int turn = 0; turn < 12 && !scene->isFailing(); ++turn) EndTurn();
    ASSERT_TRUE(scene->isFailing());
    Frames(120);
    EXPECT_EQ(EventIndex<MRevivePanel>(framework::EPanelState::Opening), -1) << "one revive per level";
    auto over = ui()->GetPanel<MOverPanel>();
    ASSERT_TRUE(over && over->openArgs());
    EXPECT_EQ(over->openArgs()->stars, 0);
    EXPECT_EQ(Saved()->_sortIndex, 0);
    EXPECT_EQ(mgr()->lastStatistics()->winOrfail, 2);
}

// Level 1 starts with blocks one line above the lowest and a prop on the line above them. The
// move's overshoot carries each row bound for the lowest line through the fail trigger for a
// moment: that is no failure; only what the move leaves on the fail line fails or goes.
TEST_F(PlayStageTest, TheOvershootDipsThroughTheFailLineButOnlyWhatComesToRestOnItFails) {
    auto scene = playScene();
    // Level 4 has blocks on its two lowest lines and a prop on the second (level 1 keeps them
    // free for a beginner's first shots).
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    Frames(30);
    std::map<int, int> entered;  // layer -> entries into the fail trigger
    auto* relay =
        scene->sceneBuilder()->failCheckLine()->gameObject()->GetComponent<framework::VTrigger2DDivertor>();
    ASSERT_TRUE(relay);
    relay->onTriggerEnter2D.Add([&](engine::Collider2D* c) { ++entered[c->gameObject()->layer()]; });
    // Blocks (props: with `props`) on that visible line.
    auto onLine = [&](int line, bool props = false) {
        int n = 0;
        for (const Cell& c : Field()) n += std::get<0>(c) == line && (std::get<3>(c) == 0) == props;
        return n;
    };
    std::shared_ptr<BaseProp> prop;
    for (const auto& p : mgr()->allProps())
        if (p->row() == 2) prop = p;
    const int blocks1 = onLine(1), blocks2 = onLine(2);
    ASSERT_GT(blocks1, 0);
    ASSERT_GT(blocks2, 0);
    ASSERT_TRUE(prop);

    EndTurn();
    EXPECT_FALSE(scene->isFailing()) << "blocks resting on the lowest line have not failed";
    EXPECT_GT(entered[MyDefine::LayerBlock], 0) << "the overshoot did dip them through the fail trigger";
    EXPECT_EQ(onLine(0), blocks1);

    // The prop comes to rest on the lowest line the same way and stays.
    ClearLowestLine();
    entered.clear();
    EndTurn();
    ASSERT_FALSE(scene->isFailing());
    EXPECT_GT(entered[MyDefine::LayerBallProp], 0);
    EXPECT_FALSE(prop->isDestroyed());
    EXPECT_EQ(onLine(0), blocks2);

    // Moved onto the fail line, the prop goes and the level goes on ...
    ClearLowestLine();
    EndTurn();
    EXPECT_FALSE(scene->isFailing());
    EXPECT_TRUE(prop->isDestroyed());
    EXPECT_EQ(onLine(-1, true), 0);

    // ... while a block moved onto it fails the level.
    ASSERT_GT(onLine(0), 0);
    EndTurn();
    EXPECT_TRUE(scene->isFailing());
}

TEST_F(PlayStageTest, WithoutAVideoTheFirstFailureEndsTheLevelAndCountsAnAlmostWin) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    // Only the lowest line is left, among many destroyed entries of the block list.
    int lowest = 1 << 30;
    for (BaseBlock* b : mgr()->LiveBlocks()) lowest = std::min(lowest, b->row());
    for (BaseBlock* b : mgr()->LiveBlocks())
        if (b->row() != lowest) b->setNumber(0);
    ASSERT_LT(mgr()->LiveBlocks().size(), 9u);
    ASSERT_GT(mgr()->allBlocks().size(), 9u);
    scene->ballMgr()->isAddBall = 1;
    for (int turn = 0; turn < 12 && !scene->isFailing(); ++turn) EndTurn();
    ASSERT_TRUE(scene->isFailing());
    Frames(120);
    EXPECT_EQ(EventIndex<MRevivePanel>(framework::EPanelState::Opening), -1);
    ASSERT_TRUE(ui()->GetPanel<MOverPanel>()->openArgs());
    ASSERT_TRUE(mgr()->lastStatistics());
    EXPECT_EQ(mgr()->lastStatistics()->AlmostWin, 1);
    EXPECT_EQ(mgr()->lastStatistics()->AddBallVideo, 1);
    EXPECT_EQ(scene->ballMgr()->isAddBall, 0);
}

TEST_F(PlayStageTest, AnImplausibleResultIsNotSentButTheLevelFlagsAreSpent) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    EXPECT_TRUE(mgr()->isGameStart_ServerStatistics);
    scene->ballMgr()->isAddBall = 1;
    // Every block gone without a point: a win below the lowest plausible score.
    mgr()->DestoryAllBlocksEntity(false);
    scene->NotifyRecycleAllBalls();
    EXPECT_FALSE(mgr()->lastStatistics());
    EXPECT_EQ(scene->ballMgr()->isAddBall, 0);
    EXPECT_FALSE(mgr()->isGameStart_ServerStatistics);
}

TEST_F(PlayStageTest, AStepBackReturnsToTheFieldAtRestAndClearsTheFailure) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    SafeTurn();
    const std::vector<Cell> rest = Field();
    const int score = mgr()->presentScore();
    // Two blocks above the lowest line score; what stands on the lowest line stays there.
    const int down = mgr()->parentDownCounter();
    std::vector<BaseBlock*> lowest, above;
    for (BaseBlock* b : mgr()->LiveBlocks()) (b->row() - down == 0 ? lowest : above).push_back(b);
    ASSERT_FALSE(lowest.empty());
    ASSERT_GE(above.size(), 2u);
    above[0]->setNumber(0);
    above[1]->setNumber(0);
    ASSERT_GT(mgr()->presentScore(), score);
    // The next turn carries a block onto the fail line; the revive is on offer when it is undone.
    VideoReady();
    EndTurn();
    ASSERT_TRUE(scene->isFailing());
    scene->Deal2Back2LastStep();
    EXPECT_EQ(Field(), rest);
    EXPECT_EQ(mgr()->presentScore(), score);
    EXPECT_TRUE(mgr()->isReady());
    EXPECT_FALSE(scene->isFailing());
}

TEST_F(PlayStageTest, AMissingRecordRestartsTheLevelOnceWithoutTheBallStepBack) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    SafeTurn();
    archive()->ClearStageMessageFromJsonUtility();
    platform_.emplace("{}");
    scene->Deal2Back2LastStep();
    EXPECT_EQ(platform_->FirstArgs("toast", "makeText"),
              std::vector<std::string>{framework::VTools::GetLanguageText(112002)});
    EXPECT_TRUE(mgr()->backStepRestarted());
    EXPECT_EQ(mgr()->parentDownCounter(), 0);
    EXPECT_EQ(mgr()->num2WillShowRow(), 2);
    EXPECT_EQ(scene->ballMgr()->ballsCount(), 8);
    EXPECT_TRUE(scene->isReady());
}

TEST_F(PlayStageTest, HomeKeepsTheLevelAndAKilledAppResumesTheSameField) {
    archive()->UnlockedStageCount(4);
    archive()->MFirstEntryLevel_01(false);
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel4));
    scene->OnUseProp(1);
    scene->OnUseProp(4);
    SafeTurn();
    for (BaseBlock* b : mgr()->LiveBlocks())
        if (b->number() > 1) {
            b->setNumber(b->number() - 1);
            break;
        }
    mgr()->LiveBlocks().front()->setNumber(0);
    mgr()->Deal2SaveGameProcess();
    const std::vector<Cell> field = Field();
    const int score = mgr()->presentScore();
    const auto props = mgr()->usePropCount();
    // The save file as it stands on disk at this moment, as a killed process leaves it.
    const std::filesystem::path save = dir_ / engine::SaveFile::kDefaultFileName;
    const std::filesystem::path killed = dir_ / "killed.save";
    std::filesystem::copy_file(save, killed, std::filesystem::copy_options::overwrite_existing);
    scene->CloseGameAndToHomePanel(false);
    EXPECT_EQ(Saved()->_key, kLevel4) << "home keeps the unfinished level";
    Stop();
    std::filesystem::copy_file(killed, save, std::filesystem::copy_options::overwrite_existing);
    Launch();
    Frames(30);
    ASSERT_TRUE(playScene()->restored());
    ASSERT_TRUE(mgr());
    EXPECT_EQ(mgr()->stageKey(), kLevel4);
    EXPECT_EQ(Field(), field);
    EXPECT_EQ(mgr()->presentScore(), score);
    EXPECT_EQ(mgr()->ReviveState(), 1);
    EXPECT_EQ(mgr()->usePropCount(), props);
    EXPECT_EQ(mgr()->usePropCount()[1], 1);
    EXPECT_EQ(mgr()->usePropCount()[4], 1);
}

TEST_F(PlayStageTest, ARowBoomHoldingAColumnBoomBreaksEachBlockOnceInOrder) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    mgr()->Deal2ClearAllMsg(false, false);
    Frame();
    // Row 3: row boom at 0, squares at 1 and 2, column boom at 4, square at 6;
    // column 4 also holds squares at rows 1 and 5.
    const std::vector<std::tuple<int, int, int>> made = {
        {MyDefine::RowBoomBlock, 3, 0},    {MyDefine::SquareBlock, 3, 1}, {MyDefine::SquareBlock, 3, 2},
        {MyDefine::ColumnBoomBlock, 3, 4}, {MyDefine::SquareBlock, 3, 6}, {MyDefine::SquareBlock, 1, 4},
        {MyDefine::SquareBlock, 5, 4},     {MyDefine::SquareBlock, 7, 7}};
    for (const auto& [type, row, column] : made) mgr()->CreateEntityByInfo(type, 5, row, column, scene.get());
    scene->NotifyChangeShootState(true, true);
    mgr()->LiveBlocks().front()->setNumber(0);
    // Seven blocks, each scored once: 10 + 20 + ... + 70.
    EXPECT_EQ(mgr()->presentScore(), 280);
    EXPECT_EQ(mgr()->count2DeadOneTurn(), 7);
    ASSERT_EQ(mgr()->LiveBlocks().size(), 1u);
    EXPECT_EQ(mgr()->LiveBlocks().front()->row(), 7);
    // Death order from the score labels: the row boom, its row in list order, and the column
    // boom's column before the rest of the row.
    const std::vector<std::pair<int, int>> order = {{3, 0}, {3, 1}, {3, 2}, {3, 4}, {1, 4}, {5, 4}, {3, 6}};
    const auto& labels = mgr()->scoreLabels();
    ASSERT_EQ(labels.size(), order.size());
    const engine::Vec3 parent = mgr()->blockParent()->position();
    const engine::Vec2 cell = mgr()->attributes().BlockSize;
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(labels[i]->gameobject());
        const engine::Vec3 p = labels[i]->gameobject()->transform().position();
        EXPECT_NEAR(p.x, parent.x + order[i].second * cell.x, 1e-3) << i;
        EXPECT_NEAR(p.y, parent.y + order[i].first * cell.y, 1e-3) << i;
        EXPECT_EQ(labels[i]->score_text()->text,
                  framework::VTools::Prefixed("+", static_cast<long long>(10 * (i + 1))));
    }
}

TEST_F(PlayStageTest, PropsThatFinishTheLevelRunTheSaveCheckAndPropsCountOnlyLiveBlocks) {
    struct FailingCheck : IMZV3DataCheck {
        FailingCheck() : IMZV3DataCheck(nullptr) {}
        int CheckAndBackupZV3Data() override { return 32; }
    };
    auto scene = playScene();
    scene->SetDataCheck(std::make_shared<FailingCheck>());
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    // Change-blocks with two live blocks left and many destroyed ones in the list: both live
    // ones become booms, no boom appears in an empty cell.
    std::vector<BaseBlock*> live = mgr()->LiveBlocks();
    for (size_t i = 2; i < live.size(); ++i) live[i]->setNumber(0);
    ASSERT_TRUE(scene->Deal2ChangeBlocksToBoomBlock());
    std::vector<BaseBlock*> booms = mgr()->LiveBlocks();
    ASSERT_EQ(booms.size(), 2u);
    EXPECT_EQ(booms[0]->entityType(), MyDefine::DoubleBoomBlock);
    EXPECT_EQ(booms[1]->entityType(), MyDefine::RowBoomBlock);
    EXPECT_EQ(booms[0]->row(), live[0]->row());
    EXPECT_EQ(booms[0]->column(), live[0]->column());
    // Hit-every-block counts only live entries: of four live blocks two go.
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    live = mgr()->LiveBlocks();
    for (size_t i = 4; i < live.size(); ++i) live[i]->setNumber(0);
    scene->Deal2HitAllBlock();
    EXPECT_EQ(mgr()->LiveBlocks().size(), 2u);
    // Crash the lowest rows until the field is empty: the level is finished with the save check.
    for (int i = 0; i < 12 && !mgr()->IsAllBlockCrashed(); ++i) scene->Deal2CrashLowestRowBlock(3);
    Frames(120);
    EXPECT_TRUE(ui()->GetPanel<MDataErrorPanel>()->isOpened() ||
                ui()->GetPanel<MDataErrorPanel>()->isOpening());
    ASSERT_TRUE(ui()->GetPanel<MOverPanel>()->openArgs());
}

TEST_F(PlayStageTest, ABallContactTakesOneAPulseRunsOnceAndTheLastHitKillsAtOnce) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    Frames(10);
    ASSERT_FALSE(mgr()->LiveBlocks().empty());
    BaseBlock* block = mgr()->LiveBlocks().front();
    block->setNumber(5);
    const int number = block->number();
    const engine::Collision2D contact{};
    block->OnHit(contact);
    Frame();
    block->OnHit(contact);
    EXPECT_EQ(block->number(), number - 2);
    ASSERT_TRUE(block->uiInfo() && block->uiInfo()->num_text());
    EXPECT_EQ(block->uiInfo()->num_text()->text, std::to_string(number - 2)) << "the label follows the hits";
    EXPECT_TRUE(block->isPulsing());
    Frames(6);
    EXPECT_FALSE(block->isPulsing()) << "a hit during a pulse does not restart it";
    block->OnHit(contact);
    EXPECT_TRUE(block->isPulsing());

    scene->NotifyChangeShootState(true, true);
    const int score = mgr()->presentScore();
    block->setNumber(1);
    block->OnHit(contact);
    EXPECT_TRUE(block->isDestroyed());
    EXPECT_EQ(block->uiInfo(), nullptr);
    EXPECT_EQ(mgr()->presentScore(), score + 10);
    block->setNumber(0);
    EXPECT_EQ(mgr()->presentScore(), score + 10) << "a destroyed block never scores again";
}

TEST_F(PlayStageTest, TheColumnPropPicksAColumnOfTheBoard) {
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    const int columns = mgr()->attributes().GridColumn;
    std::map<int, int> hits;
    for (int i = 0; i < 200; ++i) {
        scene->DealCrashRandomColumn();
        const auto& effects = scene->allEffectEntity();
        ASSERT_FALSE(effects.empty());
        const float x = effects.back()->transform()->position().x - mgr()->blockParent()->position().x;
        const int column = static_cast<int>(std::lround(x / mgr()->attributes().BlockSize.x));
        ++hits[column];
    }
    EXPECT_GE(hits.begin()->first, 0);
    EXPECT_LT(hits.rbegin()->first, columns);
}

}  // namespace

namespace {

TEST_F(PlayStageTest, TheMakerSdkHearsOfEachStartWinAndLossAndOfTheUnlockingWinOnly) {
    MakerAnalytics();
    auto scene = playScene();
    ASSERT_TRUE(archive()->MFirstEntryLevel_01()) << "a first-time player, level start panel not closed yet";
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    WinLevel();
    ASSERT_EQ(archive()->UnlockedStageCount(), 2);
    const std::vector<std::string> startAndWin = {
        "TolvicAnalyticsEvent.onEvent(activity, Game_start_challenge)",
        "TolvicAnalytics.startLevel(Stage_1)",
        "TolvicAnalytics.setPlayerLevel(4)",
        "TolvicAnalytics.setPlayerLevel(7)",  // level 1 + 6: the win unlocked level 2
        "TolvicAnalytics.finishLevel(Stage_1)",
    };
    EXPECT_EQ(MakerCalls(), startAndWin);

    // Level 1 again, won: nothing new unlocks, so no player level; then lost.
    platform_->host().ClearJournal();
    archive()->MPlayGameTime(-1);  // a play time below 0 reports no player level at the start
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    WinLevel();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    LoseLevel();
    const std::vector<std::string> againWonAndLost = {
        "TolvicAnalyticsEvent.onEvent(activity, Game_start_challenge)",
        "TolvicAnalytics.startLevel(Stage_1)",
        "TolvicAnalytics.finishLevel(Stage_1)",
        "TolvicAnalyticsEvent.onEvent(activity, Game_start_challenge)",
        "TolvicAnalytics.startLevel(Stage_1)",
        "TolvicAnalytics.failLevel(Stage_1)",
    };
    EXPECT_EQ(MakerCalls(), againWonAndLost);
}

TEST_F(PlayStageTest, ThePromotionsAreToldOfEveryWonAndLostLevel) {
    auto promotions = CountingPromotions::Replace(*entry());
    ASSERT_EQ(MM::MPromotionModule(), promotions);
    auto scene = playScene();
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    EXPECT_EQ(promotions->levels, std::vector<int>{}) << "a start tells nothing";
    WinLevel();
    EXPECT_EQ(promotions->levels, std::vector<int>{1});
    ASSERT_TRUE(scene->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    LoseLevel();
    EXPECT_EQ(promotions->levels, (std::vector<int>{1, 1}));
}

}  // namespace

namespace {

TEST_F(PlayStageTest, TheFirstShotOfAPlayerWithAPlayTimeReportsPlayerLevel6Once) {
    struct Case {
        const char* name;
        int playTime;
        std::vector<std::string> calls;
        bool flagAfter;
    };
    const Case cases[] = {
        {"first shot", 0, {"TolvicAnalytics.setPlayerLevel(6)"}, false},
        {"no play time yet", -1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive()->MFirstShootBall(true);
        archive()->MPlayGameTime(c.playTime);
        ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
        Frames(30);
        MakerAnalytics();
        BallMgr* balls = playScene()->ballMgr();
        balls->ShootBall(60, balls->aimStrategy());
        EXPECT_EQ(MakerCalls(), c.calls);
        EXPECT_EQ(archive()->MFirstShootBall(), c.flagAfter);
        platform_.reset();
    }
}

}  // namespace

namespace {

TEST_F(PlayStageTest, ARefusedUnlockMilestoneIsKeptGoesAtTheNextWinAndTheNextMilestoneIsDue) {
    auto sheet = V::SheetData<framework::AdjustidsSheetData>();
    auto row = sheet ? sheet->GetRowData(30002, true) : nullptr;
    ASSERT_TRUE(row && !row->data.empty() && row->data.front() == 20);
    const std::string token = row->ids;
    archive()->UnlockedStageCount(20);
    archive()->MUnLockLevel(2);
    platform_.emplace(R"({"attribution": {"refuse": [")" + token + R"("]}})");
    ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    platform_->host().ClearJournal();  // the start's own reports, the day's login among them
    WinLevel();
    EXPECT_EQ(platform_->FirstArgs("attribution", "trackEvent"), std::vector<std::string>{token});
    EXPECT_EQ(AdjustRecord::Refused(), std::vector<std::string>{token});
    EXPECT_EQ(archive()->MUnLockLevel(), 3) << "the 30 levels' milestone is the next one due";

    platform_.reset();
    platform_.emplace("{}");
    ASSERT_TRUE(playScene()->StartGame(BlockMgrType::stageBlockMgr, kLevel1));
    ui()->OpenPanel<MGamePanel>(true);
    Frames(30);
    platform_->host().ClearJournal();
    WinLevel();
    EXPECT_EQ(platform_->FirstArgs("attribution", "trackEvent"), std::vector<std::string>{token});
    EXPECT_EQ(AdjustRecord::Refused(), std::vector<std::string>{});
}

}  // namespace

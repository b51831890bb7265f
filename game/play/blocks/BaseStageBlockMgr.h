#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui_data/TableRowData.h"
#include "game/data/StageMessages.h"
#include "bridges/TolvStageAnalisisy.h"
#include "game/play/blocks/BaseBlockMgr.h"

class BlockScoreComponent;

// The rules of a level: start, first rows, one line per turn, scoring, stars, won and lost
// levels, revive, step back and the saved state of the unfinished level.
class BaseStageBlockMgr : public BaseBlockMgr {
    ENGINE_TYPE(BaseStageBlockMgr, BaseBlockMgr)
  public:
    static constexpr int SCORE_PERBLOCK = 11;

    BaseStageBlockMgr(engine::Transform* parent, GamingScene* scene, int key, BlockMgrEventProxy* eventProxy);

    void UpdateUIMessage() override;
    int RestartGame() override;
    void CreateNextLineBlocks() override;
    void Deal2EndOfTurn(int key, bool& isGameFinished) override;
    bool Deal2ReviveGame(engine::Transform* transform, bool& isGameFinished) override;
    void Deal2ClearAllMsg(bool clearPrefs, bool showEffect) override;
    void CalculateCrashedScore(int score, engine::Vec3 position, bool isReset) override;
    void Deal2BackLastStep(int& ballCount, int& tempBallCount, float& positionX) override;
    std::string CannotStartReason() override;
    void Deal2FinishedGame() override;
    void Deal2FailedGame() override;
    void Deal2SaveGameProcess() override;
    void Deal2UpdateGameUIInfo() override;
    bool Deal2JudgeGameFinished() override;
    void Deal2ParentTFMoved() override;

    std::shared_ptr<framework::LevelInfoRowData> stageRowdata();
    const IntGrid& stageTypeArray();
    const IntGrid& stageNumArray();
    int num2WillShowRow() const { return _num2WillShowRow; }
    int count2DeadOneTurn() const { return _count2DeadOneTurn; }
    const std::array<int, 6>& usePropCount() const { return _usePropCount; }
    int isAlmostFail = 0;
    // A level was started or restored and its result is not sent yet.
    bool isGameStart_ServerStatistics = false;

    // Parses one level grid text into maxRow x GridColumn cells.
    IntGrid ParseString2Array(const std::string& config, int maxRow);
    bool SaveBlocksAndBallsMessega();
    void UpdateBlocksColor();
    float GetScorePercent(int score);
    int GetCurrentStage3StarScore();
    int CaculateMaxScoreInLevel();
    int CaculateMinScoreInLevel();
    void UpdateScoreRecord(int score);
    void Deal2AddUserPropTimes(int index);
    // Stars of a won level with that score.
    int StarsOfScore(int score);
    // Decided in integers: 10 x score against 7 x the three-star score.
    static int StarsFor(int score, int threeStarScore);
    // Floating score labels in flight, oldest first.
    const std::vector<std::shared_ptr<BlockScoreComponent>>& scoreLabels() const { return _scoreCompList; }

    // The last record handed to the statistics sender (tests read it).
    const std::optional<StageAnalisisyData>& lastStatistics() const { return _lastStatistics; }

    void DoUpdate() override;
    void DoDestroy() override;

  private:
    void CreateBlocksFromData();
    void PlaceLevelLine(int line, int gridRow);
    void SendMessegeToTolvServer(int winOrFail);
    void AdjustUnLockLevel();
    void CloseBarThenOpenOver(int score, int stars, bool showReward, int paidCoins);
    void ClearFieldOnly();

    IntGrid _stageTypeArray;
    IntGrid _stageNumArray;
    bool _gridsParsed = false;
    std::shared_ptr<framework::LevelInfoRowData> _stageRowdata;
    int _num2WillShowRow = -1;
    int _count2DeadOneTurn = 0;
    std::vector<std::shared_ptr<BlockScoreComponent>> _scoreCompList;
    std::array<int, 6> _usePropCount{};
    int _usePropHandle = 0;
    std::optional<StageAnalisisyData> _lastStatistics;
};

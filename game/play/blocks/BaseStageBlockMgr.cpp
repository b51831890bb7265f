#include "game/play/blocks/BaseStageBlockMgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "bridges/AdjustRecord.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/play/BlockMgrEventProxy.h"
#include "game/play/GamingScene.h"
#include "game/play/MyDefine.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/StageRecordCheck.h"
#include "game/play/blocks/StageRows.h"
#include "game/play/props/BaseProp.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MOverPanel.h"
#include "game/store/MPromotionModule.h"

using namespace framework;

namespace {
constexpr int NO_SAVED_LEVEL_TEXT = 112002;
constexpr int STATISTICS_WIN = 1;
constexpr int STATISTICS_FAIL = 2;
constexpr int ALMOST_FAIL_BLOCKS = 9;
constexpr int MAX_SCORE_PER_NINE_LINES = 33210;
constexpr int MIN_SCORE_PER_BLOCK = 10;
constexpr const char* START_CHALLENGE_EVENT = "Game_start_challenge";
constexpr int FIRST_LEVEL_PLAYER_LEVEL = 4;
constexpr int PLAYER_LEVEL_OFFSET = 6;
constexpr int PLAYER_LEVEL_REPORT_MAX = 100;
constexpr int UNLOCK_MILESTONE_STEP = 10;
constexpr int UNLOCK_MILESTONE_MAX = 9;
constexpr int UNLOCK_MILESTONE_KEY_BASE = 30000;

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// The maker SDK's name of a level.
std::string StageName(int sortIndex) { return "Stage_" + std::to_string(sortIndex); }

// The promotions hear of every level that ends; what they answer is not used here.
void TellPromotions(int sortIndex) {
    if (auto promotions = MM::MPromotionModule()) promotions->Try2AddLevelTypePromotion(sortIndex);
}

// A cell as the standard integer parse reads it: white space around an optional sign and digits.
bool ParseCell(std::string_view cell, int& out) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!cell.empty() && space(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && space(cell.back())) cell.remove_suffix(1);
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    if (cell.empty()) return false;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), out);
    return ec == std::errc() && end == cell.data() + cell.size();
}

}  // namespace

BaseStageBlockMgr::BaseStageBlockMgr(engine::Transform* parent, GamingScene* scene, int key,
                                     BlockMgrEventProxy* eventProxy)
    : BaseBlockMgr(parent, scene, key, BlockMgrType::stageBlockMgr, eventProxy) {
    if (scene) _usePropHandle = scene->onUseProp.Add([this](int index) { Deal2AddUserPropTimes(index); });
    stageRowdata();
}

std::shared_ptr<LevelInfoRowData> BaseStageBlockMgr::stageRowdata() {
    if (_stageRowdata) return _stageRowdata;
    if (auto levels = V::SheetData<LevelInfoSheetData>()) _stageRowdata = levels->GetRowData(_key, true);
    if (!_stageRowdata) engine::Log::Warning("关卡配置的id ： " + std::to_string(_key) + "  错误！");
    return _stageRowdata;
}

std::string BaseStageBlockMgr::CannotStartReason() {
    auto row = stageRowdata();
    if (!row && V::SheetData<LevelInfoSheetData>()->rows().empty()) return "the level table cannot be read";
    if (!row) return "the level table has no row for it";
    if (row->sortIndex < 1) return "its level number " + std::to_string(row->sortIndex) + " is below 1";
    return {};
}

const IntGrid& BaseStageBlockMgr::stageTypeArray() {
    if (!_gridsParsed) {
        _gridsParsed = true;
        if (auto row = stageRowdata()) {
            _stageTypeArray = ParseString2Array(row->typeConfig, row->maxRows);
            _stageNumArray = ParseString2Array(row->numberConfig, row->maxRows);
        }
    }
    return _stageTypeArray;
}

const IntGrid& BaseStageBlockMgr::stageNumArray() {
    stageTypeArray();
    return _stageNumArray;
}

IntGrid BaseStageBlockMgr::ParseString2Array(const std::string& config, int maxRow) {
    const int columns = mgrAttr.GridColumn;
    IntGrid grid(static_cast<size_t>(std::max(0, maxRow)),
                 std::vector<int>(static_cast<size_t>(std::max(0, columns)), 0));
    const int level = _stageRowdata ? _stageRowdata->sortIndex : 0;
    auto unlockNext = [level] {
        if (auto archive = Archive()) archive->Try2UnlockNextStage(level);
    };
    if (config.empty()) {
        unlockNext();
        return grid;
    }
    std::string failure;
    const auto lines = StageRecordCheck::Split(config, '\n');
    for (size_t i = 0; i < lines.size() && failure.empty(); ++i) {
        if (static_cast<int>(i) >= maxRow) {
            failure = "line " + std::to_string(i) + " beyond " + std::to_string(maxRow) + " lines";
            break;
        }
        const auto cells = StageRecordCheck::Split(lines[i], ',');
        // A short line is refused whole: the lines before it stay, the rest stays 0.
        if (static_cast<int>(cells.size()) < columns) {
            failure = "line " + std::to_string(i) + " has " + std::to_string(cells.size()) + " cells";
            break;
        }
        for (int j = 0; j < columns; ++j) {
            int value = 0;
            if (!ParseCell(cells[static_cast<size_t>(j)], value)) {
                failure = "line " + std::to_string(i) + " cell " + std::to_string(j) + " is not a number";
                break;
            }
            grid[i][static_cast<size_t>(j)] = value;
        }
    }
    if (!failure.empty()) {
        engine::Log::Error("关卡" + std::to_string(level) + "错误，+" + failure);
        unlockNext();
    }
    return grid;
}

// ---- start, lines, score

void BaseStageBlockMgr::ClearFieldOnly() {
    DestoryAllBlocksEntity(false);
    DestoryAllPropsEntity(false);
    ResetBlocksParentTF();
}

int BaseStageBlockMgr::RestartGame() {
    _usePropCount.fill(0);
    auto row = stageRowdata();
    const int sortIndex = row ? row->sortIndex : 0;
    auto archive = Archive();
    if (archive) {
        archive->PlayChallengeTrack(counters::Add(archive->PlayChallengeTrack(), 1));
        archive->AddStageCountByIndexFromJson(static_cast<uint32_t>(std::max(0, sortIndex)));
    }
    TolvicSDKUtil::TolvicOnEvent(START_CHALLENGE_EVENT);
    TolvicSDKUtil::TolvicStartLevel(StageName(sortIndex));
    if (archive && archive->MFirstEntryLevel_01() && archive->MPlayGameTime() >= 0)
        TolvicSDKUtil::TolvicUMSetPlayerLevel(FIRST_LEVEL_PLAYER_LEVEL);
    isGameStart_ServerStatistics = true;
    ClearFieldOnly();
    _parentDownCounter = 0;
    PlaceParentAt(0);
    _presentScore = 0;
    CalculateCrashedScore(0, {}, true);
    _reviveState = 1;
    CreateBlocksFromData();
    SaveBlocksAndBallsMessega();
    const int ballCount = row ? row->ballCount : 0;
    if (archive) archive->SaveStageBallsMessageFromJsonUtility(ballCount, 0, 0);
    if (_eventProxy) {
        _eventProxy->NotifyChangeScore(0, GetScorePercent(0));
        _eventProxy->NotifyChangeLevel(sortIndex);
    }
    _isReady = true;
    if (sortIndex > 1)
        if (auto ui = V::UIModule())
            ui->OpenPanel<MGameStartPanel>(
                true, nullptr, {MGameStartPanel::MGameStartPanelArgs(sortIndex, stageTypeArray())});
    _stageLevel = sortIndex;
    return ballCount;
}

void BaseStageBlockMgr::PlaceLevelLine(int line, int gridRow) {
    const IntGrid& types = stageTypeArray();
    const IntGrid& numbers = stageNumArray();
    if (line < 0 || line >= static_cast<int>(types.size())) return;
    for (int c = 0; c < mgrAttr.GridColumn && c < static_cast<int>(types[line].size()); ++c)
        CreateEntityByInfo(types[line][c], numbers[line][c], gridRow, c, _gamingScene);
}

void BaseStageBlockMgr::CreateBlocksFromData() {
    if (auto row = stageRowdata()) {
        _num2WillShowRow = row->maxRows - 1;
        const int a = std::min(row->maxRows, mgrAttr.GridRow - 2);
        for (int r = 1; r <= a; ++r) {
            --_num2WillShowRow;
            PlaceLevelLine(StageRows::LevelLineOfGridRow(r, row->maxRows), r);
        }
        UpdateBlocksColor();
    }
    LogInfo("num2ShowedRow = " + std::to_string(_num2WillShowRow));
    if (_eventProxy) _eventProxy->NotifyChangeRemainRow(_num2WillShowRow);
}

void BaseStageBlockMgr::CreateNextLineBlocks() {
    auto row = stageRowdata();
    if (row && _num2WillShowRow >= 0) {
        PlaceLevelLine(_num2WillShowRow, StageRows::GridRowOfLevelLine(_num2WillShowRow, row->maxRows));
        --_num2WillShowRow;
    }
    if (auto audio = V::AudioModule()) audio->Play(MyDefine::DELINE_AUDIO);
    _isReady = false;
    CalculateCrashedScore(0, {}, true);
    UpdateBlocksColor();
    if (_eventProxy) _eventProxy->NotifyChangeRemainRow(_num2WillShowRow);
    auto props = _allPropsEntityList;
    for (auto& p : props)
        if (p && !p->isDestroyed()) p->UpdateRowState();
    MoveBlocksDownOneLine(1);
}

void BaseStageBlockMgr::UpdateBlocksColor() {
    _presentHighestNum = 0;
    for (BaseBlock* b : LiveBlocks()) _presentHighestNum = std::max(_presentHighestNum, b->number());
    for (BaseBlock* b : LiveBlocks()) b->UpdateBlockColor();
}

int BaseStageBlockMgr::GetCurrentStage3StarScore() {
    auto row = stageRowdata();
    if (!row) return 0;
    return row->bestScore > 0 ? row->bestScore : row->blockCount * SCORE_PERBLOCK;
}

float BaseStageBlockMgr::GetScorePercent(int score) {
    const int s3 = GetCurrentStage3StarScore();
    return s3 > 0 ? static_cast<float>(score) / static_cast<float>(s3) : 0.f;
}

int BaseStageBlockMgr::StarsOfScore(int score) { return StarsFor(score, GetCurrentStage3StarScore()); }

int BaseStageBlockMgr::StarsFor(int score, int threeStarScore) {
    // In integers: a real division would put 231 of 330 just under 0.7.
    const long long s3 = threeStarScore;
    const long long s = score;
    if (s3 <= 0 || s >= s3) return 3;
    if (10 * s >= 7 * s3) return 2;
    return 1;
}

int BaseStageBlockMgr::CaculateMaxScoreInLevel() {
    auto row = stageRowdata();
    return row ? (row->maxRows + 8) / 9 * MAX_SCORE_PER_NINE_LINES : 0;
}

int BaseStageBlockMgr::CaculateMinScoreInLevel() {
    auto row = stageRowdata();
    return row ? row->blockCount * MIN_SCORE_PER_BLOCK : 0;
}

void BaseStageBlockMgr::CalculateCrashedScore(int score, engine::Vec3 position, bool isReset) {
    if (isReset) {
        LogInfo("当前的分数是： " + std::to_string(_count2DeadOneTurn));
        _count2DeadOneTurn = 0;
        return;
    }
    ++_count2DeadOneTurn;
    const int points = score * _count2DeadOneTurn;
    _presentScore += points;
    if (_eventProxy) _eventProxy->NotifyChangeScore(_presentScore, GetScorePercent(_presentScore));
    _scoreCompList.push_back(std::make_shared<BlockScoreComponent>(blockParent(), position, points));
}

void BaseStageBlockMgr::UpdateUIMessage() {
    if (!_eventProxy) return;
    _eventProxy->NotifyChangeScore(_presentScore, GetScorePercent(_presentScore));
    auto row = stageRowdata();
    _eventProxy->NotifyChangeLevel(row ? row->sortIndex : 0);
    _eventProxy->NotifyChangeRemainRow(_num2WillShowRow);
}

void BaseStageBlockMgr::Deal2UpdateGameUIInfo() {
    if (!_eventProxy) return;
    _eventProxy->NotifyChangeScore(_presentScore, GetScorePercent(_presentScore));
    _eventProxy->NotifyChangeRemainRow(_num2WillShowRow);
}

void BaseStageBlockMgr::Deal2AddUserPropTimes(int index) {
    if (index >= 0 && index < static_cast<int>(_usePropCount.size()))
        ++_usePropCount[static_cast<size_t>(index)];
}

// ---- turn end, revive, clear

bool BaseStageBlockMgr::Deal2JudgeGameFinished() { return _num2WillShowRow < 0 && IsAllBlockCrashed(); }

void BaseStageBlockMgr::Deal2EndOfTurn(int, bool& isGameFinished) {
    isGameFinished = Deal2JudgeGameFinished();
}

bool BaseStageBlockMgr::Deal2ReviveGame(engine::Transform*, bool& isGameFinished) {
    CrashLowestRowBlock(3);
    ++_reviveState;
    isGameFinished = Deal2JudgeGameFinished();
    return true;
}

void BaseStageBlockMgr::Deal2ClearAllMsg(bool clearPrefs, bool showEffect) {
    DestoryAllBlocksEntity(showEffect);
    DestoryAllPropsEntity(showEffect);
    if (clearPrefs)
        if (auto archive = Archive()) archive->ClearStageMessageFromJsonUtility();
    ResetBlocksParentTF();
}

void BaseStageBlockMgr::Deal2ParentTFMoved() {
    BaseBlockMgr::Deal2ParentTFMoved();
    if (!_gamingScene || !_gamingScene->isFailing()) SaveBlocksAndBallsMessega();
}

void BaseStageBlockMgr::Deal2SaveGameProcess() { SaveBlocksAndBallsMessega(); }

// ---- saved state

bool BaseStageBlockMgr::SaveBlocksAndBallsMessega() {
    const int rows = mgrAttr.GridRow, columns = mgrAttr.GridColumn;
    IntGrid types(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), 0));
    IntGrid numbers = types;
    auto store = [&](const BounceEntity& e, int type, int number) {
        const int line = StageRows::VisibleLineOfGridRow(e.row(), _parentDownCounter);
        if (line < 0 || line > rows - 2 || e.column() < 0 || e.column() >= columns) return;
        types[static_cast<size_t>(line)][static_cast<size_t>(e.column())] = type;
        numbers[static_cast<size_t>(line)][static_cast<size_t>(e.column())] = number;
    };
    for (BaseBlock* b : LiveBlocks()) store(*b, b->entityType(), b->number());
    for (const auto& p : _allPropsEntityList)
        if (p && !p->isDestroyed()) store(*p, p->entityType(), 0);
    auto archive = Archive();
    if (!archive) return true;
    if (BallMgr* balls = _gamingScene ? _gamingScene->ballMgr() : nullptr) {
        const int own = balls->ballsCount() - balls->tempAddBallCount();
        if (own > 0) {
            LogInfo("合理");
            archive->SaveStageBallsMessageFromJsonUtility(own, balls->tempAddBallCount(),
                                                          balls->ballCountUIPosition().x);
        } else {
            LogInfo("不合理");
        }
    }
    auto row = stageRowdata();
    archive->SaveStageBlockMessageFromJsonUtility(StageBlocksMessage(
        types, numbers, _parentDownCounter, _num2WillShowRow, _presentScore, _reviveState,
        row ? row->sortIndex : 0, _key, std::vector<int>(_usePropCount.begin(), _usePropCount.end())));
    return true;
}

void BaseStageBlockMgr::Deal2BackLastStep(int& ballCount, int& tempBallCount, float& positionX) {
    _backStepRestarted = false;
    auto archive = Archive();
    auto row = stageRowdata();
    ballCount = tempBallCount = 0;
    positionX = 0;
    if (archive)
        if (auto balls = archive->GetStageBallsMessageFromJsonUtility()) {
            ballCount = balls->_ballsCount;
            tempBallCount = balls->_tempBallsCount;
            positionX = static_cast<float>(balls->_positionX);
        }
    if (ballCount < 1 && row) ballCount = row->ballCount;
    auto record = archive ? archive->GetStageMessageFromJsonUtility() : std::nullopt;
    if (record && record->_key == 0 && record->_sortIndex == 0) record.reset();  // the empty record
    std::optional<StageRecordCheck::Field> field;
    if (record) {
        std::string why;
        field = StageRecordCheck::Read(*record, _key, row.get(), mgrAttr.GridRow, mgrAttr.GridColumn, why);
        if (!field) {
            engine::Log::Error("保存的关卡记录无效：" + why);
            archive->ClearStageMessageFromJsonUtility();
        }
    }
    if (!field) {
        if (SDKManager* sdk = SDKManager::Instance())
            sdk->ShowAndroidToast(VTools::GetLanguageText(NO_SAVED_LEVEL_TEXT));
        _backStepRestarted = true;
        if (_gamingScene) _gamingScene->RestartGame();
        return;
    }
    ClearFieldOnly();
    _num2WillShowRow = record->_num2WillShowRow;
    _parentDownCounter = record->_parentDownCount;
    _presentScore = record->_presentScore;
    _reviveState = record->_isCanRevive;
    std::copy(field->usePropCount.begin(), field->usePropCount.end(), _usePropCount.begin());
    for (int i = 0; i < mgrAttr.GridRow; ++i)
        for (int c = 0; c < mgrAttr.GridColumn; ++c)
            CreateEntityByInfo(field->types[static_cast<size_t>(i)][static_cast<size_t>(c)],
                               field->numbers[static_cast<size_t>(i)][static_cast<size_t>(c)],
                               StageRows::GridRowOfVisibleLine(i, _parentDownCounter), c, _gamingScene);
    CalculateCrashedScore(0, {}, true);
    UpdateBlocksColor();
    PlaceParentAt(_parentDownCounter);
    _isReady = true;
    _stageLevel = row ? row->sortIndex : 0;
    isGameStart_ServerStatistics = true;
}

// ---- level end

void BaseStageBlockMgr::UpdateScoreRecord(int score) {
    auto archive = Archive();
    auto row = stageRowdata();
    if (!archive || !row) return;
    if (score <= 0) score = MIN_SCORE_PER_BLOCK;
    if (score > archive->GetStageScoreByIndexFormJson(row->sortIndex))
        archive->SetStageScoreByIndexToJson(static_cast<uint32_t>(row->sortIndex),
                                            static_cast<uint32_t>(score));
}

void BaseStageBlockMgr::AdjustUnLockLevel() {
    AdjustRecord::RetryRefused();
    auto archive = Archive();
    if (!archive) return;
    const int n = archive->UnlockedStageCount();
    const int m = archive->MUnLockLevel();
    if (n % UNLOCK_MILESTONE_STEP != 0 || m > UNLOCK_MILESTONE_MAX) return;
    auto sheet = V::SheetData<AdjustidsSheetData>();
    auto milestone = sheet ? sheet->GetRowData(UNLOCK_MILESTONE_KEY_BASE + m, true) : nullptr;
    if (!milestone || milestone->data.empty() || milestone->data.front() != n) return;
    LogInfo("发送通过目标关卡adjust统计：" + milestone->ids);
    // The count that reached this row is not reached again, so a refused send is kept and
    // retried with the other refused tokens.
    AdjustRecord::TrackOrKeep(milestone->ids);
    archive->MUnLockLevel(m + 1);
}

void BaseStageBlockMgr::CloseBarThenOpenOver(int score, int stars, bool showReward, int paidCoins) {
    auto ui = V::UIModule();
    if (!ui) return;
    MOverPanelArgs args(score, stars, showReward, _stageRowdata ? _stageRowdata->sortIndex : 0, paidCoins);
    ui->ClosePanel<MGamePanel>(false, [args](const VPanelPtr&) {
        if (auto u = V::UIModule()) u->OpenPanel<MOverPanel>(false, nullptr, {args});
    });
}

void BaseStageBlockMgr::SendMessegeToTolvServer(int winOrFail) {
    std::string propStr;
    for (size_t i = 0; i < _usePropCount.size(); ++i) {
        if (i > 0) propStr += '~';
        propStr += std::to_string(_usePropCount[i]);
    }
    _usePropCount.fill(0);
    BallMgr* balls = _gamingScene ? _gamingScene->ballMgr() : nullptr;
    const int addBall = balls ? balls->isAddBall : 0;
    // The level's flags are spent whether or not the record goes out.
    if (balls) balls->isAddBall = 0;
    isGameStart_ServerStatistics = false;
    if (_presentScore > CaculateMaxScoreInLevel() ||
        (winOrFail == STATISTICS_WIN && _presentScore < CaculateMinScoreInLevel()))
        return;
    engine::Log::Error("发送");
    isAlmostFail =
        winOrFail == STATISTICS_FAIL && static_cast<int>(LiveBlocks().size()) < ALMOST_FAIL_BLOCKS ? 1 : 0;
    auto row = stageRowdata();
    auto data = MM::MDataAssetModule();
    auto archive = Archive();
    const int sortIndex = row ? row->sortIndex : 0;
    _lastStatistics = StageAnalisisyData(
        sortIndex, _presentScore, winOrFail, row ? row->key : _key, data ? data->levelRowDataVerson() : "",
        engine::Application::version(), propStr,
        archive ? archive->GetStageCountByIndexFromJson(sortIndex) : 0, _reviveState, addBall, isAlmostFail);
    if (TolvStageAnalisisy* sender = TolvStageAnalisisy::Instance()) sender->AddHTTPURLToSendMessage(*_lastStatistics);
    if (archive) {
        archive->Save_UseCoin_inGame(0);
        archive->Save_AddCoin_inGame(0);
    }
}

void BaseStageBlockMgr::Deal2FinishedGame() {
    auto row = stageRowdata();
    auto archive = Archive();
    const int sortIndex = row ? row->sortIndex : 0;
    TellPromotions(sortIndex);
    if (archive && archive->Try2UnlockNextStage(sortIndex) && sortIndex <= PLAYER_LEVEL_REPORT_MAX)
        TolvicSDKUtil::TolvicUMSetPlayerLevel(sortIndex + PLAYER_LEVEL_OFFSET);
    AdjustUnLockLevel();
    UpdateScoreRecord(_presentScore);
    const int stars = StarsOfScore(_presentScore);
    bool showReward = false;
    int paid = 0;
    auto tasks = MM::MTaskModule();
    if (archive) {
        const int old = archive->GetStageStarsByIndexFormJson(sortIndex);
        showReward = stars == 3 && old <= 2;
        // The running total is taken before the new stars are stored, or a total first
        // counted after storing would hold them twice.
        if (stars > old) archive->GetAllStarsCount();
        // The stars and the coins they pay go to disk together: the level-end panel only shows
        // them, so a game stopped before it opens has lost neither.
        paid = archive->SaveStageStarsAndCoins(static_cast<uint32_t>(sortIndex), static_cast<uint32_t>(stars),
                                               showReward ? MOverPanel::CoinsOfStars(stars) : 0);
        if (stars > old) {
            archive->AddTempAllStarsCount(stars - old);
            if (auto task = tasks ? tasks->GetAddStarsTask() : nullptr) task->AddTaskProcess(stars - old);
        }
        if (stars == 3)
            if (auto task = tasks ? tasks->GetPassLevelTask() : nullptr)
                if (task->GetReadOnlyTaskInfo().level == sortIndex) task->AddTaskProcess(1);
    }
    TolvicSDKUtil::TolvicFinishLevel(StageName(sortIndex));
    SendMessegeToTolvServer(STATISTICS_WIN);
    if (auto data = MM::MDataAssetModule()) data->Deal2RepeatCheckForFinished(sortIndex);
    CalculateCrashedScore(0, {}, true);
    CloseBarThenOpenOver(_presentScore, stars, showReward, paid);
}

void BaseStageBlockMgr::Deal2FailedGame() {
    auto row = stageRowdata();
    const int sortIndex = row ? row->sortIndex : 0;
    TellPromotions(sortIndex);
    UpdateScoreRecord(_presentScore);
    TolvicSDKUtil::TolvicFailLevel(StageName(sortIndex));
    SendMessegeToTolvServer(STATISTICS_FAIL);
    if (auto data = MM::MDataAssetModule()) data->Deal2RepeatCheckForFailed(sortIndex);
    CalculateCrashedScore(0, {}, true);
    CloseBarThenOpenOver(_presentScore, 0, false, 0);
}

// ---- frame

void BaseStageBlockMgr::DoUpdate() {
    BaseBlockMgr::DoUpdate();
    for (size_t i = 0; i < _scoreCompList.size();) {
        auto label = _scoreCompList[i];
        if (!label || label->isDestroyed()) {
            _scoreCompList.erase(_scoreCompList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        label->DoUpdate();
        ++i;
    }
}

void BaseStageBlockMgr::DoDestroy() {
    if (!isDestroyed()) {
        if (_gamingScene) _gamingScene->onUseProp.Remove(_usePropHandle);
        for (auto& label : _scoreCompList)
            if (label && !label->isDestroyed()) label->DoDestroy();
        _scoreCompList.clear();
    }
    BaseBlockMgr::DoDestroy();
}

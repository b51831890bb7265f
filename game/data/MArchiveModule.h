#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/VCallBackModule.h"
#include "framework/ui_data/VArchiveModule.h"
#include "game/data/LevelsStateToJson.h"
#include "game/data/MTag.h"
#include "game/data/StageMessages.h"

using MDate = engine::SaveDateTime;
using MTaskMap = engine::SaveIntArrayMap;

// The game's archive: every progress value of the player, one value per save-file key named
// after its MTag member. Values are read on first use (or by the read-back after launch),
// most are kept in memory, and every change is written at once; only the task progress waits
// for a quiet moment (180 late passes). Coins and the unlocked level count are mirrored in the
// preference store, where the larger value wins, so a lost save file can be rebuilt.
class MArchiveModule : public framework::VArchiveModule {
    ENGINE_TYPE(MArchiveModule, framework::VArchiveModule)
  public:
    // Ownership markers. Saved files and preferences hold them: never change these values.
    static constexpr int MISTERYCOUNT = 0x5A3C71;
    static constexpr int goldaimKye = 0x6B4D82;
    static constexpr int SubscriptionKye = 0x7C5E93;

    static constexpr int propsInventoryLenght = 6;
    static constexpr int DAILY_LOGIN_MAX_DAY = 7;
    // Late passes between the last task-progress change and its write.
    static constexpr int TASK_SAVE_DELAY = 180;
    // First prop key; prop keys FIRST_PROP_KEY .. + 5 are inventory slots 0 .. 5.
    static constexpr int FIRST_PROP_KEY = 10001;
    static constexpr int DEFAULT_BALL_KEY = 10001;

    MArchiveModule();

    // The key of `tag`: its member name.
    const std::string& TagKey(MTag tag);
    // The file values are loaded from.
    const std::filesystem::path& path() const { return _path; }

    // Storage primitives. A missing file or key gives `defaultValue`; an unreadable file gives
    // it too, with an error logged, so a damaged save never stops the game (the open-time save
    // check repairs it before play).
    template <engine::SaveValue T>
    T GetData(const T& defaultValue, MTag tag);
    template <engine::SaveValue T>
    T GetData(MTag tag) {
        return GetData<T>(T{}, tag);
    }
    template <engine::SaveValue T>
    void SaveData(const T& data, MTag tag);
    bool HasKey(MTag tag);

    framework::VMulticast<int> onUpdateCoinText;
    framework::VMulticast<int> onChangePrecentBallKey;
    framework::VMulticast<int> onBallMgrCtrlChange;
    framework::VMulticast<int> onUpdateMADVideoCount;

    // --- Saved fields, in key order -------------------------------------------------------

    // Kestrune: app version the save belongs to.
    void SaveGameVerson();
    std::string GetGameVerson();
    bool ExitsVersonKey();
    void Check2DealVerson();
    bool CheckIsNewVerson(const std::vector<int>& oldVerson, const std::vector<int>& newVerson);
    static std::vector<int> GetArrayByVersonString(const std::string& verson);

    int PrecentBallKey();
    void PrecentBallKey(int key);
    std::vector<int> UnlockedBalls();
    void UnlockedBalls(const std::vector<int>& keys);
    bool Try2UnlockBall(int key);
    bool IsUnlockedBall(int key);

    // Unfinished level.
    void SaveStageBlockMessageFromJsonUtility(const StageBlocksMessage& message);
    void SaveStageBlockMessageFromJsonUtility(const std::string& json);
    std::optional<StageBlocksMessage> GetStageMessageFromJsonUtility();
    bool GetStageMessageFromJsonUtility(int row, int column, IntGrid& typeArray, IntGrid& numArray,
                                        int& parentDownCount, int& need2showRow, int& score, int& int2Revive,
                                        int& sortIndex, int& datakey, std::vector<int>& usePropCount);
    std::optional<StageBallsMessage> GetStageBallsMessageFromJsonUtility();
    bool SaveStageBallsMessageFromJsonUtility(int ballCount, int tempballCount, double positionX);
    void SaveStageBallsMessageFromJsonUtility(const std::string& json);
    void ClearStageMessageFromJsonUtility();
    // The saved unfinished level when it can be resumed (see IsRestorableStage).
    std::optional<StageBlocksMessage> GetRestorableStageMessage(int levelListLength);

    // Text forms of the block record.
    static std::string ChangeDoubelArrayToString(const IntGrid& grid);
    static IntGrid ChangeStringToDoubleArray(const std::string& text, int maxRow, int maxColumn);
    static std::string ChangeIntArrayToString(const std::vector<int>& array);
    static std::vector<int> GetIntArrayByString(int length, const std::string& text);

    // Per-level records.
    LevelsStateToJson& GetLevelStateToJson();
    int GetStageStarsByIndexFormJson(int index);
    int GetStageScoreByIndexFormJson(int index);
    int GetStageCountByIndexFromJson(int index);
    void SetStageStarsByIndexToJson(uint32_t index, uint32_t value);
    void SetStageScoreByIndexToJson(uint32_t index, uint32_t value);
    void AddStageCountByIndexFromJson(uint32_t index);
    void SaveStageMessage(const std::string& json);
    // A level end's stars and the coins they pay in one write of the save file, so that no
    // stop of the process keeps one without the other. The stars are stored only when above the
    // level's stored ones. Answers the coins added.
    int SaveStageStarsAndCoins(uint32_t index, uint32_t stars, int coins);
    int GetAllStarsCount();
    int ReCounterStarsCount();
    void AddTempAllStarsCount(int num);

    int RemoveAD();
    void RemoveAD(int value);
    bool IsRemovedAd();

    // Coins, mirrored.
    int GameCoin();
    void GameCoin(int value);
    int AddCoin(int num);
    // Adds `num` (above 0) up to the ceiling of the counters and gives what was added, which is
    // what a reward pop-up shows.
    int CreditCoins(int num);
    bool CostCoins(int cost);
    bool CheckCoins(int cost);
    void Save_UseCoin_inGame(int UseCount);
    void Save_AddCoin_inGame(int AddCount);
    int GET_UseCoin_inGame() const { return UseCoin_inGame > 0 ? UseCoin_inGame : 0; }
    int GET_AddCoin_inGame() const { return AddCoin_inGame > 0 ? AddCoin_inGame : 0; }

    int IsShowRateBoard();
    void IsShowRateBoard(int value);
    bool IsRate();
    void IsRate(bool value);
    bool IsFirstOpen();
    void IsFirstOpen(bool value);
    bool IsColloctNewPlayerGift();
    void IsColloctNewPlayerGift(bool value);
    bool IsFirstFinish();
    void IsFirstFinish(bool value);
    int ClickIconTrack();
    void ClickIconTrack(int value);
    std::string ClickIconVerson();
    void ClickIconVerson(const std::string& value);
    int ShowIconTrack();
    void ShowIconTrack(int value);
    bool IsClickFacebook();
    void IsClickFacebook(bool value);
    int PlayChallengeTrack();
    void PlayChallengeTrack(int value);
    MDate WatchADTimeUTC();
    void WatchADTimeUTC(MDate value);
    int WatchADTimesDaily();
    void WatchADTimesDaily(int value);
    float DayPlayTime();
    void DayPlayTime(float value);

    // Unlocked level count, mirrored.
    int UnlockedStageCount();
    void UnlockedStageCount(int value);
    bool Try2UnlockNextStage(int preStage);
    int Easy2Compare2UnlockStageCount(int index);

    // Daily login.
    MDate DailyLoginDate();
    void DailyLoginDate(MDate value);
    bool CheckDailyLogin();
    void RefleshDailyLogin();
    int DailyLoginTrack();
    void DailyLoginTrack(int value);
    int DailyGiftTrack();
    void DailyGiftTrack(int value);
    int DailyShareTrack();
    void DailyShareTrack(int value);
    int DailyGiftAdTrack();
    void DailyGiftAdTrack(int value);

    std::vector<int> RepeatTime();
    void RepeatTime(const std::vector<int>& record);
    std::string FacebookEventURL();
    void FacebookEventURL(const std::string& value);

    // Props: keys 10001 .. 10006 are slots 0 .. 5.
    std::vector<unsigned int> PropInventory();
    void PropInventory(const std::vector<unsigned int>& inventory);
    void AddPropBtnCount(unsigned int count, int key);
    void ReducePropBtnCount(unsigned int count, int key);
    unsigned int GetPropBtnCount(int key);

    int IsShowPropTips();
    void IsShowPropTips(int value);

    // Task progress: entries "1" .. "5", one per task chain. The returned array is the map's
    // own entry; a chain that changes it and then calls SaveTaskProgress gets it written.
    std::vector<int>& GetTaskProgress(const std::string& key, const std::vector<int>& defaultValue);
    void SaveTaskProgress(const std::string& key, const std::vector<int>& data);
    void SaveTaskDataNow();
    // Late passes until the pending task write; -1 when none is pending.
    int waiting2Save() const { return _waiting2Save; }

    std::string GetFBName();
    void SetFBName(const std::string& name);
    std::vector<int> PromoTrack();
    void PromoTrack(const std::vector<int>& track);
    int preLimitPromoTrack();
    void preLimitPromoTrack(int value);
    int preNewPlayerGiftTrack();
    void preNewPlayerGiftTrack(int value);
    MDate preLimitPromoTime();
    void preLimitPromoTime(MDate value);
    MDate preNewPlayerGiftTime();
    void preNewPlayerGiftTime(MDate value);
    std::vector<int> HadShowTrack();
    void HadShowTrack(const std::vector<int>& value);
    std::vector<int> LimitWaitingList();
    void LimitWaitingList(const std::vector<int>& value);
    int BallMgrCtrl();
    void BallMgrCtrl(int value);

    // Super aim, marker mirrored in the preference store.
    bool IsSuperAimPlayer();
    void SetToGoldAimPlayer();
    MDate MGoldAimTryEnd();
    void MGoldAimTryEnd(MDate value);
    int MGoldAimTryCount();
    void MGoldAimTryCount(int value);

    // Subscription; the state's marker is mirrored in the preference store.
    int MSubscriptionState();
    void MSubscriptionState(int value);
    bool IsInSubscriptionState();
    void BeginSubscriptionState();
    void EndSubscriptionState();
    int BuySubscriptValue();
    void BuySubscriptValue(int value);
    bool IsBuySubscriptValue();
    int MSubscriptRemainTimes();
    void MSubscriptRemainTimes(int value);
    MDate SubcriptEndTimeUTC();
    void SubcriptEndTimeUTC(MDate value);
    int MSubscriptionDailyGift();
    void MSubscriptionDailyGift(int value);
    int MSubscriptionPopCount();
    void MSubscriptionPopCount(int value);
    int MSubscriptionPopState();
    void MSubscriptionPopState(int value);
    int MSubscriptionLastPopTrack();
    void MSubscriptionLastPopTrack(int value);

    // Interstitial and video counters.
    int MADGameOver();
    void MADGameOver(int value);
    int MADGameOverNext();
    void MADGameOverNext(int value);
    int MADInGameLeave();
    void MADInGameLeave(int value);
    int MADInGameReplay();
    void MADInGameReplay(int value);
    int MADStartLevel();
    void MADStartLevel(int value);
    int MADVideoCount();
    void MADVideoCount(int value);
    int MADVideoMaxCountDown();
    void MADVideoMaxCountDown(int value);
    // A copy: changing it changes nothing until SetMADVideoTop4Reward.
    std::vector<int> GetMADVideoTop4Reawrd();
    void SetMADVideoTop4Reward(const std::vector<int>& rewards);
    int MADDailyPropKey();
    void MADDailyPropKey(int value);

    int MPlayGameTime();
    void MPlayGameTime(int value);
    bool MDailyFirstPurchase();
    void MDailyFirstPurchase(bool value);
    MDate FirstOpenGameTime();
    void FirstOpenGameTime(MDate value);
    int MLogInTimess();
    void MLogInTimess(int value);
    int MUnLockLevel();
    void MUnLockLevel(int value);
    int MPlaytimeTimes();
    void MPlaytimeTimes(int value);
    int WatchInitializeAdTimes();
    void WatchInitializeAdTimes(int value);
    bool MFirstEntryLevel_01();
    void MFirstEntryLevel_01(bool value);
    bool MFirstShootBall();
    void MFirstShootBall(bool value);
    int MBuyNewPlayerGiftTimes();
    void MBuyNewPlayerGiftTimes(int value);
    int IsBuyNewPlayerGift();
    void IsBuyNewPlayerGift(int value);
    int MPopupNewGiftTime();
    void MPopupNewGiftTime(int value);
    int MADInGamePause();
    void MADInGamePause(int value);
    int MEnterGiftPackTime();
    void MEnterGiftPackTime(int value);
    std::string MGA_superAimBuy();
    void MGA_superAimBuy(const std::string& value);
    int MPlayPurchaseTime();
    void MPlayPurchaseTime(int value);
    int MPlayUseChangeblocksTimes();
    void MPlayUseChangeblocksTimes(int value);
    int MPlayUseAddballsTimes();
    void MPlayUseAddballsTimes(int value);
    int MPlayUseColumnTimes();
    void MPlayUseColumnTimes(int value);
    int MPlayUseBackstepTimes();
    void MPlayUseBackstepTimes(int value);
    int MDailyFalidTimes();
    void MDailyFalidTimes(int value);
    int MDailyWinTimes();
    void MDailyWinTimes(int value);
    int MDailyOpenShopTimes();
    void MDailyOpenShopTimes(int value);
    int MDailyReplayTimes();
    void MDailyReplayTimes(int value);
    int MPlayBuyPack_499();
    void MPlayBuyPack_499(int value);

    // Text form of the saved login date: UTC, to the clock's resolution, independent of the
    // locale ("2024-05-01T08:30:00.123456789Z"); parsing accepts what the writer writes.
    static std::string DateToText(MDate date);
    static std::optional<MDate> DateFromText(const std::string& text);

    // The records of `file` (texts holding a structure) that are present but do not read back
    // the way this archive reads them. A file that cannot be parsed has none.
    static std::vector<MTag> DamagedRecords(const engine::SaveFile& file);
    // The save file was read (or is not there yet): its values, not defaults, are what the
    // getters answer.
    bool SaveFileRead() const;

    void ApplyCloudArchive(const std::string& platform, const std::string& id) override;
    // Set once a cloud copy has replaced the save file: this module's values belong to the
    // replaced save, so its pending task progress must not reach the new one.
    bool archiveReplaced() const { return _archiveReplaced; }

    void DoLateUpdate() override;
    void DoDestroy() override;

  protected:
    void CollectProperties(std::vector<ArchiveProperty>& out) override;

  private:
    template <engine::SaveValue T>
    T Load(MTag tag, const T& defaultValue, bool& readable);
    // The cached value when `valid` holds for it; else loaded with its default and cached (an
    // unreadable file's default is not cached, so the next use tries again).
    template <class T, class Valid>
    T Cached(T& cache, Valid valid, MTag tag, const T& defaultValue);
    template <class T>
    void SaveIfChanged(T& cache, const T& value, MTag tag);
    std::optional<MDate> DateWithExistence(std::optional<MDate>& cache, MTag tag);
    int GoldAimPlayer();
    void ChangePropBtnCount(int key, long long delta);
    MTaskMap DefaultTaskMap() const;
    bool WriteTaskMap();
    void SaveLevelState();
    static int PropSlot(int key);
    // The new coin count in memory, in the preference mirror and on the coin labels.
    void CoinsChanged(int value);

    std::map<MTag, std::string> _tags;
    std::filesystem::path _path;
    engine::SaveFile _file;
    // An unreadable file fails every read of every frame: each cause is logged once.
    engine::RepeatedLog _storageErrors;

    int _tempGameCoint = -999;
    int _tempRemoveAD = INT_MIN;
    int _tempPlayChallengeTrack = -1;
    int _tempUnlockedStageCount = -1;
    int tempPrencentKey = -1;
    std::optional<std::vector<int>> tempUnlockedBall;
    std::optional<std::vector<unsigned int>> _tempPropsInventory;
    int _ballMgrCtrl = -1;
    int _tempIsShowPropTips = -999;
    int _tempMEnterGiftPackTime = -999;
    int _tempMPopupNewGiftTime = -999;
    int _tempMBuyNewPlayerGift = -999;
    int _IsBuyNewPlayerGift = -999;
    int _tempMDailyFalidTimes = -999;
    int _tempMDailyWinTimes = -999;
    int _tempMDailyOpenShopTimes = -999;
    int _tempMDailyReplayTimes = -999;
    int _tempMPlayGameTime = -999;
    bool _tempMFirstEntryLevel_01 = true;
    bool _tempMFirstShootBall = true;
    int _tempMLogInTimess = -999;
    int _tempMUnLockLevel = -999;
    float _tempDayPlayTime = -999.0f;
    int _tempMPlaytimeTimes = -999;
    int _tempMPlayPurchaseTime = -999;
    int _tempMPlayUseChangeblocksTimes = -999;
    int _tempMPlayUseAddballsTimes = -999;
    int _tempMPlayUseColumnTimes = -999;
    int _tempMPlayUseBackstepTimes = -999;
    int _tempMPlayBuyPack_499 = -999;
    std::optional<MDate> _FirstOpenGameTime;
    std::optional<MDate> _tempWatchADTimeUTC;
    int _tempWatchADTimesDaily = -999;
    int _tempMADVideoCount = -999;
    int _tempMADVideoMaxCountDown = -999;
    std::optional<std::vector<int>> _tempMADVideoTop4Reawrd;
    int _tempMADDailyPropKey = -999;
    int _tempInitializeAd = -999;
    int _goldAimPlayer = -999;
    std::optional<MDate> _MGoldAimTryEnd;
    int _tempSubscriptRemainTimes = 0;
    int _tmpBuySubscriptValue = 0;
    std::optional<MDate> _tempSubcriptEndTimeUTC;
    int _tempMSubscriptionState = -987;
    int _tempSubscriptionPopCount = -999;
    int _tempMSubscriptionPopState = -999;
    int _tempMADStartLevel = -999;
    int _tempMADInGamePause = -999;
    std::optional<LevelsStateToJson> _levelsStateToJson;
    // Answered while the save file cannot be read; never saved over it.
    LevelsStateToJson _unreadableLevelsState;
    int UseCoin_inGame = 0;
    int AddCoin_inGame = 0;
    int _allStarsCount = -1;
    std::optional<MDate> dateTime;
    int _tempDailyLoginTrack = -999;
    int _dailyGiftTrack = -1;
    int _dailyShareTrack = -1;
    int _dailyGiftAdTrack = -1;
    std::optional<std::vector<int>> tempPromoTrack;
    std::optional<MTaskMap> _mTempDictionNary;
    int _waiting2Save = -1;
    bool _archiveReplaced = false;
};

using MArchiveModulePtr = std::shared_ptr<MArchiveModule>;

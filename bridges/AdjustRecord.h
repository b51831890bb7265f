#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "framework/ui_data/TableRowData.h"

class PlayerBaseData;
class AdjustRecord;

// Tokens already accepted by the attribution service, kept in the preference store as one JSON
// object of ten string arrays (in this order).
struct AdjustSendedIDToJson {
    std::vector<std::string> ContinuousLogin, MinsInContinuous, MinsInSeveralDays, WatchVideoTimes,
        ClickVideoTimes, WatchVideoInContinuous, ViewEndISAdTimes, ClickISAdTime, PlayerCostUSDMoney,
        PlayerCostUSDCount;

    std::string ToJson() const;
    // None for a text that is no JSON object; a missing or mistyped list reads empty.
    static std::optional<AdjustSendedIDToJson> FromJson(const std::string& text);
};

// The milestones of one row type, sorted by threshold.
class ADJOneArrayData {
  public:
    ADJOneArrayData() = default;
    explicit ADJOneArrayData(std::vector<std::shared_ptr<framework::AdjustidsRowData>> rows);
    const std::vector<int>& Nums() const { return _nums; }
    const std::vector<std::string>& IdsArray() const { return _idsArray; }

  private:
    std::vector<int> _nums;
    std::vector<std::string> _idsArray;
};

// Milestone counters and their thresholds, built by AdjustRecord from the attribution table.
class ADJTypeManager {
  public:
    static constexpr int TYPE_WATCH_VIDEO = 7;
    static constexpr int TYPE_VIEW_END_IS_AD = 11;
    static constexpr int TYPE_CLICK_VIDEO = 12;
    static constexpr int TYPE_CLICK_IS_AD = 13;
    static constexpr int TYPE_COST_MONEY = 14;

    // Null, with the reason in `error`, when the table is missing or one of the five types has
    // no rows.
    static std::shared_ptr<ADJTypeManager> Build(const framework::AdjustidsSheetData* sheet,
                                                 AdjustRecord& owner, std::string& error);

    const ADJOneArrayData& WatchVideoTime() const { return _watchVideoTime; }
    const ADJOneArrayData& ViewEndIsAdTimes() const { return _viewEndIsAdTimes; }
    const ADJOneArrayData& ClickVideoAdTimes() const { return _clickVideoAdTimes; }
    const ADJOneArrayData& ClickIsAdTimes() const { return _clickIsAdTimes; }
    const ADJOneArrayData& CostItemMoney() const { return _costItemMoney; }

    // Each counts the event, then checks its milestones.
    void FinishedVideoAdOfAdd2Adjust();
    void ClickVideoAdOfAdd2AdJust();
    void AddRecordPlayerClickInstializeAD();
    void PurchaseEventOfAdd2Adjust(int money);

  private:
    AdjustRecord* _owner = nullptr;
    std::map<int, std::vector<std::shared_ptr<framework::AdjustidsRowData>>> _dict2Adjust;
    ADJOneArrayData _watchVideoTime, _viewEndIsAdTimes, _clickVideoAdTimes, _clickIsAdTimes, _costItemMoney;
};

// Sends the milestones of counted ad events and of play time to the attribution service, each
// token until the service has accepted it once.
class AdjustRecord {
  public:
    static constexpr const char* SENT_KEY = "TOLVAdjustSendedIDToJson";
    static constexpr const char* REFUSED_KEY = "TOLVAdjustRefusedIDs";
    static constexpr float RETRY_SECONDS = 10.f;
    static constexpr int PLAYTIME_KEY_BASE = 20000;
    static constexpr int PLAYTIME_MILESTONES = 12;

    AdjustRecord();
    ~AdjustRecord();
    AdjustRecord(const AdjustRecord&) = delete;
    AdjustRecord& operator=(const AdjustRecord&) = delete;

    // The record of the running game (kept across restarts).
    static AdjustRecord& Instance();
    // Test hook: the next Instance() is the record of a fresh process.
    static void ForgetForTests();
    // Tracks an attribution event by its token; true when the service accepted it.
    static bool TrackEvent(const std::string& token);
    // For tokens outside the milestone lists (login days, purchase clicks, watched
    // interstitials): sends the token, and keeps it when the service refuses it, so that the
    // next check sends it again. A device without the SDK's activity keeps nothing.
    static void TrackOrKeep(const std::string& token);
    // Sends the kept tokens again; those the service takes are dropped. Runs at every check.
    static void RetryRefused();
    // The kept tokens, oldest first.
    static std::vector<std::string> Refused();
    // The missing SDK is noted once per process; a test standing for a new process forgets it.
    static void ForgetMissingSdkNote() { _noSdkNoted = false; }

    // Builds the manager from the attribution table; on failure tries again every 10 s of game
    // time.
    void Init();
    const std::shared_ptr<ADJTypeManager>& ADJTMgr() const { return _ADJTypeManager; }
    bool isInited() const { return _isInited; }

    // What the screens and the entry call: the counter rises whether or not the manager is built
    // yet; the milestones are checked once it is.
    void FinishedVideoAd();
    void ClickVideoAd();
    void ClickInterstitialAd();

    bool CheckAndSendRecordOfWatchVideoTimes(const std::vector<int>& counts,
                                             const std::vector<std::string>& ids);
    bool CheckAndSendRecordOfClickVideoTimes(const std::vector<int>& counts,
                                             const std::vector<std::string>& ids);
    bool CheckAndSendRecordOfClickISAdTimes(const std::vector<int>& counts,
                                            const std::vector<std::string>& ids);
    bool CheckAndSendRecordOfPlayerCostMoney(const std::vector<int>& moneys,
                                             const std::vector<std::string>& ids);
    bool CheckAndSendRecordOfPlayerCostCount(const std::vector<int>& counts,
                                             const std::vector<std::string>& ids);

    // Sends the token unless the list holds it; the list takes it only once it was accepted.
    bool EasyFun(const std::string& token, std::vector<std::string>& list);
    void SaveAdjustSendedIDToJson();
    // One play-time milestone at most per call.
    void OnUpdateAllPlayTime(float time);

    const AdjustSendedIDToJson& sent() const { return _adjustSendedID; }
    // The player counters the milestones read and the play time is hooked to; the running
    // game's until another is given.
    void UseCounters(PlayerBaseData* counters);
    PlayerBaseData* Counters() const;

  private:
    bool Check(double counter, const std::vector<int>& thresholds, const std::vector<std::string>& ids,
               std::vector<std::string>& list, const char* lengthWarning);
    void HookPlayTime();
    static std::unique_ptr<AdjustRecord>& Slot();

    AdjustSendedIDToJson _adjustSendedID;
    bool _isInited = false;
    std::shared_ptr<ADJTypeManager> _ADJTypeManager;
    int _playTimeHook = 0;
    engine::Ref<PlayerBaseData> _playTimeSource;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    static inline std::atomic<bool> _noSdkNoted{false};
};

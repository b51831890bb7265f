#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Keys of the legacy preference store; each member's name is its preference key.
enum class PlayerPrefsKey : int {
    Kestrune,
    PresentBallKey,
    UnLockedBallsList,
    StageBallsMessage,
    StageBlocksMessage,
    StageScoreAndStars,
    TransformDataSuccessToJson,
    RemoveAD,
    CoinsNumber,
    ScoreRecord,
    ReliveNum,
    IsShowRateBoard,
    IsRateFinish,
    IsClickIcon,
    ClickIconTrack,
    ClickIconVerson,
    ShowIconTrack,
    IsClickFacebook,
    PlayCommonTrack,
    PlayPropTrack,
    PlayChallengeTrack,
    WatchADTimeUTC,
    WatchADTimesDaily,
    FirstOpenTime,
    NewPlayerGiftEndTime,
    GetRateGift,
    DayPlayTime,
    LastLoginTime,
    ContiniousDay,
    IsAdaptADjust,
    AdjustEventRecord,
    IsUnlockProp,
    IsUnlockStage,
    UnlockStageCount,
    DailyLoginDate,
    DailyLoginTrack,
    RepeatCheckRecord,
    FacebookEventURL,
    PropBtnCount,
    IsShowPropTipsPanel,
    IsBuyNewPlayerGift,
    IsBuyPlayGift,
    IsBuyLuxuryGfit,
    IsBuyValueGfit,
    IsFirstOpenShopPanel,
};

inline constexpr int PlayerPrefsKeyCount = 45;

std::string_view PlayerPrefsKeyName(PlayerPrefsKey key);

// The legacy preference store: the first-open time, the gift-pack flags and the shop's
// first-open flag live here, with a few values shared at run time that are not stored.
class DataRecord {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    DataRecord() = delete;

    // Milliseconds since 1970 (UTC) of the first launch's network time, as decimal text; "-1"
    // until the network time has arrived.
    static std::string FirstOpenTime();
    static void FirstOpenTime(const std::string& value);
    // Tick count (100 ns since 0001-01-01) of the new-player gift's end, as decimal text.
    static std::string NewPlayerGiftEndTime();
    static void NewPlayerGiftEndTime(const std::string& value);
    static int IsBuyNewPlayerGift();
    static void IsBuyNewPlayerGift(int value);
    static int IsBuyPlayGift();
    static void IsBuyPlayGift(int value);
    static int IsBuyLuxuryGfit();
    static void IsBuyLuxuryGfit(int value);
    static int IsBuyValueGfit();
    static void IsBuyValueGfit(int value);
    static int IsFirstOpenShopPanel();
    static void IsFirstOpenShopPanel(int value);

    // One day after the stored first-open time (the argument is not read: every caller passes
    // the stored value). Without a network time yet, a moment in 1970, so every window has
    // ended.
    static TimePoint GetEndTime(const std::string& timestr);
    // Local midnight that begins the day after `milliseconds` since 1970 (UTC).
    static TimePoint GetNewPlayerEndDateTime(int64_t milliseconds);

    // Shared at run time, not stored.
    static inline bool IsCloseBannerAD = false;
    static inline int CloseBannerCount = 0;
    static inline std::string NativeAdUrl;
    static inline int IsFirstOpenHome = 0;

    // Arrays in the preference store: elements joined by "|" ("\n" for strings). An empty
    // array is never stored (false, the key keeps its value).
    static bool SetIntArray(const std::string& key, const std::vector<int>& array);
    static bool SetFloatArray(const std::string& key, const std::vector<float>& array);
    static bool SetStringArray(const std::string& key, const std::vector<std::string>& array);
    // Absent key: `size` copies of `defaultValue`. A part that does not parse reads as the
    // element type's zero.
    static std::vector<int> GetIntArray(const std::string& key, int defaultValue, int size);
    static std::vector<float> GetFloatArray(const std::string& key, float defaultValue, int size);
    static std::vector<std::string> GetStringArray(const std::string& key, const std::string& defaultValue,
                                                   int size);
    // Absent key: an empty array.
    static std::vector<int> GetIntArray(const std::string& key);
    static std::vector<float> GetFloatArray(const std::string& key);
    static std::vector<std::string> GetStringArray(const std::string& key);
};

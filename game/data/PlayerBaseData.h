#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Application.h"
#include "framework/core/TolvicSingleton.h"
#include "framework/core/VCallBackModule.h"

class MArchiveModule;

// Long-running statistics of the player kept in the preference store, apart from the save file:
// the app versions run, one entry per calendar day since the first start (started that day,
// seconds played, videos watched), ad counts and money spent. Measures play time on the
// unscaled clock and raises an event per minute played.
class PlayerBaseData : public framework::TolvicSingleton<PlayerBaseData> {
    ENGINE_TYPE(PlayerBaseData, framework::TolvicSingleton<PlayerBaseData>)
public:
    static constexpr const char* VersonExperienceKey = "TOLVVersonExperience";
    static constexpr const char* LastLoginDaysTimeKey = "TOLVLastLoginDaysTime";
    static constexpr const char* LoginDaysInDiskKey = "TOLVLogindaysInDisk";
    static constexpr const char* PlayTimeEveryDayKey = "TOLVPlayTimeEveryDay";
    static constexpr const char* VideoTimeEveryDayKey = "TOLVVideoTimeEveryDay";
    static constexpr const char* VideoTimeSUMKey = "TOLVVideoTimeSUM";
    static constexpr const char* ClickVideoAdTimeKey = "TOLVClickVideoAdTime";
    static constexpr const char* ViewEndISAdTimeKey = "TOLVViewEndISAdTime";
    static constexpr const char* ClickISAdTimeKey = "TOLVClickISAdTime";
    static constexpr const char* ISAdTimeSUMKey = "TOLVISAdTimeSUM";
    static constexpr const char* PlayerCostUSDMoneyKey = "TOLVPlayerCostUSDMoney";
    static constexpr const char* PlayerCostUSDCountKey = "TOLVPlayerCostUSDCount";
    static constexpr float SECONDS_PER_MINUTE = 60.f;
    // Frames skipped after an application pause.
    static constexpr int FRAMES_SKIPPED_AFTER_PAUSE = 3;

    // The saved total play time, each time a minute is stored.
    framework::VMulticast<float> onCalAllPlayTime;
    // Whole minutes played since the object started.
    framework::VMulticast<float> onPlayOneMinute;

    // Read from the preference store, not the in-memory arrays.
    std::vector<int> GetLoginDaysInDisk() const;
    std::vector<float> GetPlayTimeEveryDay() const;
    std::vector<int> GetVideoTimeEveryDay() const;
    int GetVideoTimeSUM() const;
    int GetClickVideoAdTime() const;
    int GetViewEndISAdTime() const;
    int GetClickISAdTime() const;
    int GetISAdTimeSUM() const;
    int GetPlayerCostUSDMoney() const;
    int GetPlayerCostUSDCount() const;

    // Each saves at once and returns the new value.
    int AddWatchVideoAdCount(int count);
    int AddClickVideoCount(int count);
    int AddViewEndIntertitialADCount(int count);
    int AddClickIntertitialADCount(int count);
    int AddPlayerCostUSDMoney(int money);
    int AddPlayerCostUSDCount(int count);

    // Whether the start step found today's place in the per-day arrays.
    bool arraysLoaded() const { return _logindays.has_value(); }
    // Calendar days between the local dates of two moments.
    static int LocalDaysBetween(engine::WallClock::TimePoint from, engine::WallClock::TimePoint to);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

private:
    void CheckVersions();
    void CheckLoginDays();
    int AddCounter(const char* key, int amount);

    std::shared_ptr<MArchiveModule> archive;
    float _tempPlayTime = 0;
    float _thisLogPlayTime = 0;
    int _help2CalTime = 0;
    std::optional<std::vector<int>> _logindays;
    std::optional<std::vector<float>> _playtimes;
    std::optional<std::vector<int>> _watchVideoTime;
};

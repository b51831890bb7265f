#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/VEntry.h"
#include "framework/core/VTimer.h"

class GamingScene;

// The game's entry object: the framework's entry with the game's engine settings, physics layer
// pairs, open-time save check, module list, state machine, launch completion, choice of the
// first panel, new-day handling and the per-frame banner and idle-interstitial duties.
class MEntry : public framework::VEntry {
    ENGINE_TYPE(MEntry, framework::VEntry)
  public:
    static constexpr float NO_ACTION_SECONDS = 45.f;
    static constexpr int FIRST_RUN_COINS = 200;
    static constexpr int FIRST_LEVEL_KEY = 10001;
    static constexpr int PLAY_SCENE_KEY = 10001;
    static constexpr int SUBSCRIBER_DAILY_COINS = 300;
    static constexpr int SUBSCRIBER_DAILY_PROP_KEY = 10004;
    static constexpr int SUBSCRIBER_DAILY_PROP_COUNT = 3;

    // Set by the social login just before it applies a cloud archive and restarts.
    static inline bool IsRestart = false;

    // Lets templates carry the entry object as "MEntry", and makes the game's entry of the
    // framework entry ("VEntry") the packaged template names. Call after the launch factories.
    static void RegisterComponent();

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;

    // Launch-completion work and entry into the play scene; the game panel runs it again when
    // it is opened away from the play scene.
    void EnterGamingScene();

    // Handlers bound to the maker SDK bridge's events.
    void OnGetSDKTaskReward(const std::string& name, int count);
    void OnClickVideoAdCallBack(const std::string& adType, const std::string& eventName);
    void OnClickInitializeAdCallBack(const std::string& adType, const std::string& eventName);
    void OnCloseInitializeAdCallBack(const std::string& adType, const std::string& eventName);

    int ZV3CheckResult() const { return _ZV3CheckResult; }
    bool IsLoadCompleted() const { return _IsLoadCompleted; }

  protected:
    void AddAllModules() override;
    std::shared_ptr<framework::VGameMachine> CreateGameMachine() override;
    std::unique_ptr<framework::VConfig> CreateConfig() override;
    void Initialize() override;
    void LaunchComplete() override;

  private:
    void SetUpLayerCollisions();
    void ApplyFirstRunDefaults();
    void AutoAdpatZVCheckResult();
    void BindSDKCallbacks();
    void OnGamingSceneEntered(const std::shared_ptr<GamingScene>& scene);
    void AutoOpenValidPanel(const std::shared_ptr<GamingScene>& scene);
    void CheckSubscriptState();
    void DoNoActionAd();
    void DealForNewDayLogin();

    int _ZV3CheckResult = 0;
    bool _IsLoadCompleted = false;
    std::optional<framework::VTimer> timer;
    // Local time of the last interstitial click; empty until one is seen.
    std::optional<std::chrono::system_clock::time_point> watchADtime;
};

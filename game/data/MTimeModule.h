#pragma once
#include <memory>
#include <string>

#include "engine/runtime/Application.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VModule.h"

// Times the super-aim trial and paces the subscription offer.
class MTimeModule : public framework::VModule {
    ENGINE_TYPE(MTimeModule, framework::VModule)
  public:
    using DateTime = engine::WallClock::TimePoint;

    // Frames between two looks at the trial.
    static constexpr int TRIAL_CHECK_FRAMES = 45;

    framework::VMulticast<int> onFreeVideoState;
    // Time left in the trial as "mm:ss".
    framework::VMulticast<std::string> onGoldAimTimeTxT;
    // 0 while the trial runs, 1 otherwise.
    framework::VMulticast<int> onGoldAimState;

    // Takes the trial back up from the saved end time.
    void InitTryGoldAimState();
    void SetBeginTryGoldAim(DateTime endTime);
    bool isInSuperAimState() const { return _isInGoldAimState; }
    int IsFreeVideoReady() const { return _isFreeVideoReady; }
    // Whether the subscription offer may pop up now: not subscribed, allowed today, and more than
    // one level started since the last offer.
    bool Try2ShowVipPop(const std::string& scene);

    // "mm:ss" of the minutes and seconds parts of a span.
    static std::string FormatTimeLeft(DateTime::duration left);

    void DoUpdate() override;
    void DoDestroy() override;

  private:
    void RaiseGoldAimState();

    int _isFreeVideoReady = 0;
    bool _isInGoldAimState = false;
    DateTime _goldAimEndTryTime = DateTime::min();
    int _lastPopTrack = -999;
};

using MTimeModulePtr = std::shared_ptr<MTimeModule>;

#pragma once
#include "engine/core/Math.h"
#include "framework/core/VCallBackModule.h"

// Relay of the ball manager's events, shared by the play scene, the ball manager and the
// in-game bar. Raising an event nobody listens to does nothing.
class BallMgrEventProxy {
  public:
    // ballCount, extraballCount, the launch point in world units.
    framework::VMulticast<int, int, engine::Vec2> onChangeBallPosition;
    // 1, 2, 4 or 6.
    framework::VMulticast<int> onChangeTimeScale;
    framework::VMulticast<> onRecycledAllBall;
    // isShooting, hasExtralBall.
    framework::VMulticast<bool, bool> onChangeShootState;

    void NotifyChangeBallPositionUI(int ballCount, int extraballCount, engine::Vec2 position) {
        if (onChangeBallPosition) onChangeBallPosition(ballCount, extraballCount, position);
    }
    void NotifyChangeTimeScale(int timeScale) {
        if (onChangeTimeScale) onChangeTimeScale(timeScale);
    }
    void NotifyRecycledAllBall() {
        if (onRecycledAllBall) onRecycledAllBall();
    }
    void NotifyChangeShootState(bool isShooting, bool hasExtralBall) {
        if (onChangeShootState) onChangeShootState(isShooting, hasExtralBall);
    }
};

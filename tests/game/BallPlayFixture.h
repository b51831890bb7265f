#pragma once
// The whole game in process, on level 1 as a first-time player gets it, with helpers that
// reach the ball manager and run frames until something happens.
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/Time.h"
#include "game/play/BallMgrEventProxy.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlockMgr.h"
#include "tests/game/LaunchedGameFixture.h"

namespace gametest {

class BallPlayTest : public LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(playScene() && mgr());
        // The first level's start, until both managers are ready and the launcher's model is in.
        ASSERT_TRUE(RunUntil([&] { return playScene()->isReady() && mgr()->arrowBall()->asyncGameObject(); }, 600));
    }
    void TearDown() override {
        engine::Time::setTimeScale(1);
        LaunchedGameTest::TearDown();
    }

    BallMgr* mgr() const { return playScene() ? playScene()->ballMgr() : nullptr; }
    BallMgrEventProxy* proxy() const { return playScene()->GetBallMgrEventProxy(); }
    // Frames until pred holds (checked after each frame); false when it never did.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames, float seconds = kFrameSeconds) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frame(seconds);
        }
        return pred();
    }
    void Shoot(float angle) { mgr()->ShootBall(angle, mgr()->aimStrategy()); }
    // Shoots and plays the turn out; false when the manager never became ready again.
    bool PlayTurn(float angle, int maxFrames = 3000) {
        Shoot(angle);
        Frame();
        return RunUntil([&] { return mgr()->isReady() || !playScene()->blockMgr(); }, maxFrames);
    }
};

}  // namespace gametest

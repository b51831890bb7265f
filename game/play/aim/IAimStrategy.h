#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VTimer.h"

class BallMgr;
class ArrowLine;

// What a strategy needs of the board, in screen pixels counted from the bottom of the screen.
struct AimStrategyArgs {
    float TopRateLimit = 0;   // the board's lower edge
    float DownRateLimit = 0;  // the board's upper edge
    float ViewHeight = 0;     // the board's height in world units
};

// Turns the touch into an aim angle, draws the aim line and fires through the ball manager
// when the finger is lifted with a valid angle. Screen points here count from the bottom.
class IAimStrategy {
  public:
    static constexpr float MIN_ANGLE = 10;
    static constexpr float MAX_ANGLE = 170;
    // Games started up to which the aiming guide is offered.
    static constexpr int GUIDE_MAX_PLAY_COUNT = 9;

    IAimStrategy(BallMgr* ballMgr, std::shared_ptr<ArrowLine> arrowLine, AimStrategyArgs args);
    virtual ~IAimStrategy() = default;

    // The in-game bar's aiming guide, shown to a beginner who waits and closed by aiming.
    static inline framework::VMulticast<> onOpenGuideAnim;
    static inline framework::VMulticast<> onCloseGuideAnim;

    virtual void Touch2Shoot(bool isTouching) = 0;

    // The aim angle of a screen vector: 0 for the zero vector, else within [10, 170].
    static float Deal2CheckAngle(engine::Vec2 sub);

    void ResetShootArgs();
    void ResetTimeCounter();
    void UpdatePlayCount(int num) { _playCount = num; }
    void ResetState();
    void ChangeStragegyArgs(const AimStrategyArgs& args) { _AimArgs = args; }

    float aimZ() const { return _aimZ; }
    bool isReadyAngle() const { return _isReadyAngle; }
    bool hasGuideTimer() const { return _guideTimeCounter.has_value(); }
    const AimStrategyArgs& aimArgs() const { return _AimArgs; }

  protected:
    // The pointer in screen pixels from the bottom.
    static engine::Vec2 PointerPosition();
    static bool PointerHeld();
    bool InAimBand(float y) const { return y > _AimArgs.TopRateLimit && y < _AimArgs.DownRateLimit; }
    bool BasePointIsZero() const { return _basePostion.x == 0 && _basePostion.y == 0 && _basePostion.z == 0; }
    bool ArrowLineAlive() const;
    void HideArrowLine();
    void ShowArrowLine();
    // Fires a ready, valid angle; true when it did.
    bool TryShoot();
    // This frame's pointer while it still aims: false when the touch was cancelled (no aim line,
    // a lost release) or the pointer is out of the band.
    bool TouchInBand(engine::Vec2& p);
    virtual void RearmGuideAfterCancel() = 0;
    void DrawAim();
    // Shows the guide to a beginner whose idle timer ran out.
    void CheckGuide();
    bool IsBeginner() const { return _playCount <= GUIDE_MAX_PLAY_COUNT; }

    BallMgr* _ballMgr;
    std::shared_ptr<ArrowLine> _arrowLine;
    float _aimZ = 0;
    engine::Vec3 _basePostion{};
    bool _isReadyAngle = false;
    float _tempRate = 0;
    std::optional<framework::VTimer> _guideTimeCounter;
    float _guideTimeRate = 10;
    bool isMoved = false;
    int _playCount = 0;
    std::vector<float> _aimZList;
    AimStrategyArgs _AimArgs;
};

// Point aiming: the ball goes toward the finger.
class PointAimStrategy : public IAimStrategy {
  public:
    using IAimStrategy::IAimStrategy;
    void Touch2Shoot(bool isTouching) override;

  protected:
    void RearmGuideAfterCancel() override;
};

// Drag aiming: the ball goes the way the finger was dragged, from where it pressed.
class DrawLineAimStrategy : public IAimStrategy {
  public:
    DrawLineAimStrategy(BallMgr* ballMgr, std::shared_ptr<ArrowLine> arrowLine, AimStrategyArgs args);
    void Touch2Shoot(bool isTouching) override;
    float maxDistance() const { return _maxDistance; }

  protected:
    void RearmGuideAfterCancel() override;

  private:
    float _maxDistance;
};

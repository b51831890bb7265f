/*
 * Runs one aiming touch frame by frame through Touch2Shoot. While the touch lasts, TouchInBand
 * vets the pointer, the strategy turns it into _aimZ and marks the angle ready, and DrawAim shows
 * the result. Once the touch is over, TryShoot fires a ready angle or CheckGuide may offer the
 * guide. A zero _basePostion means the reference point is still to be taken, and the two
 * strategies differ mainly in what that point is: the ball's position or the place of the press.
 */
#include "game/play/aim/IAimStrategy.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Input.h"
#include "engine/ui/Screen.h"
#include "game/play/aim/ArrowLine.h"
#include "game/play/balls/BallMgr.h"

using engine::Vec2;
using engine::Vec3;

IAimStrategy::IAimStrategy(BallMgr* ballMgr, std::shared_ptr<ArrowLine> arrowLine, AimStrategyArgs args)
    : _ballMgr(ballMgr), _arrowLine(std::move(arrowLine)), _AimArgs(args) {}

// Downward vectors end at the nearer limit: (1, -1) is -45 and becomes 10, (-1, -1) is 225 and
// becomes 170. Straight down, -90, also becomes 10.
float IAimStrategy::Deal2CheckAngle(Vec2 sub) {
    if (sub.x == 0 && sub.y == 0) return 0;
    float a;
    if (sub.x == 0)
        a = sub.y > 0 ? 90.f : -90.f;  // atan of an infinite slope, without dividing by zero
    else
        a = std::atan(sub.y / sub.x) * 57.29578f;
    if (sub.x < 0) a += 180;
    if (a >= MAX_ANGLE) a = MAX_ANGLE;
    if (a <= MIN_ANGLE) a = MIN_ANGLE;
    return a;
}

void IAimStrategy::ResetShootArgs() {
    _basePostion = {};
    _isReadyAngle = false;
}

void IAimStrategy::ResetTimeCounter() { _guideTimeCounter.emplace(_guideTimeRate); }

void IAimStrategy::ResetState() { HideArrowLine(); }

Vec2 IAimStrategy::PointerPosition() {
    Vec2 p = engine::Input::mousePosition();
    // Flips y to count from the bottom, as the aim band does: on a screen 1920 high, 1900 becomes
    // 20.
    return {p.x, static_cast<float>(engine::Screen::height()) - p.y};
}

bool IAimStrategy::PointerHeld() { return engine::Input::GetMouseButton(0); }

bool IAimStrategy::ArrowLineAlive() const { return _arrowLine && !_arrowLine->isDestroyed(); }

void IAimStrategy::HideArrowLine() {
    if (ArrowLineAlive()) _arrowLine->SetVisible(false);
}

void IAimStrategy::ShowArrowLine() {
    if (!ArrowLineAlive()) return;
    _arrowLine->SetVisible(true);
    _arrowLine->PlaceAt(_ballMgr->ballCountUIPosition());
}

bool IAimStrategy::TryShoot() {
    if (!_isReadyAngle || _aimZ < MIN_ANGLE || _aimZ > MAX_ANGLE) return false;
    _ballMgr->ShootBall(_aimZ, this);
    // Clearing the angle and the ready mark keeps the following untouched frames from firing
    // again.
    _aimZ = 0;
    _isReadyAngle = false;
    _basePostion = {};
    return true;
}

void IAimStrategy::CheckGuide() {
    if (!IsBeginner() || !_guideTimeCounter || !_guideTimeCounter->IsExpired(false)) return;
    onOpenGuideAnim();
    // Dropping the timer makes the guide open once for each arming.
    _guideTimeCounter.reset();
}

bool IAimStrategy::TouchInBand(Vec2& p) {
    if (!ArrowLineAlive()) {
        _ballMgr->SetGamingSceneTouchingState(false);
        return false;
    }
    if (!PointerHeld()) {
        // The release was lost: cancel without a shot.
        if (!_isReadyAngle && IsBeginner()) RearmGuideAfterCancel();
        HideArrowLine();
        _basePostion = {};
        // Cleared only after the re-arming above, which reads it in drag aiming.
        isMoved = false;
        _ballMgr->SetGamingSceneTouchingState(false);
        return false;
    }
    p = PointerPosition();
    if (!InAimBand(p.y)) {
        // Letting go outside the band must not fire; the base point is kept, so moving back in
        // resumes the same aim.
        _isReadyAngle = false;
        HideArrowLine();
        return false;
    }
    return true;
}

void IAimStrategy::DrawAim() {
    // Raised on every drawn frame, so listeners are called repeatedly during one aim.
    onCloseGuideAnim();
    // Has to come first, because it moves the line to the launch point from which ShowMySelf
    // traces.
    ShowArrowLine();
    _arrowLine->ShowMySelf(_aimZ, _AimArgs.ViewHeight, _tempRate);
}

void PointAimStrategy::RearmGuideAfterCancel() {
    if (_guideTimeCounter)
        _guideTimeCounter->SetTimer(_guideTimeRate);
    else
        _guideTimeCounter.emplace(_guideTimeRate);
}

void DrawLineAimStrategy::RearmGuideAfterCancel() {
    // A running timer restarts only if the finger was really dragged; a mere press lets it run on.
    if (!_guideTimeCounter)
        _guideTimeCounter.emplace(_guideTimeRate);
    else if (isMoved)
        _guideTimeCounter->SetTimer(_guideTimeRate);
}

void PointAimStrategy::Touch2Shoot(bool isTouching) {
    if (!isTouching) {
        if (!TryShoot()) CheckGuide();
        return;
    }
    Vec2 p;
    if (!TouchInBand(p)) return;
    // Taken once and reused by later frames, so the super aim state is not looked up each frame.
    if (BasePointIsZero()) {
        _arrowLine->ReSetMaxSuperAimState();
        Vec2 b = _ballMgr->GetBaseBallWorldPosition();
        _basePostion = {b.x, b.y, 0};
    }
    Vec2 sub{p.x - _basePostion.x, p.y - _basePostion.y};
    _isReadyAngle = true;
    float m = Deal2CheckAngle(sub);
    // A finger trembling within half a degree moves the aim only through a short queue.
    if (std::fabs(m - _aimZ) > 0.5f) {
        _aimZ = m;
        _aimZList.clear();
    } else {
        // The first five small readings only fill the queue; from the sixth on, the aim takes the
        // oldest one and so trails by five readings.
        if (_aimZList.size() > 4) {
            _aimZ = _aimZList.front();
            _aimZList.erase(_aimZList.begin());
        }
        _aimZList.push_back(m);
    }
    DrawAim();
}

DrawLineAimStrategy::DrawLineAimStrategy(BallMgr* ballMgr, std::shared_ptr<ArrowLine> arrowLine,
                                         AimStrategyArgs args)
    : IAimStrategy(ballMgr, std::move(arrowLine), args) {
    float w = static_cast<float>(engine::Screen::width());
    float h = static_cast<float>(engine::Screen::height());
    _maxDistance = std::sqrt(w * w + h * h);
}

void DrawLineAimStrategy::Touch2Shoot(bool isTouching) {
    if (!isTouching) {
        // A shot also drops the guide timer, which point aiming leaves running.
        if (TryShoot())
            _guideTimeCounter.reset();
        else
            CheckGuide();
        return;
    }
    Vec2 p;
    if (!TouchInBand(p)) return;
    // The first frame only records where the drag starts, since there is no direction yet.
    if (BasePointIsZero()) {
        _basePostion = {p.x, p.y, 0};
        _arrowLine->ReSetMaxSuperAimState();
        Vec2 w = _ballMgr->GetScreenToWorldPoint(p);
        _arrowLine->setLineRendererPos(0, {w.x, w.y, 0});
        isMoved = false;
        return;
    }
    Vec2 sub{p.x - _basePostion.x, p.y - _basePostion.y};
    float d = std::sqrt(sub.x * sub.x + sub.y * sub.y);
    // Too short a drag gives no reliable direction and withdraws the aim. At 1080 x 1920 the
    // diagonal is about 2203 pixels, so the limit is about 110.
    if (d < 0.05f * _maxDistance) {
        _isReadyAngle = false;
        HideArrowLine();
        return;
    }
    isMoved = true;
    Vec2 w = _ballMgr->GetScreenToWorldPoint(p);
    _arrowLine->setLineRendererPos(1, {w.x, w.y, 0});
    // Grows from 0.25 at the shortest accepted drag to 1 at a fifth of the diagonal.
    _tempRate = std::min(1.f, d / (0.2f * _maxDistance));
    _isReadyAngle = true;
    _aimZ = Deal2CheckAngle(sub);
    DrawAim();
}

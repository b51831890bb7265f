#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/core/GameObject.h"

namespace engine {

class RectTransform;

enum class LoopType { Restart, Yoyo };

// One running interpolation. Start values are taken when the tween starts (after its delay).
// Setters return the tween, so settings chain: Tweens::Scale(t, {2, 2, 1}, 0.3f)->SetEase(...).
class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Ptr = std::shared_ptr<Tween>;
    // Applies the eased progress (0 at the start value, 1 at the end value; may overshoot).
    using Apply = std::function<void(float)>;
    // Called when the tween starts; takes the start values.
    using Begin = std::function<void()>;

    Tween(Ref<Object> target, float duration, Begin begin, Apply apply);

    Ptr SetEase(Ease e);
    // `loops` full plays (-1: forever); Yoyo plays every second one backwards.
    Ptr SetLoops(int loops, LoopType type = LoopType::Restart);
    Ptr SetDelay(float seconds);
    // Real time instead of the scaled game clock.
    Ptr SetUpdate(bool unscaledTime);
    Ptr OnComplete(std::function<void()> fn);
    Ptr OnStepComplete(std::function<void()> fn);

    // Stops it; with `complete` it first jumps to its end and calls its completion.
    void Kill(bool complete = false);
    // Jumps to the end and completes.
    void Complete() { Kill(true); }
    bool isActive() const { return active_; }
    bool isComplete() const { return complete_; }
    bool unscaled() const { return unscaled_; }
    Object* target() const { return target_.get(); }
    bool hasTarget() const { return hadTarget_; }
    int completedLoops() const { return completedLoops_; }

    // Moves time on; false once the tween is over.
    bool Step(float dt);

private:
    float ProgressAt(float position) const;
    void Finish(bool callComplete);

    Ref<Object> target_;
    bool hadTarget_ = false;
    float duration_;
    Begin begin_;
    Apply apply_;
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    float delay_ = 0;
    bool unscaled_ = false;
    std::function<void()> onComplete_, onStep_;
    float elapsed_ = 0;
    bool started_ = false;
    bool active_ = true;
    bool complete_ = false;
    int completedLoops_ = 0;
};

// The running tweens, moved on once per frame by a hidden driver object.
class Tweens {
public:
    // World position, local position, local scale, local rotation (degrees), anchored position.
    static Tween::Ptr Move(Transform& t, Vec3 to, float duration);
    static Tween::Ptr LocalMove(Transform& t, Vec3 to, float duration);
    static Tween::Ptr Scale(Transform& t, Vec3 to, float duration);
    static Tween::Ptr Rotate(Transform& t, float toDegrees, float duration);
    static Tween::Ptr AnchorPos(RectTransform& rt, Vec2 to, float duration);
    // Any float; the target (may be null) is what Kill matches and what ends the tween when destroyed.
    static Tween::Ptr To(Object* target, std::function<float()> getter, std::function<void(float)> setter, float to,
                         float duration);
    // Calls `fn` after `delay` seconds (real seconds with `unscaledTime`).
    static Tween::Ptr DelayedCall(float delay, std::function<void()> fn, bool unscaledTime = false);

    // Kills the tweens made for `target`; returns how many.
    static int Kill(Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static int activeCount();

    // One frame: scaled and real seconds. The driver calls it; tests may too.
    static void Update(float deltaTime, float unscaledDeltaTime);
    // Drops every tween without calling anything (tests, shutdown).
    static void Reset();

private:
    static Tween::Ptr Add(Tween::Ptr t);
};

}  // namespace engine

/*
 * Runs timed interpolations of transforms, rects and free float values. A factory in Tweens wraps
 * the reading of the start value and the writing of the result in two closures, and Add puts the
 * tween in one shared list. Each frame the driver object calls Tweens::Update, which steps the
 * active tweens; Step turns elapsed time into a position in plays, ProgressAt turns that into
 * eased progress, and the apply closure writes it. Ended tweens stay in the list, marked inactive,
 * until the end of an Update pass.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/runtime/Time.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

struct TweenState {
    std::vector<Tween::Ptr> running;
    Ref<GameObject> driver;
};

TweenState& St() {
    static TweenState s;
    return s;
}

// Moves the tweens on in the update pass; kept across scenes.
class TweenDriver : public Behaviour {
    ENGINE_TYPE(TweenDriver, Behaviour)
public:
    void Update() override { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); }
};

// Tests the reference, not a flag, so a driver that has been destroyed is replaced at the next
// Add.
void EnsureDriver() {
    if (St().driver) return;
    auto go = GameObject::Create("[Tweens]");
    go->AddComponent<TweenDriver>();
    World::DontDestroyOnLoad(go.get());
    St().driver = Ref<GameObject>(go);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace

// ---- Tween ----

Tween::Tween(Ref<Object> target, float duration, Begin begin, Apply apply)
    : target_(std::move(target)), duration_(std::max(0.f, duration)), begin_(std::move(begin)), apply_(std::move(apply)) {
    // Remembers whether there was a target at all. Without it, a tween made with no target would
    // look like one whose target has been destroyed and would end at its first step. Reads the
    // member, since the parameter has been moved from.
    hadTarget_ = target_.get() != nullptr;
}

// Like the other setters it returns shared_from_this(), so the tween must already be owned by a
// shared_ptr.
Tween::Ptr Tween::SetEase(Ease e) {
    ease_ = e;
    return shared_from_this();
}
Tween::Ptr Tween::SetLoops(int loops, LoopType type) {
    // Zero plays would never make sense as a length, so it counts as one; a negative count runs
    // until killed.
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return shared_from_this();
}
Tween::Ptr Tween::SetDelay(float seconds) {
    delay_ = std::max(0.f, seconds);
    return shared_from_this();
}
Tween::Ptr Tween::SetUpdate(bool unscaledTime) {
    unscaled_ = unscaledTime;
    return shared_from_this();
}
Tween::Ptr Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return shared_from_this();
}
Tween::Ptr Tween::OnStepComplete(std::function<void()> fn) {
    onStep_ = std::move(fn);
    return shared_from_this();
}

// With 3 loops, position 2.25 is loop 2 at 0.25, while 3.0 would be a fourth play and is held at
// the end of loop 2. With Yoyo an odd loop is mirrored, so 2 loops finish at 0, back at the start
// value.
float Tween::ProgressAt(float position) const {
    // Position in plays: the integer part is the loop, the fraction the place in it.
    int loop = int(std::floor(position));
    float f = position - float(loop);
    if (loops_ > 0 && loop >= loops_) {
        loop = loops_ - 1;
        f = 1;
    }
    bool backwards = loopType_ == LoopType::Yoyo && (loop % 2 == 1);
    float e = Evaluate(ease_, f);
    return backwards ? 1 - e : e;
}

// The flags change before the callback, so inside it the tween already counts as over and a Kill
// returns at once. The callback runs from a copy, so it may replace onComplete_ while running.
void Tween::Finish(bool callComplete) {
    active_ = false;
    complete_ = callComplete;
    if (callComplete && onComplete_) {
        auto fn = onComplete_;
        fn();
    }
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete) {
        if (hadTarget_ && !target_) {
            Finish(false);
            return;
        }
        // A tween killed during its delay has not read its start value yet; apply would otherwise
        // work from a zero one.
        if (!started_) {
            started_ = true;
            if (begin_) begin_();
        }
        if (apply_) apply_(ProgressAt(loops_ > 0 ? float(loops_) : 1.f));
        Finish(true);
        return;
    }
    Finish(false);
}

// Callbacks may kill the tween, so active_ is tested again after each of them; otherwise a killed
// tween could still move its target or complete.
bool Tween::Step(float dt) {
    if (!active_) return false;
    if (hadTarget_ && !target_) {
        Finish(false);  // the target is gone: nothing to move, nothing to report
        return false;
    }
    elapsed_ += dt;
    if (elapsed_ < delay_) return true;
    if (!started_) {
        started_ = true;
        if (begin_) begin_();
        if (!active_) return false;
    }
    // Time beyond the delay counts: delay 0.5 and elapsed 0.6 start the play at 0.1 seconds.
    float t = elapsed_ - delay_;
    float position = duration_ > 0 ? t / duration_ : (loops_ > 0 ? float(loops_) : 1.f);
    int done = int(std::floor(position));
    if (loops_ > 0) done = std::min(done, loops_);
    if (apply_) apply_(ProgressAt(position));
    if (!active_) return false;
    // A long frame can finish several plays, and each gets its own step callback: duration 0.1 and
    // a step of 0.25 give two. The value is applied once, before them.
    while (completedLoops_ < done) {
        ++completedLoops_;
        if (onStep_) onStep_();
        if (!active_) return false;
    }
    if (loops_ > 0 && completedLoops_ >= loops_) {
        Finish(true);
        return false;
    }
    return true;
}

// ---- Tweens ----

Tween::Ptr Tweens::Add(Tween::Ptr t) {
    EnsureDriver();
    St().running.push_back(t);
    return t;
}

Tween::Ptr Tweens::Move(Transform& tr, Vec3 to, float duration) {
    Ref<Transform> ref(&tr);
    // Shared storage, as begin writes the start value and apply, a separate closure, reads it
    // later.
    auto from = std::make_shared<Vec3>();
    return Add(std::make_shared<Tween>(
        ref, duration, [ref, from] { if (ref) *from = ref->position(); },
        [ref, from, to](float k) { if (ref) ref->setPosition(Lerp(*from, to, k)); }));
}

Tween::Ptr Tweens::LocalMove(Transform& tr, Vec3 to, float duration) {
    Ref<Transform> ref(&tr);
    auto from = std::make_shared<Vec3>();
    return Add(std::make_shared<Tween>(
        ref, duration, [ref, from] { if (ref) *from = ref->localPosition(); },
        [ref, from, to](float k) { if (ref) ref->setLocalPosition(Lerp(*from, to, k)); }));
}

Tween::Ptr Tweens::Scale(Transform& tr, Vec3 to, float duration) {
    Ref<Transform> ref(&tr);
    auto from = std::make_shared<Vec3>();
    return Add(std::make_shared<Tween>(
        ref, duration, [ref, from] { if (ref) *from = ref->localScale(); },
        [ref, from, to](float k) { if (ref) ref->setLocalScale(Lerp(*from, to, k)); }));
}

// Interpolates the plain number and does not look for the shorter way round: from 350 to 10 passes
// through 180.
Tween::Ptr Tweens::Rotate(Transform& tr, float to, float duration) {
    Ref<Transform> ref(&tr);
    auto from = std::make_shared<float>();
    return Add(std::make_shared<Tween>(
        ref, duration, [ref, from] { if (ref) *from = ref->localRotation(); },
        [ref, from, to](float k) { if (ref) ref->setLocalRotation(*from + (to - *from) * k); }));
}

Tween::Ptr Tweens::AnchorPos(RectTransform& rt, Vec2 to, float duration) {
    Ref<RectTransform> ref(&rt);
    auto from = std::make_shared<Vec2>();
    return Add(std::make_shared<Tween>(
        ref, duration, [ref, from] { if (ref) *from = ref->anchoredPosition(); },
        [ref, from, to](float k) { if (ref) ref->setAnchoredPosition(*from + (to - *from) * k); }));
}

Tween::Ptr Tweens::To(Object* target, std::function<float()> getter, std::function<void(float)> setter, float to,
                      float duration) {
    auto from = std::make_shared<float>();
    // A missing getter starts from 0. With a null target the tween cannot be found by
    // Kill(target), only by KillAll or its own handle.
    return Add(std::make_shared<Tween>(
        Ref<Object>(target), duration, [getter, from] { *from = getter ? getter() : 0.f; },
        [setter, from, to](float k) { if (setter) setter(*from + (to - *from) * k); }));
}

Tween::Ptr Tweens::DelayedCall(float delay, std::function<void()> fn, bool unscaledTime) {
    // With no duration the position jumps to the last play, so the first step that reaches the
    // delay completes the tween and calls `fn`.
    auto t = std::make_shared<Tween>(Ref<Object>(), 0.f, nullptr, nullptr);
    t->SetDelay(delay)->SetUpdate(unscaledTime)->SetEase(Ease::Linear)->OnComplete(std::move(fn));
    return Add(t);
}

int Tweens::Kill(Object* target, bool complete) {
    // Tweens without a target also report null, so a null argument would otherwise match all of
    // them.
    if (!target) return 0;
    int n = 0;
    auto running = St().running;  // completion callbacks may start or kill tweens
    for (auto& t : running)
        if (t->isActive() && t->target() == target) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::KillAll(bool complete) {
    int n = 0;
    auto running = St().running;
    for (auto& t : running)
        if (t->isActive()) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::activeCount() {
    int n = 0;
    for (auto& t : St().running) n += t->isActive() ? 1 : 0;
    return n;
}

void Tweens::Update(float dt, float udt) {
    auto& running = St().running;
    size_t n = running.size();  // tweens made during this pass start in the next
    // Goes by index because a callback that adds a tween may reallocate the list, and checks the
    // size again because a Reset inside a callback empties it. The local pointer keeps the tween
    // alive through its own step.
    for (size_t i = 0; i < n && i < running.size(); ++i) {
        Tween::Ptr t = running[i];
        if (t->isActive()) t->Step(t->unscaled() ? udt : dt);
    }
    running.erase(std::remove_if(running.begin(), running.end(), [](const Tween::Ptr& t) { return !t->isActive(); }),
                  running.end());
}

// The driver goes as well; the next Add builds a new one.
void Tweens::Reset() {
    St().running.clear();
    if (GameObject* d = St().driver.get()) World::DestroyImmediate(d);
    St().driver.reset();
}

}  // namespace engine

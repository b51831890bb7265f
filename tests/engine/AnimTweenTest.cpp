/*
 * Checks easing curves and the tweens that use them to move, scale and rotate objects or to call
 * back after a delay. Most tests step Tweens::Update by hand with chosen time spans, so the
 * expected value can be worked out exactly; the pause test runs whole Loop frames to tell real
 * time from game time. Tweens, World and Time are global state, so the fixture clears them before
 * and after each of its tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/World.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

class AnimTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        go_ = GameObject::Create("tweened");
    }
    void TearDown() override { Clear(); }
    // The tweens are dropped first, before the world that holds their targets is reset.
    void Clear() {
        Tweens::Reset();
        World::Reset();
        Time::Reset();
    }
    Transform& T() { return go_->transform(); }
    std::shared_ptr<GameObject> go_;
};

}  // namespace

TEST(AnimEasing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop relies on InOutBounce being the last value of Ease; a curve added after it would
    // not be covered.
    for (int i = 0; i <= int(Ease::InOutBounce); ++i) {
        Ease e = Ease(i);
        EXPECT_EQ(Evaluate(e, 0), 0) << i;
        EXPECT_EQ(Evaluate(e, 1), 1) << i;
        // Inputs outside 0 to 1 are clamped to the ends.
        EXPECT_EQ(Evaluate(e, -1), 0) << i;
        EXPECT_EQ(Evaluate(e, 2), 1) << i;
    }
    struct Mid {
        Ease e;
        float at, want;
    };
    // InOutCubic at 0.25 is 4 * 0.25^3 = 0.0625, and OutBounce first reaches 1 at 1 / 2.75.
    for (const Mid& m : {Mid{Ease::Linear, 0.5f, 0.5f}, Mid{Ease::InQuad, 0.5f, 0.25f}, Mid{Ease::OutQuad, 0.5f, 0.75f},
                         Mid{Ease::InOutCubic, 0.25f, 0.0625f}, Mid{Ease::OutBounce, 1 / 2.75f, 1.f}})
        EXPECT_NEAR(Evaluate(m.e, m.at), m.want, 1e-5) << int(m.e);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1);  // overshoots before settling
    Ease e;
    EXPECT_TRUE(EaseFromName("InOutSine", e));
    EXPECT_EQ(e, Ease::InOutSine);
    EXPECT_FALSE(EaseFromName("Sideways", e));
}

TEST_F(AnimTweenTest, LoopsRestartOrYoyo) {
    struct Case {
        LoopType type;
        std::vector<std::pair<float, float>> samples;  // (time, scale x)
        float end;
    };
    // At 1.25 s the second play is a quarter through: Restart goes up again from 1 to 1.25, while
    // Yoyo comes back down from 2 to 1.75. After four plays Yoyo is back at its start, 1.
    const Case cases[] = {
        {LoopType::Restart, {{0.5f, 1.5f}, {1.25f, 1.25f}, {2.75f, 1.75f}}, 2},
        {LoopType::Yoyo, {{0.5f, 1.5f}, {1.25f, 1.75f}, {2.75f, 1.75f}, {3.5f, 1.5f}}, 1},
    };
    for (const Case& c : cases) {
        // A tween starts from the target's current value, so the scale left by the previous case
        // has to be undone.
        T().setLocalScale({1, 1, 1});
        int steps = 0, done = 0;
        auto t = Tweens::Scale(T(), {2, 2, 1}, 1)
                     ->SetEase(Ease::Linear)
                     ->SetLoops(4, c.type)
                     ->OnStepComplete([&] { ++steps; })
                     ->OnComplete([&] { ++done; });
        float now = 0;
        for (auto [at, want] : c.samples) {
            // Samples hold absolute times, but Update takes the time passed since the last call.
            Tweens::Update(at - now, at - now);
            now = at;
            EXPECT_NEAR(T().localScale().x, want, 1e-4) << int(c.type) << " at " << at;
        }
        // One large step finishes the remaining plays together, and each must still be reported:
        // four steps in all, one completion.
        Tweens::Update(10, 10);
        EXPECT_FLOAT_EQ(T().localScale().x, c.end);
        EXPECT_EQ(steps, 4);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(t->isActive());
        EXPECT_TRUE(t->isComplete());
    }
    // Endless loops never complete.
    auto forever = Tweens::Rotate(T(), 90, 0.5f)->SetLoops(-1, LoopType::Yoyo);
    Tweens::Update(100, 100);
    EXPECT_TRUE(forever->isActive());
}

TEST_F(AnimTweenTest, MovesStartFromWhereTheTargetIsAfterTheDelay) {
    T().setLocalPosition({0, 0, 0});
    Tweens::LocalMove(T(), {10, 0, 0}, 1)->SetEase(Ease::Linear)->SetDelay(0.5f);
    Tweens::Update(0.25f, 0.25f);
    T().setLocalPosition({4, 0, 0});  // moved during the delay
    Tweens::Update(0.25f, 0.25f);     // starts here, from 4
    // Halfway from 4 to 10 is 7; a start taken before the delay would give 5.
    Tweens::Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(T().localPosition().x, 7);
    // The tween is only half done, so it is still there to be killed; left alive, it would go on
    // writing the position used below.
    EXPECT_EQ(Tweens::Kill(&T()), 1);

    auto parent = GameObject::Create("parent");
    parent->transform().setPosition({100, 0, 0});
    T().SetParent(&parent->transform(), false);
    T().setLocalPosition({0, 0, 0});
    Tweens::Move(T(), {110, 20, 0}, 1)->SetEase(Ease::Linear);
    Tweens::Update(0.5f, 0.5f);
    // Move works in world space: from 100 to 110 and from 0 to 20, halfway is (105, 10), whatever
    // the parent's offset.
    EXPECT_EQ(T().position(), (Vec3{105, 10, 0}));

    RectTransform& rt = RequireRectTransform(*go_);
    rt.setAnchoredPosition({0, 0});
    Tweens::AnchorPos(rt, {0, -50}, 0.2f)->SetEase(Ease::InQuad);
    Tweens::Update(0.1f, 0.1f);
    // InQuad at half time is 0.25, and 0.25 * -50 = -12.5.
    EXPECT_NEAR(rt.anchoredPosition().y, -12.5f, 1e-4);
}

TEST_F(AnimTweenTest, DelayedCallsOnRealTimeRunWhileTheGameIsPaused) {
    Time::setTimeScale(0);
    int real = 0, game = 0;
    // The last argument puts this call on real time; the one below leaves it out and waits on game
    // time, which stands still at time scale 0.
    Tweens::DelayedCall(0.5f, [&] { ++real; }, true);
    Tweens::DelayedCall(0.5f, [&] { ++game; });
    Tween::Ptr moving = Tweens::Scale(T(), {3, 3, 3}, 0.2f)->SetUpdate(true);
    Loop loop;
    // Four frames make 0.4 s, just short of the delay; the fifth reaches it.
    for (int i = 0; i < 4; ++i) loop.RunFrame(0.1f);
    EXPECT_EQ(real, 0);
    loop.RunFrame(0.1f);
    EXPECT_EQ(real, 1);
    EXPECT_FLOAT_EQ(T().localScale().x, 3);
    for (int i = 0; i < 20; ++i) loop.RunFrame(0.1f);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(game, 0);
    Time::setTimeScale(1);
    for (int i = 0; i < 6; ++i) loop.RunFrame(0.1f);
    EXPECT_EQ(game, 1);
    // Finished tweens and delayed calls are no longer counted as active.
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(AnimTweenTest, KillByTargetAndTargetsThatGoAway) {
    auto other = GameObject::Create("other");
    int completions = 0;
    Tweens::Scale(T(), {2, 2, 2}, 1)->OnComplete([&] { ++completions; });
    Tweens::Rotate(T(), 90, 1)->OnComplete([&] { ++completions; });
    auto kept = Tweens::Scale(other->transform(), {2, 2, 2}, 1);
    Tweens::Update(0.5f, 0.5f);
    // Kill matches by target, so both tweens on this transform go and the one on the other object
    // stays. Their completion callbacks do not run.
    EXPECT_EQ(Tweens::Kill(&T()), 2);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(kept->isActive());
    Vec3 held = T().localScale();
    Tweens::Update(1, 1);
    EXPECT_EQ(T().localScale(), held);

    // Killing with completion jumps to the end and reports it.
    Tweens::Rotate(T(), 90, 1)->OnComplete([&] { ++completions; });
    EXPECT_EQ(Tweens::Kill(&T(), true), 1);
    EXPECT_FLOAT_EQ(T().localRotation(), 90);
    EXPECT_EQ(completions, 1);

    // A tween whose target is destroyed stops without completing.
    auto doomed = GameObject::Create("doomed");
    int doomedDone = 0;
    auto t = Tweens::Scale(doomed->transform(), {2, 2, 2}, 1)->OnComplete([&] { ++doomedDone; });
    // The test still holds a pointer to the object, so the tween has to notice the destruction
    // itself rather than the object's memory being released.
    World::DestroyImmediate(doomed.get());
    Tweens::Update(2, 2);
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(doomedDone, 0);

    // Callbacks may start new tweens; those begin in the next update.
    int chained = 0;
    // Even with no delay, the inner call waits for the next update, so a chain of such calls
    // advances one link per update.
    Tweens::DelayedCall(0, [&] { Tweens::DelayedCall(0, [&] { ++chained; }); });
    Tweens::Update(0.1f, 0.1f);
    EXPECT_EQ(chained, 0);
    Tweens::Update(0.1f, 0.1f);
    EXPECT_EQ(chained, 1);
}

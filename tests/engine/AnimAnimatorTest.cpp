/*
 * Plays small clips on an animated object and checks the state the animator reports against the
 * values it writes to scale, position, alpha and colour. The fixture builds a parent with a child
 * and loads a controller from JSON; two tests swap in the built-in panel controller. Time moves
 * either by direct Advance calls in seconds or by whole frames of the Loop, where the time scale
 * matters too. World and Time are global, so they are reset around each fixture test. The last
 * test needs no objects and only parses controllers.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

// The idle state has zero length and holds scale at 1. The grow state also drives the object found
// under the path "child", and fade runs at speed 2, so its one-second clip takes half a second.
const char* kController = R"({
  "name": "test_ctl", "defaultState": "idle",
  "states": [
    {"name": "idle", "clip": {"length": 0, "curves": [{"property": "scale", "keys": [[0, 1]]}]}},
    {"name": "grow", "clip": {"length": 1, "curves": [
      {"property": "scale", "keys": [[0, 1], [1, 2]]},
      {"path": "child", "property": "position.x", "keys": [[0, 0], [1, 100]]}]}},
    {"name": "pulse", "clip": {"length": 0.5, "loop": true, "curves": [{"property": "scale.x", "keys": [[0, 1], [0.5, 3]]}]}},
    {"name": "fade", "speed": 2, "clip": {"length": 1, "curves": [
      {"property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"property": "color.r", "keys": [[0, 1], [1, 0]]}]}}
  ]})";

class AnimAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        Time::Reset();
        go_ = GameObject::Create("animated");
        child_ = GameObject::Create("child");
        // The child's name and parent must match the path in the grow clip, and it needs a
        // RectTransform because the test reads the result as its anchored position.
        child_->transform().SetParent(&go_->transform(), false);
        RequireRectTransform(*child_);
        group_ = go_->AddComponent<CanvasGroup>();
        image_ = go_->AddComponent<Image>();
        animator_ = go_->AddComponent<Animator>();
        std::string error;
        auto c = AnimatorController::FromJson(nlohmann::json::parse(kController), &error);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an
        // animator that lacks its controller.
        ASSERT_TRUE(c) << error;
        animator_->setRuntimeAnimatorController(c);
    }
    void TearDown() override {
        World::Reset();
        Time::Reset();
    }
    float ScaleX() const { return go_->transform().localScale().x; }

    std::shared_ptr<GameObject> go_, child_;
    CanvasGroup* group_ = nullptr;
    Image* image_ = nullptr;
    Animator* animator_ = nullptr;
};

}  // namespace

TEST_F(AnimAnimatorTest, NormalizedTimeFollowsTheClip) {
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    animator_->Play("grow");
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("grow"));
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    animator_->Advance(0.25f);
    // A quarter of the one-second clip gives scale 1 + 0.25 * (2 - 1) = 1.25 and child x 0.25 *
    // 100 = 25.
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(ScaleX(), 1.25f);
    EXPECT_FLOAT_EQ(child_->GetComponent<RectTransform>()->anchoredPosition().x, 25);
    // Past the end the time goes on and the values hold.
    animator_->Advance(1);
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f);
    EXPECT_FLOAT_EQ(ScaleX(), 2);

    // A looping clip counts plays in the integer part and wraps its values.
    animator_->Play("pulse");
    animator_->Advance(0.625f);
    // 0.625 s over a 0.5 s clip is 1.25 plays. The second play is a quarter through, so scale x is
    // 1 + 0.25 * (3 - 1) = 1.5.
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f);
    EXPECT_FLOAT_EQ(ScaleX(), 1.5f);
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).loop);

    // State speed and animator speed multiply; Play may start part-way.
    animator_->speed = 0.5f;
    animator_->Play("fade", 0, 0.5f);
    // 0.25 s * 0.5 * 2 moves the clip by 0.25 s. From the start at 0.5 that makes 0.75, and alpha
    // and red, falling from 1 to 0, are at 0.25.
    animator_->Advance(0.25f);
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    EXPECT_FLOAT_EQ(group_->alpha, 0.25f);
    EXPECT_FLOAT_EQ(image_->color.r, 0.25f);

    // An unknown state changes nothing.
    animator_->Play("missing");
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("fade"));
    EXPECT_FALSE(animator_->HasState(0, "missing"));
    EXPECT_TRUE(animator_->HasState(0, "grow"));
}

TEST_F(AnimAnimatorTest, CrossFadeBlendsThenSwitches) {
    animator_->Play("grow");
    animator_->Advance(0.5f);  // scale 1.5
    // During a fade the old state stays current and the target is reported as the next state; both
    // clips keep running.
    animator_->CrossFade("idle", 0.5f);
    EXPECT_TRUE(animator_->IsInTransition(0));
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("grow"));
    EXPECT_TRUE(animator_->GetNextAnimatorStateInfo(0).IsName("idle"));
    animator_->Advance(0.25f);
    // Half-way: grow is at 1.75, idle at 1.
    EXPECT_NEAR(ScaleX(), 1.375f, 1e-5);
    // This completes the 0.5 s fade: idle becomes the current state, and the next state's info
    // goes back to an empty name.
    animator_->Advance(0.25f);
    EXPECT_FALSE(animator_->IsInTransition(0));
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_FLOAT_EQ(ScaleX(), 1);
    EXPECT_TRUE(animator_->GetNextAnimatorStateInfo(0).name.empty());

    // A property only the next state drives blends from its value at the start of the fade.
    group_->alpha = 0.5f;
    animator_->CrossFade("fade", 0.5f);
    animator_->Advance(0.25f);  // fade at time 0.5 (speed 2): alpha 0.5; blend weight 0.5
    EXPECT_NEAR(group_->alpha, 0.5f, 1e-5);
    image_->color.r = 1;
    // The fade clip is now at its end, where alpha is 0, and the blend weight is 1, so nothing of
    // the starting 0.5 remains.
    animator_->Advance(0.25f);
    EXPECT_NEAR(group_->alpha, 0.0f, 1e-5);
    // A zero-length fade is a jump.
    animator_->CrossFade("grow", 0);
    EXPECT_FALSE(animator_->IsInTransition(0));
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("grow"));
}

TEST_F(AnimAnimatorTest, DefaultPanelControllerOpensAndClosesOnRealTime) {
    auto panel = AnimatorController::LoadBuiltin(AnimatorController::kDefaultPanelControllerPath);
    ASSERT_TRUE(panel);
    // The constant and the written-out path must lead to the same controller, while an unknown
    // path gives none.
    EXPECT_EQ(panel, AnimatorController::LoadBuiltin("UIAnimation/default/panel_ctl"));
    EXPECT_FALSE(AnimatorController::LoadBuiltin("UIAnimation/other"));
    for (const char* s : {"opening", "opened", "closing", "closed"}) EXPECT_TRUE(panel->HasState(s)) << s;

    animator_->setRuntimeAnimatorController(panel);
    animator_->updateMode = Animator::UpdateMode::UnscaledTime;
    Time::setTimeScale(0);  // a paused game still animates its panels
    Loop loop;
    loop.RunFrame(1.f / 60);
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("closed"));
    EXPECT_FLOAT_EQ(group_->alpha, 0);

    struct Step {
        const char* transition;
        const char* rest;
        float alpha;
    };
    for (const Step& s : {Step{"opening", "opened", 1}, Step{"closing", "closed", 0}}) {
        // The fade length of 0 makes the transition state current at once. With a longer fade, the
        // loop below would read the time of the state being left.
        animator_->CrossFade(s.transition, 0);
        int frames = 0;
        // The limit of 600 frames turns an animation that never ends into a failed check instead
        // of a test that hangs.
        while (animator_->GetCurrentAnimatorStateInfo(0).normalizedTime < 1 && frames < 600) {
            loop.RunFrame(1.f / 60);
            ++frames;
        }
        EXPECT_GT(frames, 3) << s.transition;   // an animation, not a jump
        // At 60 frames a second, fewer than 30 frames means under half a second.
        EXPECT_LT(frames, 30) << s.transition;  // and a quick one
        EXPECT_FLOAT_EQ(group_->alpha, s.alpha) << s.transition;
        animator_->CrossFade(s.rest, 0);
        loop.RunFrame(1.f / 60);
        EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName(s.rest));
        // A single frame is enough for a rest state to count as played through, so code waiting
        // for a normalized time of 1 is not held up by it.
        EXPECT_GE(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
        EXPECT_FLOAT_EQ(group_->alpha, s.alpha);
    }
    // The last step closed the panel, and the closed pose leaves it shrunk to 0.85 as well as
    // transparent.
    EXPECT_FLOAT_EQ(ScaleX(), 0.85f);

    // On the scaled clock nothing moves while the game is paused.
    animator_->updateMode = Animator::UpdateMode::Normal;
    animator_->CrossFade("opening", 0);
    for (int i = 0; i < 60; ++i) loop.RunFrame(1.f / 60);
    EXPECT_FLOAT_EQ(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
}

// A panel told to open is drawn that very frame: the pose of the state it jumps to shows
// before the animator's next update, not what its template holds.
TEST_F(AnimAnimatorTest, AJumpShowsTheStatesFirstPoseAtOnce) {
    animator_->setRuntimeAnimatorController(
        AnimatorController::LoadBuiltin(AnimatorController::kDefaultPanelControllerPath));
    // These values differ from the first pose of "opening", so the checks after Play pass only if
    // Play itself writes the pose; Advance is not called here.
    group_->alpha = 1;
    go_->transform().setLocalScale({1, 1, 1});
    animator_->Play("opening");
    EXPECT_FLOAT_EQ(group_->alpha, 0);
    EXPECT_FLOAT_EQ(ScaleX(), 0.85f);
    animator_->CrossFade("opened", 0);
    EXPECT_FLOAT_EQ(group_->alpha, 1);
    EXPECT_FLOAT_EQ(ScaleX(), 1);

    // An animator that is switched off poses nothing.
    animator_->setEnabled(false);
    animator_->Play("closed");
    EXPECT_FLOAT_EQ(group_->alpha, 1);
    EXPECT_TRUE(animator_->GetCurrentAnimatorStateInfo(0).IsName("closed"));
}

// Each text is valid JSON, so parse succeeds and the refusal comes from FromJson. The reason is
// matched as a part of the message, which leaves the rest of the wording free to change.
TEST(AnimControllerJson, MalformedControllersAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    const Case cases[] = {
        {R"([])", "must be an object"},
        {R"({"name": "x"})", "needs \"states\""},
        {R"({"states": [{"clip": {}}]})", "needs a \"name\""},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "named twice"},
        {R"({"defaultState": "b", "states": [{"name": "a"}]})", "is not a state"},
        {R"({"states": [{"name": "a", "clip": {"curves": [{"property": "size", "keys": [[0, 1]]}]}}]})",
         "unknown curve property"},
        {R"({"states": [{"name": "a", "clip": {"curves": [{"property": "alpha"}]}}]})", "needs \"keys\""},
        {R"({"states": [{"name": "a", "clip": {"curves": [{"property": "alpha", "keys": [[0]]}]}}]})",
         "[time, value]"},
        {R"({"states": [{"name": "a", "clip": {"curves": [{"property": "alpha", "ease": "Wobbly", "keys": [[0, 1]]}]}}]})",
         "unknown ease"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), &error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
    std::string error;
    auto ok = AnimatorController::FromJson(nlohmann::json::parse(R"({"states": [{"name": "a"}, {"name": "b"}]})"), &error);
    ASSERT_TRUE(ok) << error;
    // Without a "defaultState" the first state in the list is the default, and states may leave
    // out their clip.
    EXPECT_EQ(ok->DefaultState()->name, "a");
}

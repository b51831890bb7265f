// The timed tip and the two-button confirmation on their shipped templates: the tip's icon and
// size, its time on the game clock, a second tip while one is shown, a tip without its
// argument; the confirmation's texts and actions.
#include <gtest/gtest.h>

#include "engine/runtime/Time.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "tests/game/ScreenTestSupport.h"

namespace {

using namespace gametest;

// Steps move the game clock by hand, so a tip's lifetime can be measured in game seconds instead
// of waiting for it.
class DialogsTest : public ScreenFixture {
  protected:
    void SetUp() override {
        SetUpScreens({{"assets/vpanels/", "error_tips_panel"}, {"assets/vpanels/", "confirm_panel"}});
    }
    void TearDown() override {
        // A test may leave the clock paused; it is shared, so the speed is restored before the
        // base tears down.
        engine::Time::setTimeScale(1);
        ScreenFixture::TearDown();
    }
    std::shared_ptr<MErrorTipPanel> Tip() { return ui_->GetPanel<MErrorTipPanel>(); }
    // Game seconds until the tip starts closing, counted from now.
    float SecondsUntilClosing(float limit) {
        auto tip = Tip();
        float t = 0;
        // Measures in steps of 0.05 s, and a tip that stays open gives about limit, which then
        // fails the upper bound of the caller.
        while (t < limit && tip->isOpened()) {
            Step(0.05f);
            t += 0.05f;
        }
        return t;
    }
};

TEST_F(DialogsTest, TipShowsItsIconAndGoesAfterThreeSeconds) {
    // With no sprite and a size of 0 the icon falls back to img_costom_gem at the sprite's own
    // size, 2 x 2 here; a given sprite takes the size asked for.
    struct Case {
        std::shared_ptr<engine::Sprite> sprite;
        engine::Vec2 size;
        std::string icon;
        engine::Vec2 shownSize;
    };
    auto coin = TestGameAtlas::Get("icon_gem");
    // The template's icon is 85 x 85; the test atlas's sprites are 2 x 2 pixels.
    for (const Case& c :
         {Case{nullptr, {0, 0}, "img_costom_gem", {2, 2}}, Case{coin, {120, 120}, "icon_gem", {120, 120}}}) {
        auto tip = OpenAndWait<MErrorTipPanel>({ErrorTipArgs("no coins", c.sprite, c.size.x, c.size.y)});
        ASSERT_TRUE(tip);
        MErrorTipPanelView* v = tip->view();
        EXPECT_EQ(v->content_text()->text, "no coins");
        EXPECT_EQ(SpriteName(v->icon_image()), c.icon);
        auto* rt = v->icon_image()->gameObject()->GetComponent<engine::RectTransform>();
        EXPECT_EQ(rt->sizeDelta().x, c.shownSize.x) << c.icon;
        EXPECT_EQ(rt->sizeDelta().y, c.shownSize.y) << c.icon;
        const float t = SecondsUntilClosing(10);
        // The bounds leave room around three seconds, since part of the time can pass while
        // OpenAndWait waits.
        EXPECT_GT(t, 2.5f) << c.icon;
        EXPECT_LT(t, 3.4f) << c.icon;
        // Waits for the full close, as a tip asked for while one is shown is dropped.
        ASSERT_TRUE(WaitClosed<MErrorTipPanel>());
    }
}

TEST_F(DialogsTest, ASecondTipWhileOneIsShownIsDropped) {
    auto tip = OpenAndWait<MErrorTipPanel>({ErrorTipArgs("first", nullptr)});
    Steps(20, 0.05f);  // a second of the first tip's three
    ui_->OpenPanel<MErrorTipPanel>(true, nullptr, {ErrorTipArgs("second", nullptr)});
    Step();
    EXPECT_EQ(tip->view()->content_text()->text, "first");
    const float t = SecondsUntilClosing(10);
    EXPECT_GT(t, 1.5f);
    // About two seconds are left; a timer started over by the second tip would give about three
    // and fail here.
    EXPECT_LT(t, 2.4f) << "the first tip keeps its own time";
}

TEST_F(DialogsTest, TipWithoutItsArgumentKeepsItsTextsAndGoesAfterHalfASecond) {
    // This first tip leaves its text in the panel, which the next opening must find unchanged.
    OpenAndWait<MErrorTipPanel>({ErrorTipArgs("kept", nullptr)});
    ASSERT_TRUE(WaitClosed<MErrorTipPanel>());
    auto tip = OpenAndWait<MErrorTipPanel>({std::string("not a tip")});
    EXPECT_FALSE(tip->errorTipsArgs().has_value());
    EXPECT_EQ(tip->view()->content_text()->text, "kept");
    EXPECT_LT(SecondsUntilClosing(10), 0.8f);
}

TEST_F(DialogsTest, APausedGameClockHoldsTheTipUntilItsButton) {
    auto tip = OpenAndWait<MErrorTipPanel>({ErrorTipArgs("paused", nullptr)});
    engine::Time::setTimeScale(0);
    // 300 steps of 0.05 s are 15 s, five times a tip's life, but at scale 0 none of it reaches the
    // tip's clock.
    Steps(300, 0.05f);
    EXPECT_TRUE(tip->isOpened());
    tip->view()->close_button()->onClick.Invoke();
    EXPECT_TRUE(WaitClosed<MErrorTipPanel>());
}

TEST_F(DialogsTest, ConfirmRunsTheChosenActionThenCloses) {
    for (int side : {0, 1, 2}) {
        std::vector<std::string> ran;
        // Starts true, so the last check also fails if the action never ran.
        bool closedWhenRun = true;
        auto confirm = ui_->GetPanel<MConfirmPanel>();
        auto act = [&](const char* name) {
            // The name is captured by value, since the parameter is gone when act returns; the
            // rest lives as long as this pass of the loop.
            return [&, name] {
                ran.push_back(name);
                closedWhenRun = confirm->isClosing();
            };
        };
        // Case 2: no actions at all.
        MConfirmArgs args(side == 2 ? nullptr : std::function<void()>(act("left")),
                          side == 2 ? nullptr : std::function<void()>(act("right")), "Switch account?",
                          "Your progress moves with it.", "No", "Yes");
        OpenAndWait<MConfirmPanel>({args});
        MConfirmPanelView* v = confirm->view();
        EXPECT_EQ(v->title_text()->text, "Switch account?");
        EXPECT_EQ(v->content_text()->text, "Your progress moves with it.");
        EXPECT_EQ(v->left_text()->text, "No");
        EXPECT_EQ(v->right_text()->text, "Yes");
        (side == 1 ? v->right_button() : v->left_button())->onClick.Invoke();
        ASSERT_TRUE(WaitClosed<MConfirmPanel>()) << side;
        if (side == 2) {
            EXPECT_TRUE(ran.empty());
        } else {
            // One entry exactly: the other side's action has not run, and this one ran once.
            EXPECT_EQ(ran, std::vector<std::string>{side == 0 ? "left" : "right"});
            EXPECT_FALSE(closedWhenRun) << "the action runs before the close starts";
        }
    }
}

}  // namespace

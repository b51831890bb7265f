// The back key through the game's UI module: the topmost dynamic game panel answers it once per
// press when it is fully open; a 2 s guard on unscaled time forgets a press whose key-up was lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Input.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/screens/MUIModule.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;

namespace {

// A game panel that counts its back-key answers.
class CountingPanel : public MPanel {
    ENGINE_TYPE(CountingPanel, MPanel)
  public:
    CountingPanel() : MPanel("counting_panel") {}
    void OnPressBack() override { ++backs; }
    int backs = 0;
};

class BackKeyTest : public UiFixture {
  protected:
    void SetUp() override {
        // The factory has to be in place before the base SetUp runs: the cast below only succeeds
        // if the fixture's ui was made as an MUIModule.
        UiEntry::makeUiModule = [] { return std::make_shared<MUIModule>(); };
        UiFixture::SetUp();
        module = LogicCast<MUIModule>(ui);
        ASSERT_TRUE(module);
    }
    // Input, the time scale and the module factory are static, so whatever a test leaves in them
    // would carry over into the next one.
    void TearDown() override {
        engine::Input::Reset();
        engine::Time::setTimeScale(1);
        UiFixture::TearDown();
        UiEntry::makeUiModule = nullptr;
    }
    template <class T>
    std::shared_ptr<T> OpenAndWait() {
        ui->OpenPanel<T>(true);
        auto panel = ui->GetPanel<T>();
        EXPECT_GT(FramesUntil([&] { return panel && panel->isOpened(); }), 0);
        return panel;
    }
    // Frames as the loop runs them: the input of the frame is taken first.
    void InputFrames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Input::BeginFrame();
            Frame();
        }
    }
    // Feeds the key state once and lets it stand for all the frames, so a hold of 300 frames is
    // one press and not 300. The frames must be at least 1, or no BeginFrame takes the new state
    // in.
    void Key(bool held, int frames) {
        engine::Input::FeedKey(engine::KeyCode::Escape, held);
        InputFrames(frames);
    }
    std::shared_ptr<MUIModule> module;
};

struct KeyStep {
    bool held;
    int frames;  // at 60 frames per second
};
struct KeyCase {
    const char* name;
    float timeScale;
    std::vector<KeyStep> steps;
    int backs;
    // Whether the module still remembers the press after the last step; a key-up or the expired
    // guard clears it.
    bool pressedAtEnd;
};

TEST_F(BackKeyTest, PressesReachTheTopPanelOncePerPress) {
    // At 60 frames per second the 2 s guard spans about 120 frames. A hold of 300 frames outlasts
    // it, so the press is forgotten while the key is still down, yet no second answer follows; a
    // hold of 60 frames ends with the press still recorded.
    const std::vector<KeyCase> cases = {
        {"held five seconds", 1, {{true, 300}}, 1, false},
        {"held one second", 1, {{true, 60}}, 1, true},
        {"press, release, press within 2 s", 1, {{true, 10}, {false, 1}, {true, 10}}, 2, true},
        {"three taps", 1, {{true, 1}, {false, 1}, {true, 1}, {false, 1}, {true, 1}, {false, 1}}, 3, false},
        {"held while paused: the guard still runs out", 0, {{true, 150}}, 1, false},
        {"released after the guard ran out, pressed again", 1, {{true, 150}, {false, 1}, {true, 1}}, 2, true},
    };
    Register<CountingPanel>();
    auto panel = OpenAndWait<CountingPanel>();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one panel and module. 200 frames are about 3.3 s, longer than the guard,
        // and the answer count is zeroed only afterwards.
        Key(false, 200);  // a clean start: key up, guard gone
        panel->backs = 0;
        // With scale 0 the scaled clock stands still, so the 150 frames (2.5 s) can only end the
        // guard through unscaled time.
        engine::Time::setTimeScale(c.timeScale);
        for (const KeyStep& step : c.steps) Key(step.held, step.frames);
        engine::Time::setTimeScale(1);
        EXPECT_EQ(panel->backs, c.backs);
        EXPECT_EQ(module->isPressed(), c.pressedAtEnd);
    }
}

TEST_F(BackKeyTest, APanelStillOpeningSwallowsThePress) {
    Register<CountingPanel>();
    ui->OpenPanel<CountingPanel>(false);
    auto panel = ui->GetPanel<CountingPanel>();
    ASSERT_GT(FramesUntil([&] { return panel->isOpening(); }), 0);
    Key(true, 1);
    EXPECT_EQ(panel->backs, 0);
    EXPECT_TRUE(module->isPressed());  // the press is used up
    // Without this release the key would simply stay held, and the press below would not count as
    // a new one.
    Key(false, 1);
    ASSERT_GT(FramesUntil([&] { return panel->isOpened(); }), 0);
    Key(true, 1);
    EXPECT_EQ(panel->backs, 1);
}

TEST_F(BackKeyTest, AFixedDepthPanelLetsTheKeyThroughToTheDynamicPanelBeneath) {
    Register<CountingPanel>();
    auto below = OpenAndWait<CountingPanel>();
    // Opened second, so it lies over the counting panel when the key arrives; it must neither take
    // the press nor close.
    auto start = OpenAndWait<MGameStartPanel>();
    Key(true, 1);
    EXPECT_EQ(below->backs, 1);
    EXPECT_TRUE(start->isOpened());
}

// Unlike a panel that is still opening, which uses the press up, an empty screen leaves the
// module's state untouched.
TEST_F(BackKeyTest, NoDynamicPanelOpenLeavesThePressUnrecorded) {
    Key(true, 1);
    EXPECT_FALSE(module->isPressed());
}

TEST_F(BackKeyTest, BackOnTheTaskPanelClosesItAndLeavesTheHomePanel) {
    auto home = OpenAndWait<MHomePanel>();
    auto tasks = OpenAndWait<MTaskPanel>();
    Key(true, 1);
    Key(false, 1);
    EXPECT_GT(FramesUntil([&] { return tasks->isClosed(); }), 0);
    // Checked once the task panel has fully closed, so a press that also reached the panel beneath
    // would show.
    EXPECT_TRUE(home->isOpened());
}

}  // namespace

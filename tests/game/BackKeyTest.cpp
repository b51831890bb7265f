// The back key through the game's UI module: the topmost open game panel answers it once per
// press, and a held key repeats only after the guard time.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/screens/MUIModule.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;

namespace {

constexpr const char* kHomeBack = "响应返回事件按钮的panel是 home_panel";

int HomeBacks(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.text.find(kHomeBack) != std::string::npos ? 1 : 0;
    return n;
}

class BackKeyTest : public UiFixture {
  protected:
    void SetUp() override {
        UiEntry::makeUiModule = [] { return std::make_shared<MUIModule>(); };
        UiFixture::SetUp();
        ASSERT_TRUE(LogicCast<MUIModule>(ui));
    }
    void TearDown() override {
        engine::Input::Reset();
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
    void Hold(int frames) {
        engine::Input::FeedKey(engine::KeyCode::Escape, true);
        InputFrames(frames);
    }
    void Release() {
        engine::Input::FeedKey(engine::KeyCode::Escape, false);
        InputFrames(1);
    }
};

TEST_F(BackKeyTest, EachPressReachesTheTopPanelOnceAndAHeldKeyRepeatsAfterTheGuard) {
    OpenAndWait<MHomePanel>();
    engine::LogCapture log;
    Hold(60);  // one second held: one press
    EXPECT_EQ(HomeBacks(log), 1);
    Release();
    Hold(1);  // a new press right after the release counts
    EXPECT_EQ(HomeBacks(log), 2);
    Hold(125);  // held past the guard: one more
    EXPECT_EQ(HomeBacks(log), 3);
}

TEST_F(BackKeyTest, BackOnTheTaskPanelClosesItAndLeavesTheHomePanel) {
    auto home = OpenAndWait<MHomePanel>();
    auto tasks = OpenAndWait<MTaskPanel>();
    Hold(1);
    Release();
    EXPECT_GT(FramesUntil([&] { return tasks->isClosed(); }), 0);
    EXPECT_TRUE(home->isOpened());
}

}  // namespace

// The first loading screen over the whole game's launch on the built package: the second splash
// at 3 s even though loading is done long before, the end no earlier than 6 s after opening, and
// the shorter splash a test run may ask for.
#include <gtest/gtest.h>

#include "engine/runtime/Time.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "tests/game/LaunchedGameFixture.h"

namespace {

class FirstLoadingTest : public gametest::LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        MFirstLoadingPanel::setSplashTime(MFirstLoadingPanel::SPLASH_TIME);
    }
    void TearDown() override {
        MFirstLoadingPanel::setSplashTime(MFirstLoadingPanel::SPLASH_TIME);
        LaunchedGameTest::TearDown();
    }
    struct Times {
        double opened = -1, secondSplash = -1, end = -1;
    };
    Times Run() {
        Times t;
        ClearDataFolder();
        engine::AssetSystem::Reset();
        std::shared_ptr<MFirstLoadingPanel> panel;
        // Launch() runs until loading is complete; the splashes keep the panel up after that.
        Launch();
        auto ui = framework::V::UIModule();
        panel = ui ? ui->GetPanel<MFirstLoadingPanel>() : nullptr;
        if (!panel) return t;
        for (int i = 0; i < 1200 && t.end < 0; ++i) {
            if (t.secondSplash < 0 && panel->isShowSplash2()) t.secondSplash = engine::Time::time();
            if (panel->isLoadingEnd()) t.end = engine::Time::time();
            Frame();
        }
        return t;
    }
};

TEST_F(FirstLoadingTest, SplashesKeepTheirTimeOrTheShorterOneOfATestRun) {
    const Times normal = Run();
    EXPECT_GE(normal.secondSplash, 2.9);
    EXPECT_LE(normal.secondSplash, 3.6);
    EXPECT_GE(normal.end, 5.9) << "no earlier than 6 s after opening";
    EXPECT_LE(normal.end, 7.0);
    Stop();

    MFirstLoadingPanel::setSplashTime(0.2f);
    const Times fast = Run();
    EXPECT_GT(fast.end, 0);
    EXPECT_LT(fast.end, normal.end - 3);
}

}  // namespace

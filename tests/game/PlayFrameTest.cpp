// The play-field frame on three device screens: the board fitted by width on tall screens and
// by height on short ones, the walls and the fail trigger around it, the aim band.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Screen.h"
#include "game/play/BaseZKQSceneBuilder.h"
#include "game/play/GamingCamera.h"
#include "game/play/GamingScene.h"
#include "tests/game/LaunchedGameFixture.h"

namespace {

using namespace gametest;

class PlayFrameTest : public LaunchedGameTest {
  protected:
    // The screen size is set through static calls and outlives a test, so it is put back to 0 by 0
    // once the base fixture has finished its own teardown.
    void TearDown() override {
        LaunchedGameTest::TearDown();
        engine::Screen::SetSize(0, 0);
    }
};

TEST_F(PlayFrameTest, TheBoardIsFittedToTheScreenAndFramedByItsWalls) {
    struct Case {
        int w, h;
    };
    for (const Case& c : std::vector<Case>{{540, 960}, {1080, 2340}, {768, 1024}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The size is set before Launch so that the scene is built for this screen. The game is
        // launched and stopped once per size.
        engine::Screen::SetSize(c.w, c.h);
        Launch();
        auto scene = playScene();
        ASSERT_TRUE(scene && scene->gamingCamera());
        GamingCamera* cam = scene->gamingCamera();
        const engine::Rect view = cam->view_Rect();
        // 9 cells of 1 and two side gaps of 0.25; 11 rows.
        EXPECT_FLOAT_EQ(view.width, 9.5f);
        EXPECT_FLOAT_EQ(view.height, 11.f);
        const engine::Vec2 ref = GamingCamera::ReferenceCanvasSize();
        // Multiplying by pixel2WorldUnit turns world units into pixels. Fitted by width, 540
        // pixels over 9.5 units give about 56.8 per unit, and the 11 rows then take about 625
        // pixels.
        const float boardPxW = view.width * cam->pixel2WorldUnit();
        const float boardPxH = view.height * cam->pixel2WorldUnit();
        if (ref.y / ref.x > 1.7f) {
            EXPECT_NEAR(boardPxW, c.w, 0.5f) << "tall screens: the board fills the width";
        } else {
            EXPECT_NEAR(boardPxH, c.h * (ref.y - 360) / ref.y, 0.5f)
                << "short screens: the bars keep 360 units";
            EXPECT_LE(boardPxW, c.w + 0.5f);
        }
        EXPECT_NEAR(scene->UI_Rect().x, boardPxW, 1e-3);
        const float o = scene->offsetY();
        const BaseZKQSceneBuilder* frame = scene->sceneBuilder();
        ASSERT_TRUE(frame && frame->leftWall() && frame->failCheckLine());
        // With a view of 9.5 by 11 the side walls stand at -4.8 and 4.8, the upper wall at o +
        // 5.55, the lower at o - 5.6 and the fail line at o - 6.05, below the lower wall. Only the
        // heights move with offsetY.
        EXPECT_NEAR(frame->leftWall()->transform().position().x, -(view.width * 0.5f + 0.05f), 1e-4);
        EXPECT_NEAR(frame->rightWall()->transform().position().x, view.width * 0.5f + 0.05f, 1e-4);
        EXPECT_NEAR(frame->upWall()->transform().position().y, view.height * 0.5f + 0.05f + o, 1e-4);
        EXPECT_NEAR(frame->downWall()->transform().position().y, o - (view.height * 0.5f + 0.1f), 1e-4);
        EXPECT_NEAR(frame->failCheckLine()->transform().position().y, o - (view.height * 0.5f + 0.55f), 1e-4);
        EXPECT_TRUE(frame->failCheckLine()->isTrigger());
        EXPECT_EQ(frame->failCheckLine()->gameObject()->layer(), 10);
        EXPECT_EQ(frame->downWall()->gameObject()->layer(), 9);
        EXPECT_EQ(frame->leftWall()->gameObject()->layer(), 8);
        EXPECT_EQ(frame->failCheckLine()->gameObject()->name(), "DontHitMe");
        // The aim band is the board, as fractions of the screen height from the bottom.
        const float bottomPx = c.h * 0.5f + (view.height * 0.5f - o) * cam->pixel2WorldUnit();
        EXPECT_NEAR(scene->TopRate, (c.h - bottomPx) / c.h, 1e-3);
        EXPECT_NEAR(scene->DownRate - scene->TopRate, boardPxH / c.h, 1e-3);
        // The data folder is emptied after the stop so that the next size launches without this
        // one's saves.
        Stop();
        ClearDataFolder();
    }
}

}  // namespace

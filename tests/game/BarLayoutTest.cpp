// The in-game bar on three device screens: its board area is the play field's board, and the
// areas above and below and the prop rows, prices included, fit the screen under the ball count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Display.h"
#include "engine/ui/Screen.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GamingCamera.h"
#include "game/play/GamingScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MPropBtnComp.h"
#include "tests/game/DeviceScreenFixture.h"

namespace {

using namespace gametest;
using framework::V;

struct ScreenCase {
    int w, h;
};

class BarLayoutTest : public DeviceScreenTest {
  protected:
    // Lowest and highest canvas y of an element.
    static std::pair<float, float> Span(const engine::RectTransform* rt) {
        engine::Vec2 c[4];
        rt->GetWorldCorners(c);
        return {std::min(c[0].y, c[1].y), std::max(c[0].y, c[1].y)};
    }
    static std::pair<float, float> SpanX(const engine::RectTransform* rt) {
        engine::Vec2 c[4];
        rt->GetWorldCorners(c);
        return {std::min(c[0].x, c[2].x), std::max(c[0].x, c[2].x)};
    }
    static const engine::RectTransform* RectOf(const engine::Component* c) {
        return c->gameObject()->GetComponent<engine::RectTransform>();
    }
};

TEST_F(BarLayoutTest, TheBarLinesUpWithTheBoardOnEachScreen) {
    for (const ScreenCase& s : std::vector<ScreenCase>{{540, 960}, {1080, 2340}, {768, 1024}}) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(size);
        ASSERT_NO_FATAL_FAILURE(OpenScreen(s.w, s.h));
        auto scene = playScene();
        auto panel = bar();
        auto* world = panel->view()->gameworld_recttransform();
        const float canvasH = panel->rectTransform()->rect().height;
        const float toScreen = static_cast<float>(s.h) / canvasH;
        const engine::Vec2 board = scene->UI_Rect();
        const float p = scene->gamingCamera()->pixel2WorldUnit();
        // The board area is the board: its size and its height above the screen's middle.
        EXPECT_NEAR(world->sizeDelta().y * toScreen, board.y, 1.0);
        EXPECT_NEAR(panel->worldWidth() * toScreen, board.x, 1.0);
        EXPECT_NEAR(world->anchoredPosition().y * toScreen, scene->offsetY() * p, 1.0);
        // The areas above and below fill the rest of the screen.
        const float top = panel->view()->toparea_recttransform()->sizeDelta().y;
        const float down = panel->view()->downarea_recttransform()->sizeDelta().y;
        EXPECT_NEAR(top + down + world->sizeDelta().y, canvasH, 0.5);
        EXPECT_GT(top, 0);
        EXPECT_GT(down, 0);
        // The prop rows fit the screen's width.
        EXPECT_LE(panel->view()->idel_recttransform()->sizeDelta().x * panel->propBarScale(),
                  panel->rectTransform()->rect().width + 0.5f);
        // Each idle prop button and the price under it lie on the screen, below the ball count.
        const auto [screenBottom, screenTop] = Span(panel->rectTransform());
        const auto [screenLeft, screenRight] = SpanX(panel->rectTransform());
        const float countBottom = Span(RectOf(panel->view()->ballcount_text())).first;
        for (int i = 0; i < MGamePanel::PROP_COUNT - 1; ++i) {
            SCOPED_TRACE(i);
            auto button = panel->propBtnComps()[static_cast<size_t>(i)];
            ASSERT_TRUE(button && button->view());
            const engine::RectTransform* price = RectOf(button->view()->price_text())->parentRect();
            const engine::RectTransform* body = button->recttransform();
            ASSERT_TRUE(price && body);
            EXPECT_GE(Span(price).first, screenBottom) << "the price is cut by the screen's bottom edge";
            EXPECT_LE(Span(body).second, countBottom) << "the button reaches into the ball count";
            EXPECT_GE(SpanX(price).first, screenLeft);
            EXPECT_LE(SpanX(price).second, screenRight);
        }
        // The ball count stays under the launch line, where the ball rests, and on the board,
        // with the launcher at either wall or in the middle.
        const float lineY = Span(world).first;
        const auto [boardLeft, boardRight] = SpanX(world);
        const float wall = scene->UI_Rect().x * 0.5f / p;  // world units from the middle to a wall
        for (float x : {-wall + 0.2f, 0.f, wall - 0.2f}) {
            SCOPED_TRACE(x);
            panel->OnBallPositionChange(15, 0, {x, 0});
            const auto* label = RectOf(panel->view()->ballcount_text());
            EXPECT_LE(Span(label).second, lineY + 0.5f) << "the ball count covers the ball";
            const float half = panel->view()->ballcount_text()->preferredWidth() * 0.5f;
            const float middle = (SpanX(label).first + SpanX(label).second) * 0.5f;
            EXPECT_GE(middle - half, boardLeft - 0.5f);
            EXPECT_LE(middle + half, boardRight + 0.5f);
        }
        CloseScreen();
    }
}

}  // namespace

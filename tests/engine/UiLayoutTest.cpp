/*
 * Checks how anchors, pivots, sizes and the canvas scaler turn into rectangles on the screen. A
 * parameterised test lays out the same elements on several screens, compares them with worked-out
 * rects and maps screen points back to local space. Further tests cover the scale factor
 * computation by itself and the way a parent's scale and rotation reach a child. Element positions
 * count y upwards, while the expected screen rects count it down from the top.
 */
#include <cmath>
#include <vector>

#include "UiTestSupport.h"

using namespace engine;
using uitest::UiFixture;

namespace {

::testing::AssertionResult RectNear(const Rect& got, const Rect& want, float tol = 0.01f) {
    if (std::fabs(got.x - want.x) > tol || std::fabs(got.y - want.y) > tol || std::fabs(got.width - want.width) > tol ||
        std::fabs(got.height - want.height) > tol)
        return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.width << ", "
                                             << got.height << ") want (" << want.x << ", " << want.y << ", "
                                             << want.width << ", " << want.height << ")";
    return ::testing::AssertionSuccess();
}

struct Screen {
    int w, h;
    // 0 takes the scale from the width, 1 from the height: 810x960 with 1 gives 960 / 960 = 1,
    // where the width would give 810 / 540 = 1.5.
    float match;
    float scale;  // expected canvas scale factor with a 540x960 reference
    // Expected screen rects (x, y from the top-left, width, height) of the elements below.
    Rect topLeft, bottomRight, stretched, centreChild, band;
};

class UiLayoutTest : public UiFixture, public ::testing::WithParamInterface<Screen> {};

}  // namespace

// The same layout on three screens: the scaler follows width or height, anchors follow the canvas.
TEST_P(UiLayoutTest, AnchorsPivotAndScalerPlaceElementsOnScreen) {
    const Screen& s = GetParam();
    OpenScreen(s.w, s.h);
    Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {540, 960};
    scaler->matchWidthOrHeight = s.match;
    GameObject* root = canvas->gameObject();

    EXPECT_FLOAT_EQ(canvas->scaleFactor(), s.scale);
    EXPECT_NEAR(canvas->size().x, s.w / s.scale, 1e-3);

    GameObject* topLeft = MakeElement(root, "topLeft", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50});
    GameObject* bottomRight = MakeElement(root, "bottomRight", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {30, 30});
    // With stretched anchors the size is relative to the parent: at 540x960 that is 540 - 20 = 520
    // wide and 960 - 40 = 920 high.
    GameObject* stretched = MakeElement(root, "stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40});
    // The pivot is the child's own lower-left corner, so the child sits up and to the right of the
    // centre: at 540x960 its top is at 480 - 10 = 470.
    GameObject* centreChild = MakeElement(stretched, "centreChild", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {40, 10});
    GameObject* band = MakeElement(root, "band", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 100}, {0, 30});

    EXPECT_TRUE(RectNear(topLeft->GetComponent<RectTransform>()->ScreenBounds(), s.topLeft));
    EXPECT_TRUE(RectNear(bottomRight->GetComponent<RectTransform>()->ScreenBounds(), s.bottomRight));
    EXPECT_TRUE(RectNear(stretched->GetComponent<RectTransform>()->ScreenBounds(), s.stretched));
    EXPECT_TRUE(RectNear(centreChild->GetComponent<RectTransform>()->ScreenBounds(), s.centreChild));
    EXPECT_TRUE(RectNear(band->GetComponent<RectTransform>()->ScreenBounds(), s.band));

    // Screen points map back into the element's own space.
    auto* rt = topLeft->GetComponent<RectTransform>();
    Vec2 local;
    // The top-right corner is 100 units from the top-left pivot at scale 2 as well, because local
    // space is measured in canvas units, not pixels.
    ASSERT_TRUE(rt->ScreenPointToLocal({s.topLeft.x + s.topLeft.width, s.topLeft.y}, local));
    EXPECT_NEAR(local.x, 100, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    EXPECT_TRUE(rt->ContainsScreenPoint({s.topLeft.x + 1, s.topLeft.y + 1}));
    EXPECT_FALSE(rt->ContainsScreenPoint({s.topLeft.x - 1, s.topLeft.y + 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, UiLayoutTest,
    ::testing::Values(
        Screen{540, 960, 0, 1, {10, 20, 100, 50}, {505, 925, 30, 30}, {10, 20, 520, 920}, {270, 470, 40, 10},
               {0, 365, 540, 30}},
        Screen{1080, 1920, 0, 2, {20, 40, 200, 100}, {1010, 1850, 60, 60}, {20, 40, 1040, 1840},
               {540, 940, 80, 20}, {0, 730, 1080, 60}},
        // Wider than the reference, matched on height: the same scale, a wider canvas.
        Screen{810, 960, 1, 1, {10, 20, 100, 50}, {775, 925, 30, 30}, {10, 20, 790, 920}, {405, 470, 40, 10},
               {0, 365, 810, 30}}));

TEST_F(UiFixture, ScalerModesAndBlend) {
    CanvasScaler s;
    s.uiScaleMode = ScaleMode::ConstantPixelSize;
    s.scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({1000, 1000}), 1.5f);
    s.uiScaleMode = ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {750, 1334};
    s.matchWidthOrHeight = 0;
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({1125, 2436}), 1.5f);
    s.matchWidthOrHeight = 0.5f;
    // The blend is the plain mean of both ratios: 1.5 from the width and about 1.826 from the
    // height give about 1.663.
    EXPECT_NEAR(s.ComputeScaleFactor({1125, 2436}), (1.5f + 2436.f / 1334.f) / 2, 1e-5);
    EXPECT_STREQ(ScaleModeName(ScaleMode::ConstantPixelSize), "ConstantPixelSize");
}

TEST_F(UiFixture, ParentScaleAndRotationCarryToChildren) {
    OpenScreen();
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* parent = MakeBox(canvas->gameObject(), "parent", {0, 0}, {10, 10});
    parent->transform().setLocalScale({2, 2, 1});
    parent->transform().setLocalRotation(90);
    // Doubled, 4x2 becomes 8x4, and the quarter turn swaps the sides, hence a screen rect 4 wide
    // and 8 high.
    GameObject* child = MakeBox(parent, "child", {10, 0}, {4, 2});
    // (10, 0) doubled and turned a quarter counter-clockwise is (0, 20): 20 above the centre.
    EXPECT_TRUE(RectNear(child->GetComponent<RectTransform>()->ScreenBounds(), {268, 456, 4, 8}, 1e-3f));

    // Offsets and size with current anchors agree with the rect.
    auto* rt = child->GetComponent<RectTransform>();
    rt->setOffsetMin({-1, -1});
    rt->setOffsetMax({13, 3});
    EXPECT_TRUE(RectNear(rt->rect(), {-7, -2, 14, 4}));
    // From -1 to 13 the width is 14 and the middle is 6; with a centred pivot that middle is the
    // position.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{6, 1}));
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    // The anchors now span the parent's width of 10, so a width of 4 needs a size delta of 4 - 10
    // = -6.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 4);
    EXPECT_FLOAT_EQ(rt->rect().width, 4);
}

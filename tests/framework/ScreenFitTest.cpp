/*
 * Checks how far a UI element is shifted away from the notch of a phone. The first test asks the
 * padding table directly; the fixture tests build a canvas, a plain holder and a bar with a
 * VUIFitTool, run a frame and read where the bar ended up. Device model, screen size and
 * orientation are process-wide, so they are set before the frame that uses them and put back
 * afterwards. The last test builds the tool and two listeners from a prefab description instead.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "framework/ui_data/MDragEventTriggerListener.h"
#include "framework/ui_data/VEventTriggerListener.h"
#include "framework/ui_data/VUIBehaviourFactories.h"
#include "framework/ui_data/VUIFitTool.h"

namespace {

using namespace framework;
using engine::ScreenOrientation;
using engine::Vec2;

TEST(ScreenPadding, RotatesWithTheScreen) {
    // Top and bottom differ, 88 against 68, so mixing up the two ends would fail the table below.
    VMobileScreenInfo notch(DeviceType::Apple_X, {1125, 2436}, 88, 0, 68, 0);
    struct Case {
        ScreenOrientation orientation;
        Side side;
        int padding;
    };
    // A padding stays with its physical edge. The 88 at the top in portrait is at the left in
    // LandscapeLeft, at the bottom upside down and at the right in LandscapeRight. AutoRotation
    // and Unknown have no turn of their own and give the portrait values.
    const Case cases[] = {
        {ScreenOrientation::Portrait, Side::Top, 88},
        {ScreenOrientation::Portrait, Side::Bottom, 68},
        {ScreenOrientation::Portrait, Side::Left, 0},
        {ScreenOrientation::LandscapeLeft, Side::Left, 88},
        {ScreenOrientation::LandscapeLeft, Side::Right, 68},
        {ScreenOrientation::LandscapeLeft, Side::Top, 0},
        {ScreenOrientation::PortraitUpsideDown, Side::Top, 68},
        {ScreenOrientation::PortraitUpsideDown, Side::Bottom, 88},
        {ScreenOrientation::LandscapeRight, Side::Right, 88},
        {ScreenOrientation::LandscapeRight, Side::Left, 68},
        {ScreenOrientation::AutoRotation, Side::Top, 88},
        {ScreenOrientation::Unknown, Side::Bottom, 68},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notch.GetPadding(c.orientation, c.side), c.padding)
            << int(c.orientation) << " side " << int(c.side);
}

class ScreenFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Time::Reset();
        VUIFitTool::ResetDeviceDetection();
        engine::Screen::SetOrientation(ScreenOrientation::Portrait);
    }
    // The model and the screen outlive a test; without this a later test in the same process would
    // start on a notched phone.
    void TearDown() override {
        engine::World::Reset();
        VUIFitTool::ResetDeviceDetection();
        engine::SystemInfo::SetDeviceModel("PC");
        engine::Screen::SetSize(0, 0);
        engine::Screen::SetOrientation(ScreenOrientation::Portrait);
    }

    // Replaces canvasGo, which MakeTool uses as the parent, so this has to run first.
    engine::CanvasScaler* MakeCanvas(engine::ScaleMode mode, Vec2 reference, float match) {
        canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = mode;
        scaler->referenceResolution = reference;
        scaler->matchWidthOrHeight = match;
        return scaler;
    }
    // A top bar below a plain holder, as the templates nest them.
    VUIFitTool* MakeTool(Side side, Vec2 position) {
        auto holder = engine::GameObject::Create("holder");
        engine::RequireRectTransform(*holder);
        holder->transform().SetParent(&canvasGo->transform(), false);
        auto bar = engine::GameObject::Create("bar");
        bar->transform().SetParent(&holder->transform(), false);
        // rt follows the newest bar; a test with two tools copies it before the second call.
        rt = &engine::RequireRectTransform(*bar);
        rt->setAnchoredPosition(position);
        auto* tool = bar->AddComponent<VUIFitTool>();
        tool->fitSide = side;
        return tool;
    }
    // Starts run before updates, so a tool added just before the call is started and updated
    // within one frame.
    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().FlushDestroyed();
    }

    std::shared_ptr<engine::GameObject> canvasGo;
    engine::RectTransform* rt = nullptr;
};

TEST_F(ScreenFitTest, NotchedPhoneMovesEachEdgeInwardAtTwoAspects) {
    struct Case {
        Vec2 screen;
        Vec2 reference;
        float match;
        Side side;
        Vec2 moved;
    };
    const float tall = 88.f / 1.5f;  // 1125 / 750 with the width matched
    // Width and height ratios blended half and half: 1.5 and about 1.826 give about 1.663, so 88
    // pixels become about 52.9 canvas units.
    const float blended = 1.5f + (2436.f / 1334.f - 1.5f) * 0.5f;
    // The expected shift is the padding in pixels divided by the canvas scale, signed towards the
    // middle of the screen: down for Top, up for Bottom. Matched on the height, the scale is 2436
    // / 960 = 2.5375 and 88 pixels become about 34.7 units. Left has no padding in portrait and
    // stays.
    const Case cases[] = {
        {{1125, 2436}, {750, 1334}, 0, Side::Top, {0, -tall}},
        {{1125, 2436}, {750, 1334}, 0, Side::Bottom, {0, 68.f / 1.5f}},
        {{1125, 2436}, {750, 1334}, 0, Side::Left, {0, 0}},
        {{1125, 2436}, {750, 1334}, 0.5f, Side::Top, {0, -88.f / blended}},
        // A 9:16 screen of the same kind: the height ratio differs from the width ratio.
        {{1080, 1920}, {750, 1334}, 0.5f, Side::Top, {0, -88.f / (1.44f + (1920.f / 1334.f - 1.44f) * 0.5f)}},
        // The same phone against a 540 x 960 design matched on the height.
        {{1125, 2436}, {540, 960}, 1, Side::Top, {0, -88.f / (2436.f / 960.f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.side));
        // Drops the canvas and the detected device of the case before; the model is set after
        // that, ahead of the frame that needs it.
        engine::World::Reset();
        VUIFitTool::ResetDeviceDetection();
        engine::SystemInfo::SetDeviceModel("iPhone10,6");
        engine::Screen::SetSize(int(c.screen.x), int(c.screen.y));
        MakeCanvas(engine::ScaleMode::ScaleWithScreenSize, c.reference, c.match);
        // A start away from zero shows that the shift is added to the authored position and does
        // not replace it.
        MakeTool(c.side, {10, -40});
        Frame();
        EXPECT_EQ(VUIFitTool::currentDevice(), DeviceType::Apple_X);
        EXPECT_NEAR(rt->anchoredPosition().x, 10 + c.moved.x, 1e-3);
        EXPECT_NEAR(rt->anchoredPosition().y, -40 + c.moved.y, 1e-3);
    }
    EXPECT_NEAR(tall, 58.67f, 0.01f);
}

TEST_F(ScreenFitTest, OtherDevicesStayPut) {
    // iPhone10,4 differs from the notched models of this suite only in its last digit, so a match
    // on the beginning of the name would fail here.
    for (const char* model : {"PC", "iPhone10,4", "Pixel 7"}) {
        engine::World::Reset();
        VUIFitTool::ResetDeviceDetection();
        engine::SystemInfo::SetDeviceModel(model);
        engine::Screen::SetSize(1080, 1920);
        MakeCanvas(engine::ScaleMode::ScaleWithScreenSize, {750, 1334}, 0);
        MakeTool(Side::Top, {0, -40});
        Frame();
        EXPECT_EQ(VUIFitTool::currentDevice(), DeviceType::UnKnow) << model;
        EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -40) << model;
    }
}

TEST_F(ScreenFitTest, TurningTheScreenFitsAgainAndDestroyRestores) {
    engine::SystemInfo::SetDeviceModel("iPhone10,3");
    engine::Screen::SetSize(1125, 2436);
    MakeCanvas(engine::ScaleMode::ScaleWithScreenSize, {750, 1334}, 0);
    VUIFitTool* left = MakeTool(Side::Left, {0, 0});
    engine::RectTransform* leftRt = rt;
    MakeTool(Side::Right, {0, 0});
    engine::RectTransform* rightRt = rt;
    Frame();
    EXPECT_FLOAT_EQ(leftRt->anchoredPosition().x, 0);
    // Only the orientation is changed, so the scale remains 1125 / 750 = 1.5: the left bar moves
    // in by 88 / 1.5 = 58.67 and the right one by 68 / 1.5 = 45.33.
    engine::Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    Frame();
    EXPECT_EQ(VUIFitTool::currentOrientation(), ScreenOrientation::LandscapeLeft);
    // Both tools follow, not only the first one to notice.
    EXPECT_NEAR(leftRt->anchoredPosition().x, 88 / 1.5f, 1e-3);
    EXPECT_NEAR(rightRt->anchoredPosition().x, -68 / 1.5f, 1e-3);
    // Removes only the component. The bar lives on, which is why leftRt can still be read, and the
    // shift is taken back.
    engine::World::DestroyImmediate(left);
    EXPECT_FLOAT_EQ(leftRt->anchoredPosition().x, 0);
}

TEST_F(ScreenFitTest, UnsupportedScalerOrMissingCanvasLeavesTheElement) {
    engine::SystemInfo::SetDeviceModel("iPhone10,3");
    engine::Screen::SetSize(1125, 2436);
    {
        engine::LogCapture log;
        MakeCanvas(engine::ScaleMode::ConstantPixelSize, {750, 1334}, 0);
        MakeTool(Side::Top, {0, -40});
        Frame();
        EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -40);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "当前不支持 ConstantPixelSize的适配方案……"));
    }
    {
        engine::LogCapture log;
        auto lone = engine::GameObject::Create("lone");
        auto& loneRt = engine::RequireRectTransform(*lone);
        loneRt.setAnchoredPosition({0, -40});
        lone->AddComponent<VUIFitTool>();
        Frame();
        EXPECT_FLOAT_EQ(loneRt.anchoredPosition().y, -40);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "在父节点中找不到 Canvas组件,无法执行适配逻辑……"));
    }
    {
        engine::LogCapture log;
        // A canvas without a scaler has its own message, apart from no canvas at all: without a
        // scale, pixels can't be turned into canvas units.
        auto bare = engine::GameObject::Create("bare");
        bare->AddComponent<engine::Canvas>();
        auto child = engine::GameObject::Create("child");
        child->transform().SetParent(&bare->transform(), false);
        engine::RequireRectTransform(*child);
        child->AddComponent<VUIFitTool>();
        Frame();
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Error, "在父节点中找不到 CanvasScale组件,无法执行适配逻辑……"));
    }
}

}  // namespace

namespace {

TEST_F(ScreenFitTest, TemplatesCarryTheFitToolAndTheListeners) {
    framework::RegisterUIBehaviourComponents();
    nlohmann::json tree = {{"name", "top_bar"},
                           {"components",
                            {{{"type", "VUIFitTool"}, {"fitSide", "Bottom"}},
                             {{"type", "VEventTriggerListener"}},
                             {{"type", "MDragEventTriggerListener"}}}}};
    auto prefab = engine::Prefab::FromJson(tree);
    ASSERT_NE(prefab, nullptr);
    auto go = prefab->Instantiate();
    ASSERT_NE(go, nullptr);
    auto* tool = go->GetComponent<VUIFitTool>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->fitSide, Side::Bottom);
    EXPECT_NE(go->GetComponent<framework::VEventTriggerListener>(), nullptr);
    EXPECT_NE(go->GetComponent<framework::MDragEventTriggerListener>(), nullptr);

    engine::LogCapture log;
    // Middle is no Side. The prefab may be refused as a whole, give no object, or give one that
    // lacks the tool; what must not appear is a tool with a made-up side.
    tree["components"][0]["fitSide"] = "Middle";
    auto bad = engine::Prefab::FromJson(tree);
    auto badGo = bad ? bad->Instantiate() : nullptr;
    if (badGo) {
        EXPECT_EQ(badGo->GetComponent<VUIFitTool>(), nullptr);
    }
}

}  // namespace

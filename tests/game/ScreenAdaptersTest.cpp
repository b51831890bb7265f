// The canvas scaling axis picked by the screen's shape on the shipped UI template canvas, which
// every panel copies, and the start picture's background sized to the screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "framework/ui_data/VSceneComponents.h"
#include "game/data/MEntry.h"
#include "game/play/ScreenAdapters.h"
#include "tests/support/SourceFiles.h"

namespace {

// Screen size and world contents are process-wide state, so each test starts from an empty world
// and leaves the size at 0 x 0, keeping one test's screen from deciding the next one's scaling.
class ScreenAdaptersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Reset();
        // As a launch registers them: the game's entry stands in for the framework's.
        framework::RegisterFirstSceneComponents();
        MEntry::RegisterComponent();
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Screen::SetSize(0, 0);
    }
    // The root of a shipped file's tree: a template's root or a scene's first root of that name.
    static nlohmann::json Child(const std::string& file, const std::string& name) {
        // With exceptions switched off, malformed JSON comes back as a discarded value and is
        // reported as a failure naming the file instead of throwing.
        auto tree = nlohmann::json::parse(testsupport::ReadSourceFile(file), nullptr, false);
        EXPECT_FALSE(tree.is_discarded()) << file;
        // A scene lists several roots; a template has a single root, which is itself never
        // compared, only its children and grandchildren. The walk goes branch by branch, so a
        // match below the first node wins over a later node at the upper level.
        const nlohmann::json& roots = tree.contains("roots") ? tree["roots"] : tree["root"]["children"];
        for (const auto& node : roots) {
            if (node.value("name", "") == name) return node;
            for (const auto& below : node.value("children", nlohmann::json::array()))
                if (below.value("name", "") == name) return below;
        }
        // The failure doesn't stop the test: the caller goes on with a null value.
        ADD_FAILURE() << "no " << name << " in " << file;
        return {};
    }
};

TEST_F(ScreenAdaptersTest, TheTemplateCanvasMatchesWidthOnTallScreensAndHeightOnTheOthers) {
    struct Case {
        int w, h;
        float match;
        engine::Vec2 canvas;  // the canvas size in canvas units
    };
    // The axis follows height / width. 1080x2340 gives 2.17, so match is 0, the factor is 1080 /
    // 540 = 2 and the canvas is 2340 / 2 = 1170 high. 768x1024 gives 1.33, so match is 1, the
    // factor is 1024 / 960 and the canvas is 720 wide.
    const std::vector<Case> cases = {
        {540, 960, 0, {540, 960}},
        {1080, 1920, 0, {540, 960}},
        {1080, 2340, 0, {540, 1170}},
        {1440, 3200, 0, {540, 1200}},
        {768, 1024, 1, {720, 960}},
        {1536, 2048, 1, {720, 960}},
        // Exactly 1.7 already follows the width; just below it, the height.
        {600, 1020, 0, {540, 918}},
        {1000, 1690, 1, {1000 * 960 / 1690.f, 960}},
    };
    const nlohmann::json camera = Child("assets/entry/entry.json", "UICamera");
    const nlohmann::json canvas = Child("assets/entry/entry.json", "Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::World::Reset();
        // The size must be in place before the tree is built: the match is checked straight after,
        // with no frame run in between.
        engine::Screen::SetSize(c.w, c.h);
        auto root = engine::InstantiateTree(
            {{"name", "VEntry"}, {"children", nlohmann::json::array({camera, canvas})}}, nullptr,
            {"entry", nullptr});
        engine::Transform* made = root->transform().Find("Canvas");
        ASSERT_TRUE(made);
        auto* scaler = made->gameObject()->GetComponent<engine::CanvasScaler>();
        ASSERT_TRUE(scaler && made->gameObject()->GetComponent<BaseCanvasSetting>());
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
        // The static rule is checked beside the component's result, so a wrong match can be told
        // from a right one that never reached the scaler.
        EXPECT_EQ(BaseCanvasSetting::MatchFor(float(c.w), float(c.h)), c.match);
        const float factor = scaler->ComputeScaleFactor({float(c.w), float(c.h)});
        EXPECT_NEAR(c.w / factor, c.canvas.x, 0.01);
        EXPECT_NEAR(c.h / factor, c.canvas.y, 0.01);
    }
}

TEST_F(ScreenAdaptersTest, AGivenScalerIsSetRatherThanTheObjectsOwn) {
    engine::Screen::SetSize(768, 1024);
    auto holder = engine::GameObject::Create("holder");
    auto* own = holder->AddComponent<engine::CanvasScaler>();
    auto other = engine::GameObject::Create("canvas");
    auto* target = other->AddComponent<engine::CanvasScaler>();
    auto setting = engine::GameObject::Create("setting");
    // The object stays inactive while the component is added, so canvasScaler is already assigned
    // when activation applies the match. At 768x1024 that match is 1, which the untouched scaler's
    // 0 can't be mistaken for.
    setting->SetActive(false);
    auto* behaviour = setting->AddComponent<BaseCanvasSetting>();
    behaviour->canvasScaler = engine::Ref<engine::CanvasScaler>(target);
    setting->SetActive(true);
    EXPECT_EQ(target->matchWidthOrHeight, 1);
    EXPECT_EQ(own->matchWidthOrHeight, 0);
}

TEST_F(ScreenAdaptersTest, TheStartBackgroundIsDrawnAHundredthOfAUnitAPixel) {
    struct Case {
        int w, h;
    };
    const nlohmann::json node = Child("assets/scenes/launch.json", "Background");
    for (const Case& c : std::vector<Case>{{540, 960}, {1080, 2340}, {768, 1024}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::World::Reset();
        engine::Screen::SetSize(c.w, c.h);
        // The sprite at its packed size: 54 x 96 pixels at 100 pixels a unit.
        auto sprite = engine::Sprite::Create(
            engine::Texture::FromPixels(54, 96, std::vector<uint8_t>(54 * 96 * 4, 255)));
        // Every asset reference in the node resolves to this one sprite, so the expected scale
        // rests on a known size. The resolver is global and is cleared right after the build.
        engine::AssetSystem::SetResolver(
            [sprite](const nlohmann::json&, const std::shared_ptr<engine::AssetBundle>&) { return sprite; });
        auto made = engine::InstantiateTree(node, nullptr, {"launch", nullptr});
        engine::AssetSystem::SetResolver(nullptr);
        ASSERT_TRUE(made->GetComponent<BgAdaptScreen>());
        const engine::Vec3 scale = made->transform().localScale();
        // Width and height are stretched independently: at 1080x2340 the scale is 10.8 / 0.54 = 20
        // across and 23.4 / 0.96 = 24.375 down.
        EXPECT_NEAR(0.54f * scale.x, c.w / 100.f, 1e-4);
        EXPECT_NEAR(0.96f * scale.y, c.h / 100.f, 1e-4);
    }
}

}  // namespace

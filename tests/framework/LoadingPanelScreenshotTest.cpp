/*
 * Draws the first loading panel from the built package without a window and checks the picture by
 * its pixels. SetUp opens the display, loads the atlas and the panel template, and stores the
 * template where the UI fixture looks for assets. The test then opens the panel, holds the
 * progress at 45%, saves a screenshot and decodes it again. Its sample points are fixed for a
 * picture of 540 by 960, so a change in the panel's layout means changing them too.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Png.h"
#include "engine/render/Display.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;
namespace fs = std::filesystem;

namespace {

// The first loading panel as the package ships it, drawn headless part-way through the launch.
class LoadingPanelScreenshotTest : public UiFixture {
  protected:
    // The package the build made from assets/ and the generated pictures.
    const fs::path package = fs::path(BOUNCE_BINARY_DIR) / "package" / "android";
    // Keeps the bundles loaded for the whole test; TearDown unloads them.
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles;

    std::shared_ptr<engine::AssetBundle> LoadBundle(const std::string& name) {
        std::string error;
        auto b = engine::AssetBundle::LoadFromFile((package / "bundle_resources" / name).string(), &error);
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded here
        // and null is returned for the caller to check.
        EXPECT_NE(b, nullptr) << name << ": " << error;
        if (b) bundles.push_back(b);
        return b;
    }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(package / "bundle_resources")) << "the asset_package target builds it";
        engine::DisplayConfig cfg;
        cfg.headless = true;
        ASSERT_TRUE(engine::Display::Open(cfg));
        UiFixture::SetUp();
        // Dependencies first, so the template's sprite references resolve.
        LoadBundle("assets/art/launch_atlas.spriteatlas");
        auto panelBundle = LoadBundle("assets/vpanels/first_loading_panel.prefab");
        ASSERT_NE(panelBundle, nullptr);
        auto prefab = panelBundle->LoadAsset<engine::Prefab>(
            engine::AssetBundle::MainAssetName("assets/vpanels/first_loading_panel.prefab"));
        ASSERT_NE(prefab, nullptr);
        // The key is built by the UI module's own path function, so it matches what the module
        // asks for when it opens the panel.
        assets[VUIModule::UIAssetShortPath(VDefine::FIRST_LOADING_PANEL, EUIAsset::Panel)] = prefab;
    }
    void TearDown() override {
        // Users go before what they use: first the UI and the world's objects, then the bundles
        // with their assets, and the display last.
        UiFixture::TearDown();
        engine::World::Reset();
        for (auto& b : bundles) b->Unload(true);
        engine::Display::Close();
    }
};

struct Rgb {
    int r, g, b;
};

TEST_F(LoadingPanelScreenshotTest, BarPartWayWithItsPercentageOverTheStartPicture) {
    auto panel = ui->GetPanel<VFirstLoadingPanel>();
    ui->OpenPanel<VFirstLoadingPanel>(true, nullptr);
    ASSERT_GT(FramesUntil([&] { return panel->isOpened(); }), 0);
    auto state = V::GameMachine()->GetState<ProgressState>();
    // With a range of 0 to 1 in the arguments below, 0.45 is shown unchanged as 45%.
    state->value = 0.45f;
    V::GameMachine()->Enter<ProgressState>(std::make_shared<VGameStateArgs>(nullptr, 0.f, 1.f));
    // Gives the shown rate time to settle. The two checks after it guard the pixel tests, which
    // make sense only at exactly 45%.
    Frames(60);
    ASSERT_FLOAT_EQ(panel->showRate(), 0.45f);
    ASSERT_EQ(panel->GetView<VBaseLoadingPanelView>()->progress_text()->text, "45%");

    engine::Display::RenderFrame();
    const fs::path shot = fs::path(BOUNCE_BINARY_DIR) / "screenshots" / "first_loading_panel.png";
    fs::create_directories(shot.parent_path());
    ASSERT_TRUE(engine::Display::SaveScreenshot(shot.string()));
    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto img = engine::DecodePng(bytes.str());
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width, 540);
    ASSERT_EQ(img->height, 960);
    auto at = [&](int x, int y) {
        // Four bytes per pixel, rows from the top: (100, 390) starts at byte (390 * 540 + 100) * 4
        // = 842800. The caller must keep x and y inside the picture.
        const uint8_t* p = &img->pixels[(static_cast<size_t>(y) * img->width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };

    // The bar: 420 x 34 centred at 60% of the height from the bottom (y = 384 from the top).
    const int barY = 384, barLeft = 60, barRight = 480;
    const Rgb filled = at(barLeft + 40, barY + 6);
    EXPECT_GT(filled.g, 150) << "green fill in the first part";
    EXPECT_GT(filled.g, filled.r + 60);
    const Rgb empty = at(barRight - 40, barY);
    EXPECT_LT(empty.g, 80) << "dark track past the fill";
    EXPECT_GT(empty.b, empty.r) << "the track is dark blue";
    // The track inside a 3 pixel border is 414 wide, so the fill ends near 60 + 3 + 186 = 249. The
    // sample at 257 lies 8 pixels past that edge.
    const Rgb fillEnd = at(barLeft + 3 + static_cast<int>(0.45f * 414) + 8, barY + 6);
    EXPECT_LT(fillEnd.g, 80) << "the fill stops at 45%";

    // White percentage text below the bar, white title above it.
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = at(x, y);
                n += c.r > 220 && c.g > 220 && c.b > 220;
            }
        return n;
    };
    // The box starts at 410, below the bar's lower edge at 384 + 17 = 401, so no pixel of the bar
    // is counted.
    EXPECT_GT(whiteIn(230, 410, 310, 450), 40) << "the percentage";
    EXPECT_GT(whiteIn(40, 180, 500, 240), 200) << "the title";
    // The start picture's coloured blocks fill the lower half.
    int coloured = 0;
    for (int y = 500; y < 800; ++y)
        for (int x = 0; x < 540; ++x) {
            Rgb c = at(x, y);
            // The gap between the strongest and weakest channel is large for vivid colours and
            // small for white, grey or near black. The area has 162000 pixels, so the limit asks
            // for a little under a fifth of them.
            coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 100;
        }
    EXPECT_GT(coloured, 30000);
}

}  // namespace

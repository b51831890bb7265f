#pragma once
// The game started in process on the built package with a headless display, for pictures of
// panels: open a panel, let it settle, save the frame to <build>/screenshots/ and count the
// pixels of a colour in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Png.h"
#include "engine/render/Display.h"
#include "engine/render/Texture.h"
#include "framework/ui_data/VUIModule.h"
#include "tests/game/LaunchedGameFixture.h"

namespace gametest {

class PanelShotTest : public LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        engine::DisplayConfig cfg;
        cfg.headless = true;
        ASSERT_TRUE(engine::Display::Open(cfg));
        // Canvases are laid out as frames are drawn.
        loop_.render = [] { engine::Display::RenderFrame(); };
    }
    void TearDown() override {
        LaunchedGameTest::TearDown();
        engine::Display::Close();
    }
    std::shared_ptr<framework::VUIModule> ui() const { return framework::V::UIModule(); }

    template <class P>
    std::shared_ptr<P> Open(const framework::ObjectArray& args = {}) {
        ui()->OpenPanel<P>(true, nullptr, args);
        auto panel = ui()->GetPanel<P>();
        for (int i = 0; i < 300 && !panel->isOpened(); ++i) Frame();
        EXPECT_TRUE(panel->isOpened()) << P::StaticType()->name;
        return panel;
    }
    void CloseAll() {
        ui()->ClosePanel(std::vector<framework::VEntry::Type>{}, true);
        Frames(5);
    }

    struct Picture {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        bool Is(int x, int y, engine::Color c, int tolerance = 10) const {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            return std::abs(p[0] - c.r * 255) < tolerance && std::abs(p[1] - c.g * 255) < tolerance &&
                   std::abs(p[2] - c.b * 255) < tolerance;
        }
        // Pixels close to the colour within x0 <= x < x1, y0 <= y < y1 (window pixels).
        int Count(engine::Color c, int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20) const {
            int n = 0;
            for (int y = std::max(0, y0); y < y1 && y < h; ++y)
                for (int x = std::max(0, x0); x < x1 && x < w; ++x) n += Is(x, y, c) ? 1 : 0;
            return n;
        }
    };

    // Draws the frame and saves it as <build>/screenshots/<name>.png.
    Picture Shot(const std::string& name) {
        engine::Display::RenderFrame();
        const std::filesystem::path file =
            std::filesystem::path(BOUNCE_BINARY_DIR) / "screenshots" / (name + ".png");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(engine::Display::SaveScreenshot(file.string())) << name;
        Picture p;
        EXPECT_TRUE(engine::LoadPngPixels(file.string(), p.w, p.h, p.px)) << name;
        return p;
    }
    // Saves the picture and counts its pixels close to the colour.
    int Shot(const std::string& name, engine::Color colour) { return Shot(name).Count(colour); }
};

// Button colours of the style (assets/README.md).
inline const engine::Color kStyleGreen{0x4c / 255.f, 0xd9 / 255.f, 0x64 / 255.f, 1};
inline const engine::Color kStyleYellow{1, 0xcc / 255.f, 0, 1};
inline const engine::Color kStyleBlue{0x2d / 255.f, 0xa8 / 255.f, 1, 1};
inline const engine::Color kStylePink{0xff / 255.f, 0x6f / 255.f, 0xb1 / 255.f, 1};

}  // namespace gametest

#pragma once
// The whole game in process on the built package with a headless display, for pictures of its
// panels written to <build>/screenshots/ to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/Png.h"
#include "engine/render/Display.h"
#include "framework/ui_data/VUIModule.h"
#include "tests/game/LaunchedGameFixture.h"

namespace gametest {

class ShotGameTest : public LaunchedGameTest {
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
        auto panel = ui()->template GetPanel<P>();
        for (int i = 0; i < 300 && !panel->isOpened(); ++i) Frame();
        EXPECT_TRUE(panel->isOpened()) << P::StaticType()->name;
        return panel;
    }
    void CloseAll() {
        ui()->ClosePanel(std::vector<framework::VEntry::Type>{}, true);
        Frames(5);
    }

    // Saves the picture and counts its pixels close to the colour.
    int Shot(const std::string& name, engine::Color colour) {
        engine::Display::RenderFrame();
        const std::filesystem::path file =
            std::filesystem::path(BOUNCE_BINARY_DIR) / "screenshots" / (name + ".png");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(engine::Display::SaveScreenshot(file.string())) << name;
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto img = engine::DecodePng(bytes.str());
        if (!img) return 0;
        int n = 0;
        for (size_t i = 0; i + 3 < img->pixels.size(); i += 4)
            n += std::abs(img->pixels[i] - colour.r * 255) < 10 &&
                 std::abs(img->pixels[i + 1] - colour.g * 255) < 10 &&
                 std::abs(img->pixels[i + 2] - colour.b * 255) < 10;
        return n;
    }
};

}  // namespace gametest

#pragma once
// The whole game started in process on a headless display of a given device screen, so that
// canvases take that screen's size; a first-time player lands in level 1 under the in-game bar.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Display.h"
#include "engine/ui/Screen.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MGamePanel.h"
#include "tests/game/LaunchedGameFixture.h"

namespace gametest {

class DeviceScreenTest : public LaunchedGameTest {
  protected:
    // The game on a device screen of w x h pixels, once the bar is open.
    void OpenScreen(int w, int h) {
        engine::DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = w;
        cfg.height = h;
        ASSERT_TRUE(engine::Display::Open(cfg));
        loop_.render = [] { engine::Display::RenderFrame(); };
        engine::Screen::SetSize(w, h);
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(Until([&] { return bar() && bar()->isOpened(); }));
    }
    // Ends the run and forgets its save, for the next screen of a table.
    void CloseScreen() {
        Stop();
        engine::Display::Close();
        engine::Screen::SetSize(0, 0);
        ClearDataFolder();
    }
    void TearDown() override {
        LaunchedGameTest::TearDown();
        engine::Screen::SetSize(0, 0);
        engine::Display::Close();
    }
    template <class Done>
    bool Until(Done done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    std::shared_ptr<framework::VUIModule> ui() const { return framework::V::UIModule(); }
    std::shared_ptr<MGamePanel> bar() const { return ui()->GetPanel<MGamePanel>(); }
};

}  // namespace gametest

#pragma once
// What the scrolling-screen benchmarks share: widgets made in code, and the measured frame loop
// that moves a list's content back and forth on a headless display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/core/VLogSwitch.h"

namespace benchsupport {

inline engine::GameObject* Box(engine::GameObject* parent, const std::string& name, engine::Vec2 pos,
                               engine::Vec2 size) {
    auto go = engine::GameObject::Create(name);
    go->setLayer(engine::kUiLayer);
    go->transform().SetParent(&parent->transform(), false);
    engine::RectTransform& rt = engine::RequireRectTransform(*go);
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return go.get();
}

inline engine::Image* AddImage(engine::GameObject* go, engine::Color c) {
    auto* img = go->AddComponent<engine::Image>();
    img->color = c;
    return img;
}

// Runs the benchmark's frames over a screen made by `make`: each frame moves the screen's
// `content` by `speed` canvas units, turning at both ends of `maxOffset()`. `report` fills the
// counters once the frames are done.
template <class Screen>
void ScrollFrames(benchmark::State& state, float speed, const std::function<std::unique_ptr<Screen>()>& make,
                  const std::function<void(benchmark::State&, Screen&, int madeBefore)>& report) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::World::Reset();
    engine::Input::Reset();
    engine::Time::Reset();
    framework::SetShowLog(false);
    engine::DisplayConfig cfg;
    cfg.headless = true;
    if (!engine::Display::Open(cfg)) {
        state.SkipWithError("the headless display did not open");
        return;
    }
    {
        std::unique_ptr<Screen> screen = make();
        engine::Loop loop;
        loop.render = [] { engine::Display::RenderFrame(); };
        float offset = screen->content->anchoredPosition().y, step = speed;
        for (int i = 0; i < 3; ++i) loop.RunFrame(1.f / 60.f);  // starts, fonts and first layout
        const int madeBefore = screen->made;
        for (auto _ : state) {
            offset += step;
            if (offset >= screen->maxOffset() || offset <= 0) step = -step;
            screen->content->setAnchoredPosition({0, offset});
            loop.RunFrame(1.f / 60.f);
        }
        report(state, *screen, madeBefore);
    }
    engine::World::Reset();
    engine::Display::Close();
}

}  // namespace benchsupport

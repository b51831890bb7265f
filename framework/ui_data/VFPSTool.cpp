#include "framework/ui_data/VFPSTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"

namespace framework {

void VFPSTool::OnEnable() {
    if (_drawer >= 0) return;
    engine::Ref<VFPSTool> self(this);
    // The GUI pass runs before the frame is drawn, so the label is drawn over the finished frame.
    _drawer = engine::Display::AddOverlayDrawer([self](engine::Camera* camera) {
        if (camera) return;
        if (VFPSTool* tool = self.get()) tool->Draw();
    });
}

void VFPSTool::OnDisable() {
    if (_drawer < 0) return;
    engine::Display::RemoveOverlayDrawer(_drawer);
    _drawer = -1;
}

void VFPSTool::Update() {
    // The last frame's times; a frame left undrawn (headless) has no drawing to count.
    const engine::FrameTimes& times = engine::Loop::lastFrameTimes();
    if (times.drawn) {
        // Waiting for the screen's refresh is not drawing.
        _drawMs += std::max(0.f, times.drawMs - engine::Display::lastPresentMs());
        _logicMs += times.logicMs;
        ++_timedFrames;
    }
    const int frame = static_cast<int>(engine::Time::frameCount());
    const int frames = frame - _pre_frame_index;
    if (frames < _frame_interval || frames <= 0) return;
    // Real time: the game clock stops while paused and runs fast while balls speed up, which
    // would report no rate or a false one.
    const float now = static_cast<float>(engine::Time::unscaledTime());
    const float elapsedMs = (now - _lastTime) * 1000.f;
    _pre_frame_index = frame;
    _lastTime = now;
    if (_timedFrames > 0) {
        _avgDrawMs = static_cast<float>(_drawMs / _timedFrames);
        _avgLogicMs = static_cast<float>(_logicMs / _timedFrames);
    }
    _drawMs = _logicMs = 0;
    _timedFrames = 0;
    if (elapsedMs <= 0) return;
    const int rate = static_cast<int>(std::lround(1000.0 / (elapsedMs / frames)));
    while (_cache_length != 0 && static_cast<int>(_cacheFrameRateQueue.size()) >= _cache_length)
        _cacheFrameRateQueue.pop_front();
    _cacheFrameRateQueue.push_back(rate);
    currentRate = rate;
}

void VFPSTool::OnGUI() {
    VConfig* config = V::GameConfig();
    if (!config || !config->show_gui) return;
    if (!_hasStyle) {
        std::vector<uint8_t> grey(8 * 8 * 4, 205);
        _style.background = engine::Texture::FromPixels(8, 8, std::move(grey));
        _style.textColor = {1, 0, 0, 1};
        _style.fontSize = 40;
        _rect = {0, float(engine::Display::height() - 40), 160, 40};
        _timesRect = {0, float(engine::Display::height() - 72), 300, 32};
        _hasStyle = true;
    }
    _label = "FPS: " + std::to_string(currentRate);
    char times[64];
    std::snprintf(times, sizeof times, "draw %.1f ms  logic %.1f ms", _avgDrawMs, _avgLogicMs);
    _timesLabel = times;
    _guiFrame = engine::Time::frameCount();
}

void VFPSTool::Draw() {
    if (_guiFrame != engine::Time::frameCount() || !isActiveAndEnabled()) return;
    if (_style.background) {
        engine::DrawTexture(*_style.background, {}, _rect);
        engine::DrawTexture(*_style.background, {}, _timesRect);
    }
    if (auto font = engine::Font::Default(_style.fontSize))
        engine::DrawText(*font, _label, _rect, _style.textColor, engine::TextAlign::Left,
                         engine::TextVAlign::Middle);
    if (auto font = engine::Font::Default(_style.fontSize * 3 / 5))
        engine::DrawText(*font, _timesLabel, _timesRect, _style.textColor, engine::TextAlign::Left,
                         engine::TextVAlign::Middle);
}

}  // namespace framework

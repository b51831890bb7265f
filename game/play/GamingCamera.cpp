/*
 * Sizes an orthographic camera so that the board fits the screen, and converts between screen and
 * world points. Init calls Fit, which derives the view rect and the pixel scale from the scene
 * row; the two percent methods then work from that result. The fit is made in Init alone, whereas
 * the point conversions read the screen size at each call.
 */
#include "game/play/GamingCamera.h"

#include <string>

#include "engine/runtime/Log.h"
#include "engine/ui/Screen.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GameScene.h"
#include "game/screens/MFirstLoadingPanel.h"

namespace {
// Canvas units of the height kept for the bars when the board is fitted by height.
constexpr float BARS_HEIGHT = 360.f;
// Canvas height over width: 1280 / 720 = 1.78 counts as tall, 960 / 640 = 1.5 does not.
constexpr float TALL_RATIO = 1.7f;
}  // namespace

GamingCamera::GamingCamera(GameScene* scene, engine::Camera* cam) : framework::VCamera(cam), _scene(scene) {}

void GamingCamera::Init() {
    framework::VCamera::Init();
    Fit();
}

engine::Vec2 GamingCamera::ReferenceCanvasSize() {
    if (auto ui = framework::V::UIModule())
        if (auto panel = ui->GetPanel<MFirstLoadingPanel>())
            if (engine::Canvas* canvas = panel->canvas()) {
                engine::Vec2 size = canvas->size();
                // Fit divides by both sides, so a canvas with a zero side must fall through to the
                // default.
                if (size.x > 0 && size.y > 0) return size;
            }
    return {720.f, 1280.f};
}

void GamingCamera::Fit() {
    engine::Camera* cam = camera();
    if (engine::GameObject* go = gameobject()) go->setName("gamecamera");
    const auto& row = _scene ? _scene->sceneRowData() : nullptr;
    if (row) {
        _horizontallMaxNum = row->maxContentColumn;
        _verticalMaxNum = row->maxContentRow;
        // Seven columns of 1.0 with a side gap of 0.1 give a width of 7.2; the height gets no gap.
        _view_rect.width = row->blockSize.x * static_cast<float>(_horizontallMaxNum) + row->sideGap * 2;
        _view_rect.height = row->blockSize.y * static_cast<float>(_verticalMaxNum);
    }
    if (!cam) return;
    cam->backgroundColor = {32 / 255.f, 32 / 255.f, 32 / 255.f, 1};
    // -33 has every bit set but bit 5.
    cam->cullingMask = static_cast<uint32_t>(-33);  // every layer but the screens' canvases
    const engine::Vec2 ref = ReferenceCanvasSize();
    const float sw = static_cast<float>(engine::Screen::width());
    const float sh = static_cast<float>(engine::Screen::height());
    if (ref.y / ref.x <= TALL_RATIO) {
        // orthographicSize is half the visible height. On a 720x1200 canvas the board gets 840 /
        // 1200 = 0.7 of it, so a board 7 high needs 10 visible units and a size of 5.
        cam->orthographicSize = _view_rect.height / ((ref.y - BARS_HEIGHT) / ref.y) * 0.5f;
        const float num = 2 * cam->orthographicSize * sw / sh;
        framework::LogInfo("num = " + std::to_string(num));
        framework::LogInfo("_view_rect.width = " + std::to_string(_view_rect.width));
        // Pixels per world unit: a 720 pixel screen showing 6 units gives 120.
        _pixel2WolrdUnit = sw / num;
    } else {
        // The width fills the screen here: 7.2 units on 720x1440 give 7.2 / 0.5 * 0.5 = 7.2, with
        // 100 pixels per unit.
        cam->orthographicSize = _view_rect.width / (sw / sh) * 0.5f;
        _pixel2WolrdUnit = sw / _view_rect.width;
    }
    framework::LogInfo("_pixel2WolrdUnit = " + std::to_string(_pixel2WolrdUnit));
    const engine::Vec3 p = cam->transform().position();
    // x and y hold the camera's position at the time of the fit, not a corner of the board.
    _view_rect.x = p.x;
    _view_rect.y = p.y;
}

float GamingCamera::GetTopOperateAreaPercent(float offsetY) const {
    const engine::Camera* cam = camera();
    if (!cam) return 0;
    const float o = cam->orthographicSize;
    // This is the lower edge: size 5, board height 7 and no offset give 1.5 / 10 = 0.15.
    return ((2 * o - _view_rect.height) * 0.5f + offsetY) / (2 * o);
}

float GamingCamera::GetDownOperateAreaPercent(float offsetY) const {
    const engine::Camera* cam = camera();
    if (!cam) return 0;
    const float o = cam->orthographicSize;
    // The upper edge of the same board: (1.5 + 7) / 10 = 0.85.
    return ((2 * o - _view_rect.height) * 0.5f + offsetY + _view_rect.height) / (2 * o);
}

engine::Vec2 GamingCamera::WorldToScreenPoint(engine::Vec3 world) const {
    const engine::Camera* cam = camera();
    return cam ? cam->WorldToScreen(world, engine::Screen::width(), engine::Screen::height())
               : engine::Vec2{};
}

engine::Vec3 GamingCamera::ScreenToWorldPoint(engine::Vec2 pixel) const {
    const engine::Camera* cam = camera();
    return cam ? engine::Vec3(cam->ScreenToWorld(pixel, engine::Screen::width(), engine::Screen::height()))
               : engine::Vec3{};
}

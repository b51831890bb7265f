/*
 * Fits a background sprite and a canvas scaler to the screen. Both behaviours work once, in Awake,
 * from the screen size at that moment, and leave their object untouched when the component they
 * need is absent. The sizing rules are static functions of width and height alone.
 */
#include "game/play/ScreenAdapters.h"

#include "engine/assets/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Screen.h"

namespace {
// World units of one screen pixel of a background.
constexpr float BG_UNITS_PER_PIXEL = 7.2f / 720.f;
}  // namespace

engine::Vec2 BgAdaptScreen::DrawnSize(float sw, float sh) {
    // The width cancels out of the second term, so both axes come to 0.01 units a pixel: 1080 x
    // 1920 gives 10.8 x 19.2.
    return {sw * BG_UNITS_PER_PIXEL, sw * (sh / sw * 7.2f) / 720.f};
}

void BgAdaptScreen::Awake() {
    auto* renderer = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!renderer || !renderer->sprite) return;
    const engine::Vec2 own = renderer->sprite->size();
    if (own.x <= 0 || own.y <= 0) return;
    const engine::Vec2 drawn =
        DrawnSize(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    // The axes scale independently, so the sprite's proportions give way to the screen's.
    transform().setLocalScale({drawn.x / own.x, drawn.y / own.y, 1});
}

// 1080 x 1920 has ratio 1.78 and gives 0; 1536 x 2048 has 1.33 and gives 1.
float BaseCanvasSetting::MatchFor(float sw, float sh) { return sh / sw < TALL_RATIO ? 1.f : 0.f; }

void BaseCanvasSetting::Awake() {
    engine::CanvasScaler* scaler = canvasScaler.get();
    if (!scaler) scaler = gameObject()->GetComponent<engine::CanvasScaler>();
    if (!scaler) return;
    scaler->matchWidthOrHeight =
        MatchFor(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

void RegisterScreenAdapters() {
    engine::ComponentFactory::Register("BgAdaptScreen", [](engine::GameObject& go, const nlohmann::json&,
                                                           const engine::InstantiateContext&) {
        return static_cast<engine::Component*>(go.AddComponent<BgAdaptScreen>());
    });
    engine::ComponentFactory::Register("BaseCanvasSetting", [](engine::GameObject& go, const nlohmann::json&,
                                                               const engine::InstantiateContext&) {
        return static_cast<engine::Component*>(go.AddComponent<BaseCanvasSetting>());
    });
}

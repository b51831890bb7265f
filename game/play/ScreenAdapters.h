#pragma once
// Two small screen behaviours of scene and panel objects: a background sprite sized to the
// screen, and the canvas scaling axis picked by the screen's shape.
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

// On an object with a sprite renderer: the sprite is drawn 0.01 world units a screen pixel, so a
// camera showing 100 pixels a unit sees it fill the screen.
class BgAdaptScreen : public engine::Behaviour {
    ENGINE_TYPE(BgAdaptScreen, engine::Behaviour)
  public:
    void Awake() override;

    // The drawn size in world units of a background on a sw x sh pixel screen.
    static engine::Vec2 DrawnSize(float sw, float sh);
};

// Tall screens (height / width 1.7 or more) follow the width, the others the height, so the
// reference canvas always lies inside the screen.
class BaseCanvasSetting : public engine::Behaviour {
    ENGINE_TYPE(BaseCanvasSetting, engine::Behaviour)
  public:
    // The scaler to set; the one on this object when none is given.
    engine::Ref<engine::CanvasScaler> canvasScaler;

    void Awake() override;

    static constexpr float TALL_RATIO = 1.7f;
    // The match value for a sw x sh pixel screen: 1 follows the height, 0 the width.
    static float MatchFor(float sw, float sh);
};

// Makes both known to templates and scenes ("BgAdaptScreen", "BaseCanvasSetting").
void RegisterScreenAdapters();

#pragma once
#include "engine/core/Math.h"
#include "framework/core/VCamera.h"

class GameScene;

// The play-field camera: fits the board (cells of the scene row plus the side gaps) to the
// screen, by width on tall screens and by height on short ones.
class GamingCamera : public framework::VCamera {
    ENGINE_TYPE(GamingCamera, framework::VCamera)
  public:
    GamingCamera(GameScene* scene, engine::Camera* cam);

    const engine::Rect& view_Rect() const { return _view_rect; }
    float pixel2WorldUnit() const { return _pixel2WolrdUnit; }
    int horizontallMaxNum() const { return _horizontallMaxNum; }
    int verticalMaxNum() const { return _verticalMaxNum; }

    // The board's lower and upper edge as fractions of the screen height from the bottom.
    float GetTopOperateAreaPercent(float offsetY) const;
    float GetDownOperateAreaPercent(float offsetY) const;

    // Screen pixels (origin top-left) <-> world, at the current screen size.
    engine::Vec2 WorldToScreenPoint(engine::Vec3 world) const;
    engine::Vec3 ScreenToWorldPoint(engine::Vec2 pixel) const;

    // The reference canvas size the fit uses; the first loading panel's canvas, else 720x1280.
    static engine::Vec2 ReferenceCanvasSize();

  protected:
    void Init() override;

  private:
    void Fit();
    GameScene* _scene;
    engine::Rect _view_rect{};
    float _pixel2WolrdUnit = 1;
    int _horizontallMaxNum = 0;
    int _verticalMaxNum = 0;
};

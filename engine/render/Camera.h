#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

enum class CameraClearFlags { SolidColor, DepthOnly };

// An orthographic camera looking down the z axis at its transform's x and y.
class Camera : public Behaviour {
    ENGINE_TYPE(Camera, Behaviour)
  public:
    DrawnBy drawnBy() const final { return DrawnBy::Display; }
    // Half the view height in world units.
    float orthographicSize = 5.f;
    // Lower depths draw first.
    float depth = 0.f;
    // Bit n draws layer n.
    uint32_t cullingMask = 0xffffffffu;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0, 0, 0, 1};
    // Normalized part of the screen, origin at the bottom-left.
    Rect rect{0, 0, 1, 1};

    bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u); }
    // The viewport in screen pixels (origin top-left) of a `screenW` x `screenH` target.
    Rect PixelRect(int screenW, int screenH) const;
    // Screen pixels per world unit.
    float PixelsPerUnit(int screenW, int screenH) const;
    Vec2 WorldToScreen(Vec3 world, int screenW, int screenH) const;
    Vec2 ScreenToWorld(Vec2 pixel, int screenW, int screenH) const;

    Camera();
    ~Camera() override;
    // Every camera that exists, in no particular order: the UI looks for cameras every frame,
    // and a walk of the whole world is slow on a board full of balls.
    static const std::vector<Camera*>& All();
};

}  // namespace engine

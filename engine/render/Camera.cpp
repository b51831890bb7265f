/*
 * Maps between world units and the pixels of a target for an orthographic view, and keeps the list
 * of cameras that exist. Both conversions build on PixelRect and PixelsPerUnit, so one undoes the
 * other while the viewport has a height.
 */
#include "engine/render/Camera.h"

#include <algorithm>

namespace engine {

namespace {
// Allocated once and not freed, so a camera destroyed during exit can still take itself off the
// list.
std::vector<Camera*>& Cameras() {
    static auto* all = new std::vector<Camera*>();
    return *all;
}
}  // namespace

Camera::Camera() { Cameras().push_back(this); }
Camera::~Camera() { std::erase(Cameras(), this); }
const std::vector<Camera*>& Camera::All() { return Cameras(); }

Rect Camera::PixelRect(int screenW, int screenH) const {
    float x0 = std::clamp(rect.x, 0.f, 1.f), x1 = std::clamp(rect.x + rect.width, 0.f, 1.f);
    float y0 = std::clamp(rect.y, 0.f, 1.f), y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    // Flips the origin from bottom-left to top-left: y 0 and height 0.5 on a 960 pixel target give
    // top 480.
    return {x0 * screenW, (1.f - y1) * screenH, (x1 - x0) * screenW, (y1 - y0) * screenH};
}

float Camera::PixelsPerUnit(int screenW, int screenH) const {
    float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
    return PixelRect(screenW, screenH).height / (2.f * size);
}

Vec2 Camera::WorldToScreen(Vec3 world, int screenW, int screenH) const {
    Rect vp = PixelRect(screenW, screenH);
    float ppu = PixelsPerUnit(screenW, screenH);
    Vec3 c = transform().position();
    return {vp.x + vp.width * 0.5f + (world.x - c.x) * ppu, vp.y + vp.height * 0.5f - (world.y - c.y) * ppu};
}

Vec2 Camera::ScreenToWorld(Vec2 pixel, int screenW, int screenH) const {
    Rect vp = PixelRect(screenW, screenH);
    float ppu = PixelsPerUnit(screenW, screenH);
    // A viewport without height has no scale to divide by.
    if (ppu <= 0) return transform().position().xy();
    Vec3 c = transform().position();
    return {c.x + (pixel.x - vp.x - vp.width * 0.5f) / ppu, c.y - (pixel.y - vp.y - vp.height * 0.5f) / ppu};
}

}  // namespace engine

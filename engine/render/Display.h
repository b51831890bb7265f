#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace engine {

struct DisplayConfig {
    bool headless = false;
    int width = 540;  // design resolution
    int height = 960;
    std::string title = "Bounce";
    bool vsync = true;  // ignored headless
};

// The window (or, headless, an off-screen surface) and its renderer. Frames are drawn at the
// design resolution; a window shows them letter-boxed at any size. Main thread only.
class Display {
  public:
    static bool Open(const DisplayConfig& config);
    static void Close();
    static bool isOpen();
    // Whether presenting a frame waits for the screen's refresh (never headless).
    static bool hasVSync();
    // The window's display refresh rate in Hz; 0 when unknown or headless.
    static int refreshRate();

    // Pointer and Escape events go to Input in design pixels; a window close asks the
    // application to quit; focus changes wait for TakeFocusChanges.
    static void PumpEvents();
    static std::vector<bool> TakeFocusChanges();

    // Clears, draws every enabled camera's view of the World in depth order, presents.
    static void RenderFrame();
    // A frame like the last one is not drawn again; this draws the next in full whatever it holds.
    static void RedrawNextFrame();
    // Milliseconds the last RenderFrame spent presenting (waiting for the refresh with vsync).
    static float lastPresentMs();
    // Drawers called after each camera's world pass with that camera (its viewport still the
    // clip), then once with null after every camera; the UI draws its canvases here.
    static int AddOverlayDrawer(std::function<void(Camera* camera)> drawer);
    static void RemoveOverlayDrawer(int id);
    // Writes the last rendered frame as a PNG; false (and an error logged) on failure.
    static bool SaveScreenshot(const std::string& pngPath);

    static Vec2 ScreenToWorld(const Camera& camera, Vec2 pixel);
    static Vec2 WorldToScreen(const Camera& camera, Vec3 world);

    // The design resolution.
    static int width();
    static int height();
};

}  // namespace engine

#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The layer UI objects live on.
constexpr int kUiLayer = 5;

enum class RenderMode {
    // Fills its camera's viewport, drawn after that camera's world pass; without a camera it is
    // drawn over every camera.
    ScreenSpaceCamera,
    // Placed in the world by its Transform (one canvas unit = one world unit before scale).
    WorldSpace,
};

// The root of a UI tree. Root canvases draw in the order of their cameras' depth, then by
// sortingOrder, then by hierarchy order; elements draw in hierarchy order, children after their
// parent. A canvas below another canvas draws as part of it.
class Canvas : public Behaviour {
    ENGINE_TYPE(Canvas, Behaviour)
public:
    RenderMode renderMode = RenderMode::ScreenSpaceCamera;
    float planeDistance = 100.f;
    int sortingOrder = 0;
    bool pixelPerfect = false;

    Camera* worldCamera() const { return worldCamera_.get(); }
    void setWorldCamera(Camera* camera) { worldCamera_ = Ref<Camera>(camera); }
    // Canvas units to screen pixels: the scaler's factor, else the one set here.
    float scaleFactor() const;
    void setScaleFactor(float f) { scaleFactor_ = f > 0 ? f : 1.f; }
    float referencePixelsPerUnit() const;

    // True when no canvas is above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // Screen pixels a screen-space canvas covers: its camera's viewport or the whole screen.
    Rect pixelRect() const;
    // Size of the canvas in canvas units.
    Vec2 size() const;
    // The camera the canvas is drawn and hit-tested with; null draws over all cameras.
    Camera* eventCamera() const;

    Vec2 CanvasToScreen(Vec2 p) const;
    bool ScreenToCanvas(Vec2 screen, Vec2& out) const;

    void OnAttached() override;

    // Root canvases that are active and enabled, in drawing order, each with the camera it is
    // drawn after (null: after every camera).
    struct DrawEntry {
        Canvas* canvas;
        Camera* camera;
    };
    static std::vector<DrawEntry> DrawList();

    Canvas();
    ~Canvas() override;

private:
    Ref<Camera> worldCamera_;
    float scaleFactor_ = 1.f;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
const char* ScaleModeName(ScaleMode mode);

// Sets the scale factor of the canvas on its object.
class CanvasScaler : public Behaviour {
    ENGINE_TYPE(CanvasScaler, Behaviour)
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    Vec2 referenceResolution{800.f, 600.f};
    // 0 follows the width, 1 the height; between, the two ratios blend linearly.
    float matchWidthOrHeight = 0.f;
    float referencePixelsPerUnit = 100.f;
    // Physical mode: the screen is taken at this density.
    float fallbackScreenDPI = 96.f;
    float defaultSpriteDPI = 96.f;

    // The factor for a screen-space target of `screenSize` pixels.
    float ComputeScaleFactor(Vec2 screenSize) const;
};

// Applies to its object and everything below: alpha multiplies; interactable and blocksRaycasts
// are anded, up to a group that ignores its parents.
class CanvasGroup : public Behaviour {
    ENGINE_TYPE(CanvasGroup, Behaviour)
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static float AlphaAt(const GameObject& go);
    static bool InteractableAt(const GameObject& go);
    static bool BlocksRaycastsAt(const GameObject& go);
};

// Clips the drawing and the hit tests of everything below to its rect.
class RectMask2D : public Behaviour {
    ENGINE_TYPE(RectMask2D, Behaviour)
public:
    void OnAttached() override;
};

}  // namespace engine

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera;

// One camera's mapping from world units to screen pixels, handed to every renderer it draws.
struct RenderView {
    const Camera* camera = nullptr;
    Rect viewport;              // screen pixels, origin top-left
    float pixelsPerUnit = 1.f;  // screen pixels per world unit
    Vec2 center;                // world point at the viewport's centre

    Vec2 ToScreen(Vec3 world) const {
        return {viewport.x + viewport.width * 0.5f + (world.x - center.x) * pixelsPerUnit,
                viewport.y + viewport.height * 0.5f - (world.y - center.y) * pixelsPerUnit};
    }
};

// Anything a camera draws. Renderers draw in ascending sortingOrder, then farther (greater z)
// first, then in hierarchy order. Effects such as particle emitters derive from it and draw in
// Render, e.g. with DrawSpriteWorld.
class Renderer : public Behaviour {
    ENGINE_TYPE(Renderer, Behaviour)
  public:
    int sortingOrder = 0;
    virtual void Render(const RenderView& view) = 0;
    DrawnBy drawnBy() const final { return DrawnBy::Display; }
};

// Draws `sprite` centred on its pivot at `position`, turned and scaled, tinted by `color`.
void DrawSpriteWorld(const RenderView& view, const Sprite& sprite, Vec3 position, float rotation, Vec2 scale,
                     Color color = {}, bool flipX = false, bool flipY = false);

// A sprite at its transform; its world size is the sprite's pixel size over its pixelsPerUnit.
enum class SpriteDrawMode { Simple, Tiled };

class SpriteRenderer : public Renderer {
    ENGINE_TYPE(SpriteRenderer, Renderer)
  public:
    std::shared_ptr<Sprite> sprite;
    // Tiled draws `size` (world units, around the pivot): the picture is stretched across the
    // width and repeated at its own height along it, the last copy cut.
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vec2 size{};
    Color color{};
    bool flipX = false;
    bool flipY = false;
    void Render(const RenderView& view) override;
};

// Text at its transform, aligned on the transform's x and centred on its y. Its height in
// world units is the rendered pixel height over pixelsPerUnit.
class TextRenderer : public Renderer {
    ENGINE_TYPE(TextRenderer, Renderer)
  public:
    std::string text;
    std::string fontPath;  // empty: the default font
    int fontSize = 32;
    Color color{};
    TextAlign alignment = TextAlign::Center;
    float pixelsPerUnit = 100.f;
    void Render(const RenderView& view) override;

  private:
    // Shown at less than this many screen pixels a texel, a text is made at the size it shows.
    static constexpr float kShrinkBelow = 0.95f;
    std::shared_ptr<Font> font_;
    std::string failedPath_;  // a font that would not open, so it is tried (and logged) once
    int failedSize_ = 0;
};

// A polyline through world-space points, `width` world units wide, with mitred joints.
class LineRenderer : public Renderer {
    ENGINE_TYPE(LineRenderer, Renderer)
  public:
    std::vector<Vec3> points;
    float width = 0.1f;
    Color color{};
    void Render(const RenderView& view) override;

  private:
    std::vector<Vec2> screen_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine

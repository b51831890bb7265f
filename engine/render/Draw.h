#pragma once
// Immediate drawing in screen pixels of the design resolution (origin top-left, y down),
// for the scene renderers and the UI. Calls do nothing while no display is open.
#include <span>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex {
    Vec2 position;  // screen pixels
    Color color{};  // multiplies the texture
    Vec2 uv;        // normalized texture coordinates
};

// `src` in texture pixels (a zero size means the whole texture). `rotation` in degrees,
// counter-clockwise as seen, about the point `pivot` (normalized in `dst`, top-left origin).
void DrawTexture(Texture& texture, Rect src, Rect dst, Color color = {}, float rotation = 0,
                 Vec2 pivot = {0.5f, 0.5f});
// The sprite's rect into `dst`.
void DrawSprite(const Sprite& sprite, Rect dst, Color color = {}, float rotation = 0,
                Vec2 pivot = {0.5f, 0.5f});
// 9-slice: corners keep their size (times `borderScale`), edges and centre stretch. Borders
// that do not fit in `dst` shrink in proportion.
void DrawSliced(Texture& texture, Rect src, SpriteBorder border, Rect dst, Color color = {},
                float borderScale = 1.f);
void DrawSliced(const Sprite& sprite, Rect dst, Color color = {}, float borderScale = 1.f);
void DrawFilledRect(Rect dst, Color color);
// Text laid out in `box`; `wrap` breaks lines at the box width.
void DrawText(Font& font, std::string_view text, Rect box, Color color, TextAlign align = TextAlign::Left,
              TextVAlign valign = TextVAlign::Top, bool wrap = false);
// Triangles: every three vertices, or every three indices when given. Untextured with null.
void DrawGeometry(Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices = {});

// Drawing from BeginGroupLayer to EndGroupLayer is recorded instead of queued and shown as one
// picture, which is composed again only where the drawing changed. The picture is copied scaled
// by `scale` about `pivot` (screen pixels) at `alpha`, inside the clips set before Begin. Begin
// is false when nothing may be recorded (no display, or a group already is). End is false, with
// nothing drawn, when the drawing holds what a picture cannot show (triangles, turned copies):
// the caller then draws it as usual.
bool BeginGroupLayer();
bool EndGroupLayer(const void* owner, Vec2 pivot, Vec2 scale, float alpha);

// Clipping for masks and scroll views; nested rects intersect.
void PushClipRect(Rect rect);
void PopClipRect();

}  // namespace engine

#include "engine/render/Draw.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Backend.h"

namespace engine {

using render_detail::ActiveRenderer;
using render_detail::GetBackend;
using render_detail::TextureAccess;

namespace {

SDL_Rect SrcRect(const Texture& t, Rect src) {
    if (src.width <= 0 || src.height <= 0) return {0, 0, t.width(), t.height()};
    return {int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
            int(std::lround(src.height))};
}

SDL_Texture* Prepare(Texture& t, const Color& color) {
    SDL_Texture* tex = TextureAccess::Native(t);
    if (!tex) return nullptr;
    SDL_Color c = render_detail::ToSdl(color);
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    return tex;
}

void ApplyClip() {
    auto& b = GetBackend();
    if (b.clips.empty()) {
        SDL_RenderSetClipRect(b.renderer, nullptr);
        return;
    }
    const Rect& r = b.clips.back();
    int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
    int x1 = int(std::ceil(r.x + r.width)), y1 = int(std::ceil(r.y + r.height));
    // An empty clip would read as "no clip" to SDL; a 0x0 rect outside the target hides all.
    SDL_Rect sr = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-1, -1, 0, 0};
    SDL_RenderSetClipRect(b.renderer, &sr);
}

}  // namespace

namespace render_detail {

SDL_Color ToSdl(const Color& c) {
    auto u8 = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
}

}  // namespace render_detail

void DrawTexture(Texture& texture, Rect src, Rect dst, Color color, float rotation, Vec2 pivot) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r) return;
    SDL_Texture* tex = Prepare(texture, color);
    if (!tex) return;
    SDL_Rect s = SrcRect(texture, src);
    SDL_FRect d{dst.x, dst.y, dst.width, dst.height};
    if (rotation == 0) {
        SDL_RenderCopyF(r, tex, &s, &d);
        return;
    }
    SDL_FPoint centre{pivot.x * dst.width, pivot.y * dst.height};
    // SDL turns clockwise on screen.
    SDL_RenderCopyExF(r, tex, &s, &d, -double(rotation), &centre, SDL_FLIP_NONE);
}

void DrawSprite(const Sprite& sprite, Rect dst, Color color, float rotation, Vec2 pivot) {
    if (sprite.texture()) DrawTexture(*sprite.texture(), sprite.rect(), dst, color, rotation, pivot);
}

void DrawSliced(Texture& texture, Rect src, SpriteBorder border, Rect dst, Color color, float borderScale) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r) return;
    SDL_Texture* tex = Prepare(texture, color);
    if (!tex) return;
    SDL_Rect s = SrcRect(texture, src);
    float l = border.left * borderScale, rt = border.right * borderScale;
    float t = border.top * borderScale, bt = border.bottom * borderScale;
    // Corners that do not fit shrink together, so the shape stays symmetric.
    if (l + rt > dst.width && l + rt > 0) {
        float k = dst.width / (l + rt);
        l *= k;
        rt *= k;
    }
    if (t + bt > dst.height && t + bt > 0) {
        float k = dst.height / (t + bt);
        t *= k;
        bt *= k;
    }
    const float sx[4] = {float(s.x), s.x + border.left, s.x + s.w - border.right, float(s.x + s.w)};
    const float sy[4] = {float(s.y), s.y + border.top, s.y + s.h - border.bottom, float(s.y + s.h)};
    const float dx[4] = {dst.x, dst.x + l, dst.x + dst.width - rt, dst.x + dst.width};
    const float dy[4] = {dst.y, dst.y + t, dst.y + dst.height - bt, dst.y + dst.height};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            SDL_Rect ps{int(sx[i]), int(sy[j]), int(sx[i + 1] - sx[i]), int(sy[j + 1] - sy[j])};
            SDL_FRect pd{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (ps.w <= 0 || ps.h <= 0 || pd.w <= 0 || pd.h <= 0) continue;
            SDL_RenderCopyF(r, tex, &ps, &pd);
        }
    }
}

void DrawSliced(const Sprite& sprite, Rect dst, Color color, float borderScale) {
    if (sprite.texture())
        DrawSliced(*sprite.texture(), sprite.rect(), sprite.border(), dst, color, borderScale);
}

void DrawFilledRect(Rect dst, Color color) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r) return;
    SDL_Color c = render_detail::ToSdl(color);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_FRect d{dst.x, dst.y, dst.width, dst.height};
    SDL_RenderFillRectF(r, &d);
}

void DrawText(Font& font, std::string_view text, Rect box, Color color, TextAlign align, TextVAlign valign,
              bool wrap) {
    if (!ActiveRenderer()) return;
    TextImage img = GetTextImage(font, text, align, wrap ? std::max(1, int(box.width)) : 0);
    if (!img) return;
    float x = box.x, y = box.y;
    if (align == TextAlign::Center) x += (box.width - img.width) * 0.5f;
    if (align == TextAlign::Right) x += box.width - img.width;
    if (valign == TextVAlign::Middle) y += (box.height - img.height) * 0.5f;
    if (valign == TextVAlign::Bottom) y += box.height - img.height;
    // Whole pixels keep glyphs sharp.
    DrawTexture(*img.texture, {}, {std::round(x), std::round(y), float(img.width), float(img.height)}, color);
}

void DrawGeometry(Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r || vertices.empty()) return;
    SDL_Texture* tex = nullptr;
    if (texture && !(tex = TextureAccess::Native(*texture))) return;
    auto& scratch = GetBackend().scratch;
    scratch.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        scratch[i] =
            SDL_Vertex{{v.position.x, v.position.y}, render_detail::ToSdl(v.color), {v.uv.x, v.uv.y}};
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, tex, scratch.data(), int(scratch.size()),
                       indices.empty() ? nullptr : indices.data(), int(indices.size()));
}

void PushClipRect(Rect rect) {
    auto& b = GetBackend();
    if (!b.renderer) return;
    if (!b.clips.empty()) {
        const Rect& o = b.clips.back();
        float x0 = std::max(rect.x, o.x), y0 = std::max(rect.y, o.y);
        float x1 = std::min(rect.x + rect.width, o.x + o.width),
              y1 = std::min(rect.y + rect.height, o.y + o.height);
        rect = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    b.clips.push_back(rect);
    ApplyClip();
}

void PopClipRect() {
    auto& b = GetBackend();
    if (!b.renderer || b.clips.empty()) return;
    b.clips.pop_back();
    ApplyClip();
}

}  // namespace engine

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Corners in screen pixels: top-left, top-right, bottom-right, bottom-left as seen.
void DrawQuad(Texture& texture, const Rect& src, const Vec2 (&corners)[4], Color color, bool flipX,
              bool flipY) {
    float tw = float(texture.width()), th = float(texture.height());
    float u0 = src.x / tw, u1 = (src.x + src.width) / tw;
    float v0 = src.y / th, v1 = (src.y + src.height) / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const Vertex v[4] = {{corners[0], color, {u0, v0}},
                         {corners[1], color, {u1, v0}},
                         {corners[2], color, {u1, v1}},
                         {corners[3], color, {u0, v1}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    DrawGeometry(&texture, v, kIdx);
}

// Local corners of a w x h box whose pivot (normalized, y up) sits at the origin.
void LocalBox(float w, float h, Vec2 pivot, Vec2 (&out)[4]) {
    float l = -pivot.x * w, b = -pivot.y * h;
    out[0] = {l, b + h};
    out[1] = {l + w, b + h};
    out[2] = {l + w, b};
    out[3] = {l, b};
}

}  // namespace

void DrawSpriteWorld(const RenderView& view, const Sprite& sprite, Vec3 position, float rotation, Vec2 scale,
                     Color color, bool flipX, bool flipY) {
    if (!sprite.texture()) return;
    Vec2 size = sprite.size();
    Vec2 local[4];
    LocalBox(size.x * scale.x, size.y * scale.y, sprite.pivot(), local);
    Vec2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = view.ToScreen(Vec3(Rotate(local[i], rotation)) + position);
    DrawQuad(*sprite.texture(), sprite.rect(), screen, color, flipX, flipY);
}

void SpriteRenderer::Render(const RenderView& view) {
    if (!sprite || !sprite->texture()) return;
    const Transform& t = transform();
    Vec2 local[4];
    Vec2 screen[4];
    if (drawMode == SpriteDrawMode::Simple) {
        Vec2 own = sprite->size();
        LocalBox(own.x, own.y, sprite->pivot(), local);
        for (int i = 0; i < 4; ++i) screen[i] = view.ToScreen(t.TransformPoint(local[i]));
        DrawQuad(*sprite->texture(), sprite->rect(), screen, color, flipX, flipY);
        return;
    }
    const float tile = sprite->size().y;
    if (size.x <= 0 || size.y <= 0 || tile <= 0) return;
    const Rect full = sprite->rect();
    const float left = -sprite->pivot().x * size.x, bottom = -sprite->pivot().y * size.y;
    for (float y = 0; y < size.y; y += tile) {
        const float h = std::min(tile, size.y - y);
        // The cut copy keeps its lower part; texture rows run top-down.
        const float f = h / tile;
        const Rect src{full.x, full.y + full.height * (1 - f), full.width, full.height * f};
        local[0] = {left, bottom + y + h};
        local[1] = {left + size.x, bottom + y + h};
        local[2] = {left + size.x, bottom + y};
        local[3] = {left, bottom + y};
        for (int i = 0; i < 4; ++i) screen[i] = view.ToScreen(t.TransformPoint(local[i]));
        DrawQuad(*sprite->texture(), src, screen, color, flipX, flipY);
    }
}

void TextRenderer::Render(const RenderView& view) {
    if (text.empty()) return;
    const std::string& path = fontPath.empty() ? Font::DefaultPath() : fontPath;
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
    const Transform& t = transform();
    // Screen pixels one texel of the text at its font size covers. Shown smaller than that, the
    // text is made at the size it shows: sharper than its large image sampled down, and a
    // fraction of the work (a board's numbers change many times a second).
    const Vec2 origin = view.ToScreen(t.TransformPoint({}));
    const float texel = (view.ToScreen(t.TransformPoint({0, 1 / ppu, 0})) - origin).Length();
    const bool shrunk = texel > 0 && texel < kShrinkBelow;
    const int size = shrunk ? std::max(1, int(std::lround(float(fontSize) * texel))) : fontSize;
    if (!font_ || font_->size() != size || font_->path() != path) {
        if (size == failedSize_ && path == failedPath_) return;
        font_ = Font::Get(path, size);
        if (!font_) {
            failedPath_ = path;
            failedSize_ = size;
            return;
        }
    }
    TextImage img = GetTextImage(*font_, text, alignment);
    if (!img) return;
    // A text made at the size it shows covers one screen pixel per texel.
    const float perTexel = shrunk ? ppu * texel : ppu;
    float w = img.width / perTexel, h = img.height / perTexel;
    float px = alignment == TextAlign::Left ? 0.f : alignment == TextAlign::Center ? 0.5f : 1.f;
    Vec2 local[4];
    LocalBox(w, h, {px, 0.5f}, local);
    Vec2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = view.ToScreen(t.TransformPoint(local[i]));
    DrawQuad(*img.texture, {0, 0, float(img.width), float(img.height)}, screen, color, false, false);
}

void LineRenderer::Render(const RenderView& view) {
    screen_.clear();
    for (const Vec3& p : points) {
        Vec2 s = view.ToScreen(p);
        // Repeated points have no direction to build a joint from.
        if (screen_.empty() || (s - screen_.back()).Length() > 1e-3f) screen_.push_back(s);
    }
    if (screen_.size() < 2) return;
    // Thinner than a pixel would vanish in places.
    float half = std::max(width * view.pixelsPerUnit, 1.f) * 0.5f;
    auto normal = [](Vec2 a, Vec2 b) {
        Vec2 d = (b - a).Normalized();
        return Vec2{-d.y, d.x};
    };
    vertices_.clear();
    indices_.clear();
    size_t n = screen_.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 offset;
        if (i == 0) {
            offset = normal(screen_[0], screen_[1]) * half;
        } else if (i == n - 1) {
            offset = normal(screen_[n - 2], screen_[n - 1]) * half;
        } else {
            Vec2 n0 = normal(screen_[i - 1], screen_[i]), n1 = normal(screen_[i], screen_[i + 1]);
            Vec2 m = (n0 + n1).Normalized();
            if (m.Length() == 0) {
                offset = n0 * half;  // the line turns straight back
            } else {
                // A sharp turn would make a very long mitre; cap it at four half-widths.
                offset = m * (half / std::max(m.Dot(n0), 0.25f));
            }
        }
        vertices_.push_back({screen_[i] + offset, color, {}});
        vertices_.push_back({screen_[i] - offset, color, {}});
    }
    for (int i = 0; i + 1 < int(n); ++i) {
        int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        indices_.insert(indices_.end(), {a, b, d, a, d, c});
    }
    DrawGeometry(nullptr, vertices_, indices_);
}

}  // namespace engine

#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

namespace render_detail {
struct TextureAccess;
}

enum class FilterMode { Point, Bilinear };

// An RGBA image. The pixels stay in memory; the renderer's copy is made on first draw and again
// after the display is reopened.
class Texture : public Object {
    ENGINE_TYPE(Texture, Object)
  public:
    // Null (and an error logged) when the file cannot be read.
    static std::shared_ptr<Texture> FromFile(const std::string& path);
    // `rgba` holds width*height*4 bytes, rows from the top; null when the sizes do not match.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    FilterMode filterMode() const { return filter_; }
    void setFilterMode(FilterMode m);

  private:
    friend struct render_detail::TextureAccess;
    Texture() = default;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    FilterMode filter_ = FilterMode::Bilinear;
    void* native_ = nullptr;  // the renderer's texture, valid while nativeGeneration_ is current
    int nativeGeneration_ = 0;
    uint64_t queuedBefore_ = 0;  // queued drawing names it while the queue has run fewer times
    uint64_t serial_ = 0;  // never reused, so a frame can tell a texture from a later one at its address
    struct Region {
        bool opaque = false;   // every pixel fully opaque
        bool uniform = false;  // every pixel the same
        std::array<uint8_t, 4> rgba{};
    };
    // Regions already looked at, with what was found, by x, y, w and h in 16 bits each.
    std::unordered_map<uint64_t, Region> regions_;
};

// Border widths in texture pixels for 9-slicing.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const SpriteBorder&) const = default;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

// A rectangle of a texture with a pivot and a world size.
class Sprite : public Object {
    ENGINE_TYPE(Sprite, Object)
  public:
    // `rect` in texture pixels from the top-left; `pivot` normalized in the rect, (0,0) at the
    // bottom-left as world y points up. A zero-sized rect means the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {},
                                          Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.f,
                                          SpriteBorder border = {});

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    const SpriteBorder& border() const { return border_; }
    // Size in world units.
    Vec2 size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }

  private:
    Sprite() = default;
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vec2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.f;
    SpriteBorder border_;
};

// Reads a PNG (or any format the image library knows) as RGBA rows from the top.
bool LoadPngPixels(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace engine

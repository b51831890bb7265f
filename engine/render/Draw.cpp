#include "engine/render/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unordered_map>
#include <vector>

#include "engine/render/Backend.h"

namespace engine {

using render_detail::ActiveRenderer;
using render_detail::GetBackend;
using render_detail::TextureAccess;

namespace {

// std::lround without the library call: dropping the fraction is exact below 2^23, where a
// float has one; above it every float is whole.
inline long Nearest(float v) {
    if (!(std::fabs(v) < 8388608.f)) return std::lround(v);
    const int t = int(v);
    return t + (std::fabs(v - float(t)) >= 0.5f ? (v < 0 ? -1 : 1) : 0);
}
// std::round, the sign of a zero kept.
inline float Rounded(float v) {
    if (!(std::fabs(v) < 8388608.f)) return v;
    return std::copysign(float(Nearest(v)), v);
}

SDL_Rect SrcRect(const Texture& t, Rect src) {
    if (src.width <= 0 || src.height <= 0) return {0, 0, t.width(), t.height()};
    return {int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
            int(std::lround(src.height))};
}

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IRect&) const = default;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(const IRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    IRect Union(const IRect& o) const {
        int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        return {x0, y0, std::max(x + w, o.x + o.w) - x0, std::max(y + h, o.y + o.h) - y0};
    }
    IRect Intersect(const IRect& o) const {
        int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    SDL_Rect Sdl() const { return {x, y, w, h}; }
};

// Whole pixels touched by a float box.
IRect Outer(float x0, float y0, float x1, float y1) {
    int ix = int(std::floor(x0)), iy = int(std::floor(y0));
    return {ix, iy, int(std::ceil(x1)) - ix, int(std::ceil(y1)) - iy};
}

enum class Kind : uint8_t { Fill, Copy, Geometry };

// One queued drawing call. Compared whole between frames, so it holds values only.
struct Command {
    Kind kind = Kind::Fill;
    uint64_t serial = 0;  // the texture's; 0 untextured
    // Its pixels; the renderer's copy of them is made only when the renderer draws it.
    Texture* texture = nullptr;
    IRect src;
    float dx = 0, dy = 0, dw = 0, dh = 0;  // destination, screen pixels
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool opaque = false;  // writes its whole destination without blending
    double angle = 0;
    float cx = 0, cy = 0;
    int flip = SDL_FLIP_NONE;
    bool nearest = false;  // samples as the triangle drawing it stands for: the nearest texel
    bool clipped = false;
    IRect clip;
    IRect bounds;  // the pixels it may touch, clip applied
    uint32_t v0 = 0, vn = 0, i0 = 0, in = 0;
    bool operator==(const Command&) const = default;
};

struct Queue {
    std::vector<Command> commands;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    void Clear() {
        commands.clear();
        vertices.clear();
        indices.clear();
    }
};

bool SameVertices(const std::vector<SDL_Vertex>& a, const std::vector<SDL_Vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// A copy drawn at another size, scaled once into a texture of its own and reused while drawn.
struct ScaledKey {
    uint64_t serial;
    IRect src;
    int w, h;
    uint8_t r, g, b;
    bool nearest;
    bool operator==(const ScaledKey&) const = default;
};
struct Scaled {
    ScaledKey key;
    SDL_Texture* tex = nullptr;
    int64_t lastUsed = 0;
};

// Copies of one texture at its own size, with their colours, made once into one image: a text
// with its outline or shadow, a tinted sprite. The software renderer blends an unmodulated
// image several times faster than a tinted one.
struct Layer {
    std::vector<int> key;  // the texture's serial, then per piece: src, offset, colour
    std::shared_ptr<Texture> image;
    int64_t lastUsed = 0;
};

// A nearest-sampled, tinted copy at its destination size, kept while it is drawn frame after
// frame (a board's blocks and balls): blending it costs a load per pixel instead of a texel
// lookup and four tint lookups. It holds the very values the direct sampling would write.
struct SampledKey {
    uint64_t serial;
    IRect src;
    int w, h;
    uint32_t tint;
    int flip;
    bool operator==(const SampledKey&) const = default;
};
struct SampledKeyHash {
    size_t operator()(const SampledKey& k) const {
        uint64_t h = k.serial * 0x9E3779B97F4A7C15ull;
        for (int v : {k.src.x, k.src.y, k.src.w, k.src.h, k.w, k.h, int(k.tint), k.flip})
            h = (h ^ uint32_t(v)) * 0x100000001B3ull;
        return size_t(h);
    }
};
// A kept row's texels by what blending them does: [lo, hi) holds every one that is not clear,
// [opaqueLo, opaqueHi) the longest run of opaque ones, which are copied.
struct RowShape {
    int lo = 0, opaqueLo = 0, opaqueHi = 0, hi = 0;
};
// Pixels that are written whole before they are read, so they are not cleared when made.
class PixelBuffer {
  public:
    void Make(size_t n) {
        data_ = std::make_unique_for_overwrite<uint32_t[]>(n);
        size_ = n;
    }
    uint32_t* data() { return data_.get(); }
    const uint32_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    std::unique_ptr<uint32_t[]> data_;
    size_t size_ = 0;
};
struct Sampled {
    PixelBuffer pixels;  // w * h, the target's byte order; empty until kept
    std::vector<RowShape> rows;    // h, once kept
    int64_t lastUsed = 0;
    int64_t lastSeen = -1;  // the drawn frame that last asked for it
};

// A stretch of a sampled row: `n` texels from byte `src` of the texture row onward, or one
// texel repeated `n` times.
struct Span {
    int at, src, n;
    bool repeat;
};

// A group that fades or scales as one (a panel opening or closing): its drawing at its own size,
// composed onto a picture of its own that is copied at the group's alpha and scale; where the
// drawing changes from one frame to the next, the picture is composed again.
struct GroupLayer {
    const void* owner = nullptr;
    std::vector<Command> drawing;  // copies and fills only: no meshes
    IRect area;
    std::shared_ptr<Texture> image;
    int64_t lastUsed = 0;
};

struct DrawState {
    std::vector<Layer> layers;
    std::vector<GroupLayer> groupLayers;
    Queue outside;                   // the frame's queue while a group's drawing is recorded in its place
    std::vector<Rect> outsideClips;  // and its clips
    bool recording = false;
    std::vector<float> layerPixels;  // a layer being composed
    Queue queue;
    Queue last;  // the drawing the target holds
    bool lastValid = false;
    bool flushedEarly = false;  // part of this frame ran before its end
    std::vector<Scaled> scaled;
    // Scalings asked for in the last frame and in this one: a size seen once (an element
    // growing or shrinking) is scaled in place rather than kept.
    std::vector<ScaledKey> wanted, wantedNow;
    // Scalings of sizes seen once, freed when the frame has run: they go through a texture
    // too, so a frame shows the same pixels whether or not the one before it was drawn.
    std::vector<SDL_Texture*> transient;
    std::vector<IRect> covers;
    std::vector<std::pair<size_t, IRect>> parts;
    std::vector<IRect> left, next;  // scratch of VisibleParts
    std::vector<bool> skip;
    // The target as it was after the first `commands` commands of the last frame drawn.
    struct {
        std::vector<uint8_t> pixels;
        size_t commands = 0;
        bool valid = false;
    } prefix;
    std::vector<int> columns;
    std::vector<Span> spans;
    std::vector<uint32_t> sampledRow;
    // Sampled copies, kept from the second drawn frame in a row that asks for one: one seen
    // once (a piece fading or growing) is drawn directly rather than kept. Entries without
    // pixels only remember the frame that asked.
    std::unordered_map<SampledKey, Sampled, SampledKeyHash> sampled;
    // Copies first asked for in the last drawn frame and in this one: only these can be left
    // unkept, so only these are looked at after each frame.
    std::vector<SampledKey> askedBefore, askedNow;
    int64_t drawnFrames = 0;
    size_t sampledBytes = 0;
};

DrawState& D() {
    static DrawState* d = new DrawState();
    return *d;
}

constexpr int64_t kScaledKeepFrames = 120;
// Largest copy kept sampled (a screenful), and all of them together.
constexpr int kSampledMaxPixels = 1280 * 1280;
constexpr size_t kSampledMaxBytes = size_t(24) << 20;
constexpr int64_t kSampledSweepFrames = 32;

Command Base(Kind kind) {
    auto& b = GetBackend();
    Command c;
    c.kind = kind;
    if (!b.clips.empty()) {
        const Rect& r = b.clips.back();
        IRect ir = Outer(r.x, r.y, r.x + r.width, r.y + r.height);
        // An empty clip hides everything.
        c.clipped = true;
        c.clip = ir.Empty() ? IRect{} : ir;
    }
    return c;
}

void SetColor(Command& c, SDL_Color col) {
    c.r = col.r;
    c.g = col.g;
    c.b = col.b;
    c.a = col.a;
}

// Files the command unless nothing of it can show.
void Push(Command c) {
    const int w = GetBackend().width, h = GetBackend().height;
    // A group's picture reaches past the screen: scaled down, more of it shows.
    IRect target = D().recording ? IRect{-w, -h, 3 * w, 3 * h} : IRect{0, 0, w, h};
    if (c.clipped) target = target.Intersect(c.clip);
    c.bounds = c.bounds.Intersect(target);
    if (c.bounds.Empty() || c.a == 0) return;
    if (c.texture) TextureAccess::MarkQueued(*c.texture);
    D().queue.commands.push_back(c);
}

void PushCopy(Texture& texture, const SDL_Rect& s, const SDL_FRect& d, SDL_Color col, double angle = 0,
              SDL_FPoint centre = {}, int flip = SDL_FLIP_NONE, bool nearest = false) {
    if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) return;
    Command c = Base(Kind::Copy);
    c.serial = TextureAccess::Serial(texture);
    c.texture = &texture;
    c.src = {s.x, s.y, s.w, s.h};
    c.dx = d.x;
    c.dy = d.y;
    c.dw = d.w;
    c.dh = d.h;
    SetColor(c, col);
    c.angle = angle;
    c.cx = centre.x;
    c.cy = centre.y;
    c.flip = flip;
    c.nearest = nearest;
    if (angle == 0) {
        c.bounds = Outer(d.x, d.y, d.x + d.w, d.y + d.h);
        const TextureAccess::Region& region = TextureAccess::Look(texture, s.x, s.y, s.w, s.h);
        c.opaque = col.a == 255 && region.opaque;
        if (region.uniform) {
            // One colour, stretched or not, is a fill.
            auto mul = [](int a, int b) { return uint8_t(a * b / 255); };
            c.kind = Kind::Fill;
            c.serial = 0;
            c.texture = nullptr;
            c.src = {};
            c.r = mul(region.rgba[0], col.r);
            c.g = mul(region.rgba[1], col.g);
            c.b = mul(region.rgba[2], col.b);
            c.a = mul(region.rgba[3], col.a);
            c.opaque = c.a == 255;
        }
    } else {
        // Any turn stays inside the circle about the pivot through the farthest corner.
        float rx = std::max(centre.x, d.w - centre.x), ry = std::max(centre.y, d.h - centre.y);
        float rad = std::sqrt(rx * rx + ry * ry);
        float px = d.x + centre.x, py = d.y + centre.y;
        c.bounds = Outer(px - rad, py - rad, px + rad, py + rad);
    }
    Push(c);
}

// Two triangles making an upright rectangle whose texture coordinates follow its axes, as
// sprites, images and text are drawn: a plain copy, which the software renderer does far faster.
bool AsRect(const SDL_Vertex* v, const int* idx, SDL_FRect& dst, float (&u)[2], float (&w)[2]) {
    int corner[4];
    int n = 0;
    for (int k = 0; k < 6; ++k) {
        int i = idx[k];
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || corner[j] == i;
        if (!seen) {
            if (n == 4) return false;
            corner[n++] = i;
        }
    }
    if (n != 4) return false;
    float x0 = v[corner[0]].position.x, x1 = x0, y0 = v[corner[0]].position.y, y1 = y0;
    for (int c : corner) {
        x0 = std::min(x0, v[c].position.x);
        x1 = std::max(x1, v[c].position.x);
        y0 = std::min(y0, v[c].position.y);
        y1 = std::max(y1, v[c].position.y);
    }
    if (x1 <= x0 || y1 <= y0) return false;
    bool have[4] = {};
    for (int c : corner) {
        const SDL_Vertex& p = v[c];
        bool left = p.position.x == x0, top = p.position.y == y0;
        if (!left && p.position.x != x1) return false;
        if (!top && p.position.y != y1) return false;
        int slot = (left ? 0 : 1) + (top ? 0 : 2);
        if (have[slot]) return false;
        have[slot] = true;
        if (std::memcmp(&p.color, &v[corner[0]].color, sizeof p.color) != 0) return false;
    }
    // Texture coordinates must be one per column and one per row.
    float us[2] = {-1, -1}, vs[2] = {-1, -1};
    for (int c : corner) {
        const SDL_Vertex& p = v[c];
        int col = p.position.x == x0 ? 0 : 1, row = p.position.y == y0 ? 0 : 1;
        if (us[col] < 0)
            us[col] = p.tex_coord.x;
        else if (us[col] != p.tex_coord.x)
            return false;
        if (vs[row] < 0)
            vs[row] = p.tex_coord.y;
        else if (vs[row] != p.tex_coord.y)
            return false;
    }
    // The two triangles must share a diagonal, or they do not fill the rectangle.
    int shared = 0, sharedIdx[2] = {};
    for (int a = 0; a < 3; ++a)
        for (int b = 3; b < 6; ++b)
            if (idx[a] == idx[b] && shared < 2) sharedIdx[shared++] = idx[a];
    if (shared != 2) return false;
    const SDL_Vertex &p = v[sharedIdx[0]], &q = v[sharedIdx[1]];
    if (p.position.x == q.position.x || p.position.y == q.position.y) return false;
    dst = {x0, y0, x1 - x0, y1 - y0};
    u[0] = us[0];
    u[1] = us[1];
    w[0] = vs[0];
    w[1] = vs[1];
    return true;
}

struct Piece {
    SDL_FRect dst;
    SDL_Rect src;
    int flip;
};

// lround of a value from 0 to 255: its fraction is exact, so this is the same rounding.
inline uint8_t RoundByte(float v) {
    if (!(v >= 0.f)) return 0;  // not a number
    const int i = int(v);
    return uint8_t(i + (v - float(i) >= 0.5f));
}

// The image of the pieces (same-size copies of `texture`) drawn in order onto nothing, alpha
// composited, so one blend of it gives what blending each piece in turn would.
std::shared_ptr<Texture> MakeLayer(Texture& texture, const Piece* pieces, const SDL_Color* colors, int n,
                                   IRect box, std::vector<float>& acc) {
    acc.assign(size_t(box.w) * box.h * 4, 0.f);
    const std::vector<uint8_t>& px = texture.pixels();
    const int tw = texture.width();
    // Each byte times the piece's colour, as the per-texel expressions give it.
    float alphaOf[256], colourOf[3][256];
    for (int q = 0; q < n; ++q) {
        const Piece& p = pieces[q];
        const SDL_Color c = colors[q];
        if (q == 0 || std::memcmp(&c, &colors[q - 1], sizeof c) != 0)
            for (int v = 0; v < 256; ++v) {
                alphaOf[v] = v * c.a / (255.f * 255.f);
                colourOf[0][v] = v * c.r / 255.f;
                colourOf[1][v] = v * c.g / 255.f;
                colourOf[2][v] = v * c.b / 255.f;
            }
        const int ox = int(p.dst.x) - box.x, oy = int(p.dst.y) - box.y;
        for (int y = 0; y < p.src.h; ++y) {
            const uint8_t* s = px.data() + (size_t(p.src.y + y) * tw + p.src.x) * 4;
            float* d = acc.data() + (size_t(oy + y) * box.w + ox) * 4;
            for (int x = 0; x < p.src.w; ++x, s += 4, d += 4) {
                float sa = alphaOf[s[3]];
                if (sa <= 0) continue;
                float da = d[3], oa = sa + da * (1 - sa);
                for (int k = 0; k < 3; ++k) d[k] = (colourOf[k][s[k]] * sa + d[k] * da * (1 - sa)) / oa;
                d[3] = oa;
            }
        }
    }
    std::vector<uint8_t> out(acc.size());
    for (size_t i = 0; i < acc.size(); i += 4) {
        for (int k = 0; k < 3; ++k) out[i + k] = RoundByte(std::clamp(acc[i + k], 0.f, 255.f));
        out[i + 3] = RoundByte(std::clamp(acc[i + 3] * 255.f, 0.f, 255.f));
    }
    auto image = Texture::FromPixels(box.w, box.h, std::move(out));
    if (image) image->setFilterMode(FilterMode::Point);
    return image;
}

// Same-size, unflipped copies of one texture, several or tinted, go as one copy of their layer.
bool PushAsLayer(Texture& texture, const Piece* pieces, const SDL_Vertex* v, const int* idx, int n) {
    // One piece, tinted or not, is blended straight from its texture on the software target.
    if (n > 16 || (n == 1 && render_detail::GetBackend().surface)) return false;
    SDL_Color colors[16];
    bool plain = n == 1;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int q = 0; q < n; ++q) {
        const Piece& p = pieces[q];
        if (p.flip != SDL_FLIP_NONE || p.dst.w != float(p.src.w) || p.dst.h != float(p.src.h)) return false;
        colors[q] = v[idx[6 * q]].color;
        plain = plain && colors[q].r == 255 && colors[q].g == 255 && colors[q].b == 255 && colors[q].a == 255;
        x0 = std::min(x0, p.dst.x);
        y0 = std::min(y0, p.dst.y);
        x1 = std::max(x1, p.dst.x + p.dst.w);
        y1 = std::max(y1, p.dst.y + p.dst.h);
    }
    if (plain) return false;
    IRect box{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    if (box.Empty() || box.w * box.h > 1024 * 1024) return false;
    std::vector<int> key{int(TextureAccess::Serial(texture) & 0x7fffffff),
                         int(TextureAccess::Serial(texture) >> 31)};
    for (int q = 0; q < n; ++q) {
        const Piece& p = pieces[q];
        const SDL_Color c = colors[q];
        key.insert(key.end(), {p.src.x, p.src.y, p.src.w, p.src.h, int(p.dst.x) - box.x, int(p.dst.y) - box.y,
                               (c.r << 24 | c.g << 16 | c.b << 8 | c.a)});
    }
    auto& d = D();
    const int64_t now = GetBackend().renderedFrames;
    Layer* layer = nullptr;
    for (Layer& l : d.layers)
        if (l.key == key) {
            layer = &l;
            break;
        }
    if (!layer) {
        auto image = MakeLayer(texture, pieces, colors, n, box, d.layerPixels);
        if (!image) return false;
        d.layers.push_back({std::move(key), std::move(image), now});
        layer = &d.layers.back();
    }
    layer->lastUsed = now;
    PushCopy(*layer->image, {0, 0, box.w, box.h}, {float(box.x), float(box.y), float(box.w), float(box.h)},
             {255, 255, 255, 255});
    return true;
}

// Queues the triangles as copies and fills where they are rectangles; false when any is not.
bool PushAsRects(Texture* texture, const std::vector<SDL_Vertex>& v, const int* idx, int count) {
    if (count % 6 != 0) return false;
    Piece pieces[64];
    int n = count / 6;
    if (n > 64) return false;
    for (int q = 0; q < n; ++q) {
        float u[2], w[2];
        Piece& p = pieces[q];
        if (!AsRect(v.data(), idx + 6 * q, p.dst, u, w)) return false;
        // Triangles fill the pixels whose centres they hold; a copy fills from whole pixels.
        float x0 = Rounded(p.dst.x), y0 = Rounded(p.dst.y);
        float x1 = Rounded(p.dst.x + p.dst.w), y1 = Rounded(p.dst.y + p.dst.h);
        if (x1 <= x0 || y1 <= y0) return false;
        p.dst = {x0, y0, x1 - x0, y1 - y0};
        p.flip = SDL_FLIP_NONE;
        if (texture) {
            float tw = float(texture->width()), th = float(texture->height());
            if (u[0] > u[1]) {
                std::swap(u[0], u[1]);
                p.flip |= SDL_FLIP_HORIZONTAL;
            }
            if (w[0] > w[1]) {
                std::swap(w[0], w[1]);
                p.flip |= SDL_FLIP_VERTICAL;
            }
            // Source edges off whole texels would be moved by a copy.
            float sx = u[0] * tw, sy = w[0] * th, sw = (u[1] - u[0]) * tw, sh = (w[1] - w[0]) * th;
            auto whole = [](float f) { return std::fabs(f - Rounded(f)) < 1e-3f; };
            if (!whole(sx) || !whole(sy) || !whole(sw) || !whole(sh)) return false;
            p.src = {int(Nearest(sx)), int(Nearest(sy)), int(Nearest(sw)), int(Nearest(sh))};
            // A slice stretched from no texels (borders that take a sprite's whole height or
            // width) shows the one texel row or column at its edge.
            if (p.src.w == 0) p.src = {std::min(p.src.x, texture->width() - 1), p.src.y, 1, p.src.h};
            if (p.src.h == 0) p.src = {p.src.x, std::min(p.src.y, texture->height() - 1), p.src.w, 1};
            if (p.src.w <= 0 || p.src.h <= 0) return false;
        }
    }
    if (texture && PushAsLayer(*texture, pieces, v.data(), idx, n)) return true;
    for (int q = 0; q < n; ++q) {
        const Piece& p = pieces[q];
        const SDL_Color col = v[idx[6 * q]].color;
        if (!texture) {
            Command c = Base(Kind::Fill);
            c.dx = p.dst.x;
            c.dy = p.dst.y;
            c.dw = p.dst.w;
            c.dh = p.dst.h;
            SetColor(c, col);
            c.bounds = Outer(p.dst.x, p.dst.y, p.dst.x + p.dst.w, p.dst.y + p.dst.h);
            c.opaque = col.a == 255;
            Push(c);
        } else {
            PushCopy(*texture, p.src, p.dst, col, 0, {}, p.flip, true);
        }
    }
    return true;
}

// The pixels an opaque copy or fill writes for sure: whole pixels inside its box, and inside
// what a renderer that drops the fractions of position and size writes.
IRect Inner(const Command& c) {
    auto edges = [](float at, float size, int& lo, int& hi) {
        lo = int(std::ceil(at));
        hi = std::min(int(std::floor(at + size)), int(at) + int(size));
    };
    int x0, x1, y0, y1;
    edges(c.dx, c.dw, x0, x1);
    edges(c.dy, c.dh, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void ApplyClip(SDL_Renderer* r, const Command& c, bool& clipped, IRect& clip) {
    if (c.clipped == clipped && (!clipped || c.clip == clip)) return;
    clipped = c.clipped;
    clip = c.clip;
    if (!clipped) {
        SDL_RenderSetClipRect(r, nullptr);
        return;
    }
    // An empty clip would read as "no clip" to SDL; a 0x0 rect outside the target hides all.
    SDL_Rect sr = clip.Empty() ? SDL_Rect{-1, -1, 0, 0} : clip.Sdl();
    SDL_RenderSetClipRect(r, &sr);
}

// The renderer's texture for the command's pixels, made now if it has none; null untextured.
SDL_Texture* NativeOf(const Command& c) { return c.texture ? TextureAccess::Native(*c.texture) : nullptr; }

SDL_Texture* ScaledCopy(SDL_Renderer* r, const Command& c, int w, int h) {
    auto& d = D();
    ScaledKey key{c.serial, c.src, w, h, c.r, c.g, c.b, c.nearest};
    for (Scaled& s : d.scaled)
        if (s.key == key) {
            s.lastUsed = GetBackend().renderedFrames;
            return s.tex;
        }
    SDL_Texture* source = NativeOf(c);
    if (!source) return nullptr;
    d.wantedNow.push_back(key);
    const bool keep = std::find(d.wanted.begin(), d.wanted.end(), key) != d.wanted.end();
    SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(r);
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(r, &oldClip);
    bool hadClip = SDL_RenderIsClipEnabled(r);
    SDL_SetRenderTarget(r, tex);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_Rect s = c.src.Sdl();
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(source, &mode);
    if (c.nearest) SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
    SDL_RenderCopy(r, source, &s, nullptr);
    SDL_SetTextureScaleMode(source, mode);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(r, target);
    SDL_RenderSetClipRect(r, hadClip ? &oldClip : nullptr);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    if (keep) {
        d.scaled.push_back({key, tex, GetBackend().renderedFrames});
    } else {
        d.transient.push_back(tex);
    }
    return tex;
}

// The four bytes of a pixel in 16-bit lanes, and back.
inline uint64_t Lanes(uint32_t p) {
    uint64_t x = p;
    x = (x | x << 16) & 0x0000ffff0000ffffull;
    return (x | x << 8) & 0x00ff00ff00ff00ffull;
}
inline uint32_t Packed(uint64_t x) {
    x = (x | x >> 8) & 0x0000ffff0000ffffull;
    return uint32_t(x | x >> 16);
}

// floor(x / 255) in each 16-bit lane: exact while a lane stays below 65,281, as every product
// of two bytes and every blend of them does.
inline uint64_t Div255(uint64_t x) {
    return (x + 0x0001000100010001ull + (x >> 8 & 0x00ff00ff00ff00ffull)) >> 8 & 0x00ff00ff00ff00ffull;
}
#if defined(__SSE2__)
// (x * 0x8081) >> 23 is floor(x / 255) for every 16-bit x.
inline __m128i Div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7); }
#endif

// floor((s * a + d * (255 - a)) / 255) in each byte at once; `s` carries 255 as its alpha, so
// the alpha comes out as a + d * (255 - a) / 255.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, unsigned a) {
    return Packed(Div255(Lanes(s) * a + Lanes(d) * (255 - a)));
}

// The software target's pixels, while drawing goes straight onto them in the byte order the
// blends here write; null otherwise (a window draws into a target texture).
SDL_Surface* DirectTarget(SDL_Renderer* r) {
    SDL_Surface* surface = GetBackend().surface;
    return surface && r && !SDL_GetRenderTarget(r) && surface->format->format == SDL_PIXELFORMAT_RGBA32 ? surface
                                                                                                      : nullptr;
}

// A translucent fill of one colour: the renderer's own blend, the premultiplied source plus
// the destination times 1 - alpha.
struct Fade {
    uint32_t source;  // premultiplied, the target's byte order
    unsigned inva;
    explicit Fade(const Command& c) : inva(255u - c.a) {
        const unsigned a = c.a;
        const uint8_t premul[4] = {uint8_t(c.r * a / 255), uint8_t(c.g * a / 255), uint8_t(c.b * a / 255),
                                   uint8_t(a)};
        std::memcpy(&source, premul, 4);
    }
    // `n` pixels of `from` faded into `to` (the same row, or a copy of it).
    void Row(const uint8_t* from, uint8_t* to, int n) const {
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(short(inva));
        const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int(source)), zero);
        // floor(d * (255 - a) / 255) in each 16-bit lane, plus the source.
        auto fade = [&](__m128i d) { return _mm_add_epi16(Div255(_mm_mullo_epi16(d, k)), src); };
        for (; x + 4 <= n; x += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * x));
            __m128i lo = fade(_mm_unpacklo_epi8(d, zero)), hi = fade(_mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_packus_epi16(lo, hi));
        }
#endif
        const uint64_t sourceLanes = Lanes(source);
        for (; x < n; ++x) {
            uint32_t q;
            std::memcpy(&q, from + 4 * x, 4);
            q = Packed(Div255(Lanes(q) * inva) + sourceLanes);
            std::memcpy(to + 4 * x, &q, 4);
        }
    }
};

// The pixels a fill surely writes on a surface of the given size: all a translucent one blends.
IRect FillArea(const Command& c, int w, int h) {
    IRect area = Inner(c).Intersect({0, 0, w, h});
    return c.clipped ? area.Intersect(c.clip) : area;
}

// A translucent fill straight onto the off-screen surface: the software renderer blends fills
// into this pixel layout a pixel at a time through its generic path, several times slower.
bool BlendFillOnto(SDL_Surface* surface, const Command& c) {
    const IRect area = FillArea(c, surface->w, surface->h);
    if (area.Empty()) return true;
    if (SDL_LockSurface(surface) != 0) return false;
    const Fade fade(c);
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint8_t* p = static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch + size_t(area.x) * 4;
        fade.Row(p, p, area.w);
    }
    SDL_UnlockSurface(surface);
    return true;
}

bool BlendFillSurface(SDL_Renderer* r, const Command& c) {
    SDL_Surface* surface = DirectTarget(r);
    if (!surface) return false;
    SDL_RenderFlush(r);
    return BlendFillOnto(surface, c);
}

// An opaque fill on whole pixels straight onto the off-screen surface, as the renderer writes
// it (alpha included) but through the caches: the renderer's fill streams past them, so a
// camera's clear left the next drawing to read the target back from memory.
bool OnWholePixels(const Command& c) {
    return std::floor(c.dx) == c.dx && std::floor(c.dy) == c.dy && std::floor(c.dw) == c.dw &&
           std::floor(c.dh) == c.dh;
}

bool FillOnto(SDL_Surface* surface, const Command& c) {
    if (!OnWholePixels(c)) return false;
    // On whole pixels the pixels it surely writes are all it writes.
    const IRect area = FillArea(c, surface->w, surface->h);
    if (area.Empty()) return true;
    if (SDL_LockSurface(surface) != 0) return false;
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    for (int y = area.y; y < area.y + area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch);
        std::fill(row + area.x, row + area.x + area.w, pixel);
    }
    SDL_UnlockSurface(surface);
    return true;
}

bool FillSurface(SDL_Renderer* r, const Command& c) {
    SDL_Surface* surface = DirectTarget(r);
    if (!surface || !OnWholePixels(c)) return false;
    SDL_RenderFlush(r);
    return FillOnto(surface, c);
}

// Texel offsets in a texture row of the columns `x0`..`x0 + w` of a nearest-sampled copy onto
// `dst`, sampling at each pixel's centre as triangles do.
void SampleColumns(const Command& c, const IRect& dst, int x0, int w, std::vector<int>& columns,
                   std::vector<Span>& spans) {
    const bool flipX = (c.flip & SDL_FLIP_HORIZONTAL) != 0;
    columns.resize(size_t(w));
    // Texel (2 * (x0 + x - dst.x) + 1) * src.w / (2 * dst.w), stepped along without a division.
    const int64_t den = 2 * int64_t(dst.w), step = 2 * int64_t(c.src.w);
    const int64_t num = int64_t(2 * (x0 - dst.x) + 1) * c.src.w;
    int64_t i = num / den, rem = num % den;
    const int64_t stepWhole = step / den, stepRem = step % den;
    for (int x = 0; x < w; ++x) {
        columns[size_t(x)] = 4 * (c.src.x + int(flipX ? c.src.w - 1 - i : i));
        i += stepWhole;
        rem += stepRem;
        if (rem >= den) {
            ++i;
            rem -= den;
        }
    }
    // Near its own size or stretched, a row is a few runs of neighbouring or repeated texels,
    // copied or filled whole; a row of scattered texels is gathered one by one.
    spans.clear();
    for (int x = 0; x < w;) {
        Span sp{x, columns[size_t(x)], 1, false};
        if (x + 1 < w && columns[size_t(x) + 1] == sp.src) {
            sp.repeat = true;
            while (x + sp.n < w && columns[size_t(x + sp.n)] == sp.src) ++sp.n;
        } else {
            while (x + sp.n < w && columns[size_t(x + sp.n)] == sp.src + 4 * sp.n) ++sp.n;
        }
        spans.push_back(sp);
        x += sp.n;
        if (int(spans.size()) * 4 > w) {
            spans.clear();
            break;
        }
    }
}

// The texture row a nearest-sampled copy onto `dst` shows on target row `y`.
int SourceRow(const Command& c, const IRect& dst, int y) {
    const bool flipY = (c.flip & SDL_FLIP_VERTICAL) != 0;
    const int64_t j = (int64_t(2 * (y - dst.y) + 1) * c.src.h) / (2 * dst.h);
    return c.src.y + int(flipY ? c.src.h - 1 - j : j);
}

// floor(v * m / 255) for each byte v of a pixel and m of the tint: lanes stay below 65,281,
// where (x + 1 + (x >> 8)) >> 8 is x / 255 exactly.
inline uint32_t TintPixel(uint32_t p, uint32_t tint) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const uint32_t x = (p >> k & 0xff) * (tint >> k & 0xff);
        out |= ((x + 1 + (x >> 8)) >> 8) << k;
    }
    return out;
}

// A row of texels times the tint (the target's byte order, alpha included), in place.
void TintRow(uint32_t* px, size_t n, uint32_t tint) {
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), zero);
    auto times = [&](__m128i v) { return Div255(_mm_mullo_epi16(v, m)); };
    for (; x + 4 <= n; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
        v = _mm_packus_epi16(times(_mm_unpacklo_epi8(v, zero)), times(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + x), v);
    }
#endif
    for (; x < n; ++x) px[x] = TintPixel(px[x], tint);
}

// The tinted texels of texture row `srcRow` at the given columns (as spans when there are any).
void SampleRow(const Command& c, const Texture& t, int srcRow, const std::vector<int>& columns,
               const std::vector<Span>& spans, uint32_t* out) {
    const uint8_t* row = t.pixels().data() + size_t(srcRow) * t.width() * 4;
    if (spans.empty()) {
        for (size_t x = 0; x < columns.size(); ++x) std::memcpy(out + x, row + columns[x], 4);
    } else {
        for (const Span& sp : spans) {
            if (sp.repeat) {
                uint32_t v;
                std::memcpy(&v, row + sp.src, 4);
                std::fill(out + sp.at, out + sp.at + sp.n, v);
            } else {
                std::memcpy(out + sp.at, row + sp.src, size_t(sp.n) * 4);
            }
        }
    }
    if (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) return;
    const uint8_t m[4] = {c.r, c.g, c.b, c.a};
    uint32_t tint;
    std::memcpy(&tint, m, 4);
    TintRow(out, columns.size(), tint);
}

// One row of tinted texels blended onto the target, four pixels at a time where the machine
// has SSE2; each pixel as BlendPixel gives it (a = 255 and a = 0 come out as copy and skip).
void BlendRow(const uint32_t* s, uint8_t* d, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i alphaByte = _mm_set1_epi32(int(0xff000000u));
    // Two pixels in 16-bit lanes: each one's alpha spread over its four lanes, and the source
    // taken with 255 for its alpha.
    auto blend = [&](__m128i src, __m128i opaqueSrc, __m128i dst) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xff), 0xff);
        __m128i inv = _mm_sub_epi16(full, a);
        return Div255(_mm_add_epi16(_mm_mullo_epi16(opaqueSrc, a), _mm_mullo_epi16(dst, inv)));
    };
    for (; x + 4 <= n; x += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        // Four opaque texels are copied and four clear ones skipped, without reading the target.
        const int alphas = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaByte), alphaByte));
        if (alphas == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), src);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, alphaByte), zero)) == 0xffff) continue;
        __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
        __m128i opaqueSrc = _mm_or_si128(src, alphaByte);
        __m128i lo = blend(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(opaqueSrc, zero),
                           _mm_unpacklo_epi8(dst, zero));
        __m128i hi = blend(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(opaqueSrc, zero),
                           _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        uint32_t q;
        std::memcpy(&q, d + 4 * x, 4);
        q = BlendPixel(s[x] | 0xff000000u, q, s[x] >> 24);
        std::memcpy(d + 4 * x, &q, 4);
    }
}

RowShape ShapeOf(const uint32_t* px, int n) {
    RowShape s;
    int lo = 0, hi = n;
    while (lo < n && px[lo] >> 24 == 0) ++lo;
    while (hi > lo && px[hi - 1] >> 24 == 0) --hi;
    s.lo = s.opaqueLo = s.opaqueHi = lo;
    s.hi = hi;
    for (int x = lo; x < hi;) {
        if (px[x] >> 24 != 255) {
            ++x;
            continue;
        }
        int end = x;
        while (end < hi && px[end] >> 24 == 255) ++end;
        if (end - x > s.opaqueHi - s.opaqueLo) {
            s.opaqueLo = x;
            s.opaqueHi = end;
        }
        x = end;
    }
    return s;
}

// A kept copy blended onto the surface's `area` (within `dst`, where the copy lies): clear texels
// are passed over and the opaque run of each row copied, as blending them gives the same pixels.
void BlendKept(SDL_Surface& surface, const IRect& area, const IRect& dst, const Sampled& kept) {
    const int x0 = area.x - dst.x, x1 = x0 + area.w;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const RowShape& s = kept.rows[size_t(y - dst.y)];
        const uint32_t* src = kept.pixels.data() + size_t(y - dst.y) * dst.w;
        uint8_t* row = static_cast<uint8_t*>(surface.pixels) + size_t(y) * surface.pitch;
        auto at = [&](int x) { return row + size_t(dst.x + x) * 4; };
        auto blend = [&](int from, int to) {
            from = std::max(from, x0);
            to = std::min(to, x1);
            if (from < to) BlendRow(src + from, at(from), to - from);
        };
        blend(s.lo, s.opaqueLo);
        if (const int from = std::max(s.opaqueLo, x0), to = std::min(s.opaqueHi, x1); from < to)
            std::memcpy(at(from), src + from, size_t(to - from) * 4);
        blend(s.opaqueHi, s.hi);
    }
}

// Tinted texels blended onto the surface's `area`: the renderer's own blend, the source over
// the destination times 1 - alpha; an opaque copy writes its texels as they are.
void BlendSampled(const Command& c, SDL_Surface& surface, const IRect& area, const uint32_t* src, int stride) {
    for (int y = 0; y < area.h; ++y) {
        const uint32_t* s = src + size_t(y) * stride;
        uint8_t* row = static_cast<uint8_t*>(surface.pixels) + size_t(area.y + y) * surface.pitch + size_t(area.x) * 4;
        if (c.opaque) {
            std::memcpy(row, s, size_t(area.w) * 4);
        } else {
            BlendRow(s, row, area.w);
        }
    }
}

// A tinted, translucent or scaled copy straight onto the off-screen surface, sampling the
// nearest texel at each pixel's centre as triangles do: the software renderer takes its slow
// per-pixel path for all of these.
bool SamplesTexels(const Command& c) {
    const Texture* t = c.texture;
    return t && c.angle == 0 && !c.src.Empty() && c.src.x >= 0 && c.src.y >= 0 &&
           c.src.x + c.src.w <= t->width() && c.src.y + c.src.h <= t->height();
}

// `keep`: a copy drawn frame after frame may be kept sampled.
bool CopyOnto(SDL_Surface* surface, const Command& c, bool keep) {
    const Texture* t = c.texture;
    if (!SamplesTexels(c)) return false;
    // Where the renderer itself would copy to: position and size without their fractions.
    const IRect dst{int(c.dx), int(c.dy), int(c.dw), int(c.dh)};
    if (dst.Empty()) return true;
    IRect area = dst.Intersect({0, 0, surface->w, surface->h});
    if (c.clipped) area = area.Intersect(c.clip);
    if (area.Empty()) return true;
    if (SDL_LockSurface(surface) != 0) return false;
    if (dst.w == c.src.w && dst.h == c.src.h && c.flip == SDL_FLIP_NONE && c.r == 255 && c.g == 255 &&
        c.b == 255 && c.a == 255) {
        // At its own size and untinted, the texture's rows are the copy's.
        const auto* texels = reinterpret_cast<const uint32_t*>(t->pixels().data());
        BlendSampled(c, *surface, area,
                     texels + size_t(c.src.y + area.y - dst.y) * t->width() + (c.src.x + area.x - dst.x), t->width());
        SDL_UnlockSurface(surface);
        return true;
    }
    auto& d = D();
    const uint32_t tint = uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
    const SampledKey key{c.serial, c.src, dst.w, dst.h, tint, c.flip};
    const Sampled* kept = nullptr;
    if (keep && int64_t(dst.w) * dst.h <= kSampledMaxPixels) {
        Sampled& e = d.sampled[key];
        if (e.lastSeen < 0) d.askedNow.push_back(key);
        if (!e.pixels.empty()) {
            e.lastUsed = GetBackend().renderedFrames;
            kept = &e;
        } else if (e.lastSeen == d.drawnFrames - 1) {
            e.pixels.Make(size_t(dst.w) * dst.h);
            SampleColumns(c, dst, dst.x, dst.w, d.columns, d.spans);
            uint32_t* out = e.pixels.data();
            for (int y = 0, last = -1; y < dst.h; ++y, out += dst.w) {
                // Rows showing the same texture row (a stretched piece) are the same pixels.
                const int srcRow = SourceRow(c, dst, dst.y + y);
                if (srcRow == last)
                    std::memcpy(out, out - dst.w, size_t(dst.w) * 4);
                else
                    SampleRow(c, *t, srcRow, d.columns, d.spans, out);
                last = srcRow;
            }
            e.rows.resize(size_t(dst.h));
            for (int y = 0; y < dst.h; ++y)
                e.rows[size_t(y)] = ShapeOf(e.pixels.data() + size_t(y) * dst.w, dst.w);
            e.lastUsed = GetBackend().renderedFrames;
            d.sampledBytes += e.pixels.size() * 4;
            kept = &e;
        }
        e.lastSeen = d.drawnFrames;
    }
    if (kept && c.opaque) {
        BlendSampled(c, *surface, area, kept->pixels.data() + size_t(area.y - dst.y) * dst.w + (area.x - dst.x),
                     dst.w);
    } else if (kept) {
        BlendKept(*surface, area, dst, *kept);
    } else {
        // Sampled a row at a time into a scratch row, then blended as a kept copy is.
        std::vector<uint32_t>& row = d.sampledRow;
        row.resize(size_t(area.w));
        SampleColumns(c, dst, area.x, area.w, d.columns, d.spans);
        for (int y = area.y, last = -1; y < area.y + area.h; ++y) {
            // The scratch row still holds the last row's pixels when it shows the same texture row.
            if (const int srcRow = SourceRow(c, dst, y); srcRow != last) {
                SampleRow(c, *t, srcRow, d.columns, d.spans, row.data());
                last = srcRow;
            }
            BlendSampled(c, *surface, {area.x, y, area.w, 1}, row.data(), area.w);
        }
    }
    SDL_UnlockSurface(surface);
    return true;
}

bool CopySurface(SDL_Renderer* r, const Command& c) {
    SDL_Surface* surface = DirectTarget(r);
    if (!surface || !SamplesTexels(c)) return false;
    SDL_RenderFlush(r);
    return CopyOnto(surface, c, true);
}

void Run(SDL_Renderer* r, const Queue& q, const Command& c, bool software) {
    switch (c.kind) {
        case Kind::Fill: {
            if (software && (c.opaque ? FillSurface(r, c) : BlendFillSurface(r, c))) break;
            SDL_SetRenderDrawBlendMode(r, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_FRect d{c.dx, c.dy, c.dw, c.dh};
            SDL_RenderFillRectF(r, &d);
            break;
        }
        case Kind::Copy: {
            SDL_Rect s = c.src.Sdl();
            // The renderer's own copy is fast only unscaled and untinted.
            const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255 &&
                               c.flip == SDL_FLIP_NONE && int(c.dw) == s.w && int(c.dh) == s.h;
            SDL_FRect d{c.dx, c.dy, c.dw, c.dh};
            // The software renderer copies onto whole pixels, dropping the fractions; a copy
            // it would scale is scaled once, onto the same pixels.
            const int w = int(d.w), h = int(d.h);
            // Scaled nearest copies are sampled straight onto the surface (and kept sampled while
            // drawn frame after frame): the renderer blends an alpha-modulated copy through its
            // slow path, and a piece growing as its panel opens would be scaled anew each frame.
            if (software && c.nearest && (w != s.w || h != s.h) && CopySurface(r, c)) break;
            if (software && c.angle == 0 && c.flip == SDL_FLIP_NONE && (w != s.w || h != s.h) && w > 0 &&
                h > 0) {
                if (SDL_Texture* scaled = ScaledCopy(r, c, w, h)) {
                    d = {float(int(d.x)), float(int(d.y)), float(w), float(h)};
                    SDL_SetTextureBlendMode(scaled, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetTextureAlphaMod(scaled, c.a);
                    SDL_RenderCopyF(r, scaled, nullptr, &d);
                    break;
                }
            }
            // At its own size a translucent or tinted copy is blended here too: the renderer's
            // blend of it costs several times as much a pixel, and shows the same texels
            // whatever the filter.
            if (software && (!plain || !c.opaque) && CopySurface(r, c)) break;
            SDL_Texture* tex = NativeOf(c);
            if (!tex) break;
            SDL_SetTextureBlendMode(tex, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(tex, c.a);
            if (c.angle == 0 && c.flip == SDL_FLIP_NONE) {
                SDL_ScaleMode mode = SDL_ScaleModeLinear;
                if (c.nearest && software) {
                    SDL_GetTextureScaleMode(tex, &mode);
                    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
                }
                SDL_RenderCopyF(r, tex, &s, &d);
                if (c.nearest && software) SDL_SetTextureScaleMode(tex, mode);
            } else {
                SDL_FPoint centre{c.cx, c.cy};
                SDL_RenderCopyExF(r, tex, &s, &d, c.angle, &centre, SDL_RendererFlip(c.flip));
            }
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            break;
        }
        case Kind::Geometry: {
            SDL_Texture* tex = NativeOf(c);
            if (c.texture && !tex) break;
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, tex, q.vertices.data() + c.v0, int(c.vn),
                               c.in ? q.indices.data() + c.i0 : nullptr, int(c.in));
            break;
        }
    }
}

constexpr size_t kMaxCovers = 8;
// A command cut around covers goes in at most about this many parts.
constexpr size_t kMaxParts = 16;

// Whether running the command clipped to parts of it gives the very pixels it gives whole, on
// the software target: fills and copies blended here (CopySurface's) do, the renderer's own
// scaled copies may round their edges otherwise.
bool CutsExactly(const Command& c) {
    if (c.kind == Kind::Fill)
        return !c.opaque || (std::floor(c.dx) == c.dx && std::floor(c.dy) == c.dy &&
                             std::floor(c.dw) == c.dw && std::floor(c.dh) == c.dh);
    const Texture* t = c.texture;
    if (c.kind != Kind::Copy || !t || c.angle != 0 || c.src.Empty() || c.src.x < 0 || c.src.y < 0 ||
        c.src.x + c.src.w > t->width() || c.src.y + c.src.h > t->height())
        return false;
    if (int(c.dw) != c.src.w || int(c.dh) != c.src.h) return c.nearest || c.flip != SDL_FLIP_NONE;
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255 && c.flip == SDL_FLIP_NONE;
    return !(plain && c.opaque);
}

// `r` less `hole`: the rows above and below the hole whole, the columns beside it in its rows.
void Subtract(const IRect& r, const IRect& hole, std::vector<IRect>& out) {
    const IRect h = r.Intersect(hole);
    if (h.Empty()) {
        out.push_back(r);
        return;
    }
    if (h.y > r.y) out.push_back({r.x, r.y, r.w, h.y - r.y});
    if (h.x > r.x) out.push_back({r.x, h.y, h.x - r.x, h.h});
    if (h.x + h.w < r.x + r.w) out.push_back({h.x + h.w, h.y, r.x + r.w - h.x - h.w, h.h});
    if (h.y + h.h < r.y + r.h) out.push_back({r.x, h.y + h.h, r.w, r.y + r.h - h.y - h.h});
}

// A command that later opaque drawing covers in part: the rectangles of it that stay in sight,
// filed in drawing order under the command's index. Nothing is filed when no cover meets it;
// false when nothing of it stays in sight.
bool VisibleParts(const Command& c, const std::vector<IRect>& covers, size_t index,
                  std::vector<std::pair<size_t, IRect>>& parts, std::vector<IRect>& left,
                  std::vector<IRect>& next) {
    left.assign(1, c.bounds);
    bool cut = false;
    for (const IRect& cover : covers) {
        if (left.size() > kMaxParts) break;
        next.clear();
        for (const IRect& r : left) {
            cut = cut || !r.Intersect(cover).Empty();
            Subtract(r, cover, next);
        }
        std::swap(left, next);
    }
    if (!cut) return true;
    // Filed backwards, as the queue is walked; reversed once it has been.
    for (auto it = left.rbegin(); it != left.rend(); ++it) parts.push_back({index, *it});
    return !left.empty();
}

// Runs the commands [begin, end) of the queue, leaving out what later opaque drawing among them
// covers.
void RunRange(const Queue& q, size_t begin, size_t end) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r) return;
    auto& covers = D().covers;
    covers.clear();
    std::vector<bool>& skip = D().skip;
    skip.assign(end - begin, false);
    auto& parts = D().parts;
    parts.clear();
    // Parts are clipped copies of a command, exact only on the software target's own paths.
    const bool direct = DirectTarget(r) != nullptr;
    for (size_t i = end; i-- > begin;) {
        const Command& c = q.commands[i];
        const size_t k = i - begin;
        for (const IRect& cover : covers)
            if (cover.Contains(c.bounds)) {
                skip[k] = true;
                break;
            }
        if (!skip[k] && direct && !covers.empty() && int64_t(c.bounds.w) * c.bounds.h >= 32 * 32 &&
            CutsExactly(c) && !VisibleParts(c, covers, i, parts, D().left, D().next))
            skip[k] = true;
        if (skip[k] || !c.opaque || c.angle != 0) continue;
        IRect inner = Inner(c);
        if (c.clipped) inner = inner.Intersect(c.clip);
        if (inner.Empty() || inner.w * inner.h < 32 * 32) continue;
        // The largest few covers hide the most.
        if (covers.size() < kMaxCovers) {
            covers.push_back(inner);
        } else {
            auto smallest = std::min_element(
                covers.begin(), covers.end(),
                [](const IRect& a, const IRect& b) { return int64_t(a.w) * a.h < int64_t(b.w) * b.h; });
            if (int64_t(smallest->w) * smallest->h < int64_t(inner.w) * inner.h) *smallest = inner;
        }
    }
    std::reverse(parts.begin(), parts.end());
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    bool clipped = true;
    IRect clip{-7, -7, -7, -7};  // matches no command, so the first sets the renderer's
    auto at = parts.begin();
    for (size_t i = begin; i < end; ++i) {
        if (skip[i - begin]) continue;
        if (at != parts.end() && at->first == i) {
            // The parts of it that later opaque drawing leaves to be seen, each clipped to its own.
            Command part = q.commands[i];
            part.clipped = true;
            for (; at != parts.end() && at->first == i; ++at) {
                part.clip = at->second;
                ApplyClip(r, part, clipped, clip);
                Run(r, q, part, software);
            }
            continue;
        }
        ApplyClip(r, q.commands[i], clipped, clip);
        Run(r, q, q.commands[i], software);
    }
    SDL_RenderSetClipRect(r, nullptr);
}

void RunQueue(const Queue& q) { RunRange(q, 0, q.commands.size()); }

// How many leading commands two queues share, meshes included.
size_t CommonPrefix(const Queue& a, const Queue& b) {
    const size_t n = std::min(a.commands.size(), b.commands.size());
    size_t i = 0;
    for (; i < n; ++i) {
        const Command& c = a.commands[i];
        if (!(c == b.commands[i])) break;
        if (c.kind != Kind::Geometry) continue;
        if (std::memcmp(a.vertices.data() + c.v0, b.vertices.data() + c.v0, c.vn * sizeof(SDL_Vertex)) != 0 ||
            (c.in && std::memcmp(a.indices.data() + c.i0, b.indices.data() + c.i0, c.in * sizeof(int)) != 0))
            break;
    }
    return i;
}

// A picture-sized copy in pieces: one large memcpy streams past the caches, and the frame's
// drawing then reads the target back from memory.
void CopyCached(uint8_t* to, const uint8_t* from, size_t bytes) {
    constexpr size_t kPiece = 16 << 10;
    for (size_t at = 0; at < bytes; at += kPiece) std::memcpy(to + at, from + at, std::min(kPiece, bytes - at));
}

// How far past the kept commands a dimming of the screen is looked for.
constexpr size_t kDimReach = 64;

// Puts the picture of the first `from` commands back. A translucent fill over most of the screen
// soon after them (a panel's dimming of the screen under it) is blended on the way back, in one
// pass instead of two, wherever the commands before it cannot reach; those are run onto the
// picture and the fill then blends what they may have touched. Returns the first command still
// to run, 0 when the picture could not be put back.
size_t PutBackKept(const Queue& q, SDL_Surface& surface, const std::vector<uint8_t>& kept, size_t from) {
    const Command* dim = nullptr;
    IRect between;  // what the commands before the dim may touch
    size_t at = from;
    for (; at < q.commands.size() && at < from + kDimReach; ++at) {
        const Command& c = q.commands[at];
        if (c.kind == Kind::Fill && !c.opaque) {
            const IRect area = FillArea(c, surface.w, surface.h);
            if (2 * int64_t(area.w) * area.h >= int64_t(surface.w) * surface.h) {
                dim = &c;
                break;
            }
        }
        between = between.Empty() ? c.bounds : between.Union(c.bounds);
    }
    SDL_Renderer* r = ActiveRenderer();
    SDL_RenderFlush(r);
    if (SDL_LockSurface(&surface) != 0) return 0;
    auto* pixels = static_cast<uint8_t*>(surface.pixels);
    if (!dim) {
        CopyCached(pixels, kept.data(), kept.size());
        SDL_UnlockSurface(&surface);
        return from;
    }
    const Fade fade(*dim);
    const IRect area = FillArea(*dim, surface.w, surface.h);
    const IRect later = between.Intersect(area);  // faded once the commands before the dim have run
    for (int y = 0; y < surface.h; ++y) {
        const size_t row = size_t(y) * surface.pitch;
        auto copy = [&](int x0, int x1) {
            if (x0 < x1)
                std::memcpy(pixels + row + 4 * size_t(x0), kept.data() + row + 4 * size_t(x0),
                            4 * size_t(x1 - x0));
        };
        auto blend = [&](int x0, int x1) {
            if (x0 < x1) fade.Row(kept.data() + row + 4 * size_t(x0), pixels + row + 4 * size_t(x0), x1 - x0);
        };
        if (y < area.y || y >= area.y + area.h) {
            copy(0, surface.w);
            continue;
        }
        copy(0, area.x);
        if (!later.Empty() && y >= later.y && y < later.y + later.h) {
            blend(area.x, later.x);
            copy(later.x, later.x + later.w);
            blend(later.x + later.w, area.x + area.w);
        } else {
            blend(area.x, area.x + area.w);
        }
        copy(area.x + area.w, surface.w);
    }
    SDL_UnlockSurface(&surface);
    if (at > from) {
        RunRange(q, from, at);
        SDL_RenderFlush(r);
        if (!later.Empty() && SDL_LockSurface(&surface) == 0) {
            for (int y = later.y; y < later.y + later.h; ++y) {
                uint8_t* p =
                    static_cast<uint8_t*>(surface.pixels) + size_t(y) * surface.pitch + size_t(later.x) * 4;
                fade.Row(p, p, later.w);
            }
            SDL_UnlockSurface(&surface);
        }
    }
    return at + 1;
}

// A frame whose leading drawing is the last frame's (a screen standing still under a panel
// that opens or a board whose background stays) starts from a picture of the target taken
// after those commands, and draws only the rest. The frame's first command fills the whole
// target opaquely, so the picture depends on those commands alone; they are run without the
// covers of later commands, which may move.
void RunFromKeptPrefix(const Queue& q) {
    auto& d = D();
    auto& kept = d.prefix;
    SDL_Surface* surface = DirectTarget(ActiveRenderer());
    const size_t n = q.commands.size();
    const bool whole = n > 0 && q.commands[0].kind == Kind::Fill && q.commands[0].opaque && surface &&
                       q.commands[0].bounds.Contains({0, 0, surface->w, surface->h});
    if (!whole || !d.lastValid || d.flushedEarly) {
        kept.valid = false;
        RunQueue(q);
        return;
    }
    const size_t shared = CommonPrefix(q, d.last);
    const size_t bytes = size_t(surface->pitch) * surface->h;
    size_t start = 0;
    if (kept.valid && kept.commands <= shared && kept.pixels.size() == bytes)
        start = PutBackKept(q, *surface, kept.pixels, kept.commands);
    if (start == 0) kept.valid = false;
    // Worth a picture when the shared commands draw at least a screenful besides opaque fills,
    // which cost no more than putting the picture back (a board's clears and background).
    int64_t area = 0;
    for (size_t i = start; i < shared && i < n; ++i) {
        const Command& c = q.commands[i];
        if (c.kind != Kind::Fill || !c.opaque) area += int64_t(c.bounds.w) * c.bounds.h;
    }
    if (shared > start && shared < n && 2 * area >= int64_t(surface->w) * surface->h) {
        RunRange(q, start, shared);
        SDL_RenderFlush(ActiveRenderer());
        if (SDL_LockSurface(surface) == 0) {
            kept.pixels.resize(bytes);
            CopyCached(kept.pixels.data(), static_cast<const uint8_t*>(surface->pixels), bytes);
            SDL_UnlockSurface(surface);
            kept.commands = shared;
            kept.valid = true;
        }
        RunRange(q, shared, n);
        return;
    }
    RunRange(q, start, n);
}

// Sampled copies not drawn for a while go, and the least recently drawn while they hold too much.
// `drawn`: a frame was drawn since the last call.
void TrimSampled(int64_t now, bool drawn) {
    auto& d = D();
    auto drop = [&d](auto it) {
        d.sampledBytes -= it->second.pixels.size() * 4;
        return d.sampled.erase(it);
    };
    // A copy asked for in neither of the last two drawn frames will not be kept next frame.
    auto stale = [&](const Sampled& e) {
        return e.pixels.empty() ? e.lastSeen < d.drawnFrames - 1 : now - e.lastUsed > kScaledKeepFrames;
    };
    if (drawn) {
        for (const SampledKey& k : d.askedBefore)
            if (auto it = d.sampled.find(k); it != d.sampled.end() && stale(it->second)) drop(it);
        std::swap(d.askedBefore, d.askedNow);
        d.askedNow.clear();
    }
    // Kept copies age slowly: the whole map is looked over now and then.
    if (now % kSampledSweepFrames == 0)
        for (auto it = d.sampled.begin(); it != d.sampled.end();) it = stale(it->second) ? drop(it) : std::next(it);
    while (d.sampledBytes > kSampledMaxBytes) {
        auto oldest = d.sampled.end();
        for (auto it = d.sampled.begin(); it != d.sampled.end(); ++it)
            if (!it->second.pixels.empty() &&
                (oldest == d.sampled.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == d.sampled.end()) break;
        drop(oldest);
    }
}

}  // namespace

namespace render_detail {

SDL_Color ToSdl(const Color& c) {
    auto u8 = [](float v) { return Uint8(RoundByte(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
}

void QueueFill(const Rect& rect, const Color& color) {
    if (!ActiveRenderer()) return;
    Command c = Base(Kind::Fill);
    c.dx = rect.x;
    c.dy = rect.y;
    c.dw = rect.width;
    c.dh = rect.height;
    SetColor(c, ToSdl(color));
    c.bounds = Outer(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    c.opaque = true;  // a clear: written as it is, alpha included
    c.bounds = c.bounds.Intersect({0, 0, GetBackend().width, GetBackend().height});
    if (c.clipped) c.bounds = c.bounds.Intersect(c.clip);
    if (!c.bounds.Empty()) D().queue.commands.push_back(c);
}

void FlushDrawing() {
    auto& d = D();
    // While a group is recorded, the frame's own queue is the one waiting to run.
    Queue& q = d.recording ? d.outside : d.queue;
    if (q.commands.empty()) return;
    d.prefix.valid = false;
    RunQueue(q);
    q.Clear();
    ++GetBackend().queueRuns;
    d.flushedEarly = true;
}

void EndFrameDrawing() {
    auto& d = D();
    const bool same = d.lastValid && !d.flushedEarly && d.queue.commands == d.last.commands &&
                      d.queue.indices == d.last.indices && SameVertices(d.queue.vertices, d.last.vertices);
    if (!same) RunFromKeptPrefix(d.queue);
    for (SDL_Texture* t : d.transient) SDL_DestroyTexture(t);
    d.transient.clear();
    d.lastValid = !d.flushedEarly;
    d.flushedEarly = false;
    std::swap(d.queue, d.last);
    d.queue.Clear();
    ++GetBackend().queueRuns;
    int64_t now = GetBackend().renderedFrames;
    std::erase_if(d.layers, [now](const Layer& l) { return now - l.lastUsed > kScaledKeepFrames; });
    std::erase_if(d.groupLayers, [now](const GroupLayer& l) { return now - l.lastUsed > kScaledKeepFrames; });
    if (!same) {
        std::swap(d.wanted, d.wantedNow);
        d.wantedNow.clear();
        ++d.drawnFrames;
    }
    TrimSampled(now, !same);
    std::erase_if(d.scaled, [now](const Scaled& s) {
        if (now - s.lastUsed <= kScaledKeepFrames) return false;
        SDL_DestroyTexture(s.tex);
        return true;
    });
}

void ForgetLastFrame() {
    D().lastValid = false;
    D().prefix.valid = false;
}

void ResetDrawing() {
    auto& d = D();
    d.queue.Clear();
    ++GetBackend().queueRuns;
    d.last.Clear();
    d.lastValid = false;
    d.flushedEarly = false;
    d.prefix = {};
    // The renderer frees its textures with it.
    d.scaled.clear();
    d.transient.clear();
    d.layers.clear();
    d.groupLayers.clear();
    d.outside.Clear();
    d.outsideClips.clear();
    d.recording = false;
    d.wanted.clear();
    d.wantedNow.clear();
    d.sampled.clear();
    d.askedBefore.clear();
    d.askedNow.clear();
    d.sampledBytes = 0;
}

}  // namespace render_detail

void DrawTexture(Texture& texture, Rect src, Rect dst, Color color, float rotation, Vec2 pivot) {
    if (!ActiveRenderer()) return;
    SDL_Rect s = SrcRect(texture, src);
    SDL_FRect d{dst.x, dst.y, dst.width, dst.height};
    SDL_Color c = render_detail::ToSdl(color);
    if (rotation == 0) {
        PushCopy(texture, s, d, c);
        return;
    }
    // SDL turns clockwise on screen.
    PushCopy(texture, s, d, c, -double(rotation), {pivot.x * dst.width, pivot.y * dst.height});
}

void DrawSprite(const Sprite& sprite, Rect dst, Color color, float rotation, Vec2 pivot) {
    if (sprite.texture()) DrawTexture(*sprite.texture(), sprite.rect(), dst, color, rotation, pivot);
}

void DrawSliced(Texture& texture, Rect src, SpriteBorder border, Rect dst, Color color, float borderScale) {
    if (!ActiveRenderer()) return;
    SDL_Rect s = SrcRect(texture, src);
    SDL_Color col = render_detail::ToSdl(color);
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
            PushCopy(texture, ps, pd, col);
        }
    }
}

void DrawSliced(const Sprite& sprite, Rect dst, Color color, float borderScale) {
    if (sprite.texture())
        DrawSliced(*sprite.texture(), sprite.rect(), sprite.border(), dst, color, borderScale);
}

void DrawFilledRect(Rect dst, Color color) {
    if (!ActiveRenderer() || dst.width <= 0 || dst.height <= 0) return;
    Command c = Base(Kind::Fill);
    c.dx = dst.x;
    c.dy = dst.y;
    c.dw = dst.width;
    c.dh = dst.height;
    SetColor(c, render_detail::ToSdl(color));
    c.opaque = c.a == 255;
    c.bounds = Outer(dst.x, dst.y, dst.x + dst.width, dst.y + dst.height);
    Push(c);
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
    DrawTexture(*img.texture, {}, {Rounded(x), Rounded(y), float(img.width), float(img.height)}, color);
}

void DrawGeometry(Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices) {
    SDL_Renderer* r = ActiveRenderer();
    if (!r || vertices.empty()) return;
    auto& scratch = GetBackend().scratch;
    scratch.resize(vertices.size());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool anyVisible = false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        scratch[i] =
            SDL_Vertex{{v.position.x, v.position.y}, render_detail::ToSdl(v.color), {v.uv.x, v.uv.y}};
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
        anyVisible = anyVisible || scratch[i].color.a != 0;
    }
    if (!anyVisible) return;
    if (!indices.empty() && PushAsRects(texture, scratch, indices.data(), int(indices.size()))) return;
    if (indices.empty() && vertices.size() <= 6 * 64) {
        std::vector<int> seq(vertices.size());
        for (size_t i = 0; i < seq.size(); ++i) seq[i] = int(i);
        if (PushAsRects(texture, scratch, seq.data(), int(seq.size()))) return;
    }
    auto& q = D().queue;
    Command c = Base(Kind::Geometry);
    c.serial = texture ? TextureAccess::Serial(*texture) : 0;
    c.texture = texture;
    c.bounds = Outer(x0, y0, x1, y1);
    c.a = 255;  // per vertex
    c.v0 = uint32_t(q.vertices.size());
    c.vn = uint32_t(scratch.size());
    c.i0 = uint32_t(q.indices.size());
    c.in = uint32_t(indices.size());
    size_t before = q.commands.size();
    Push(c);
    if (q.commands.size() == before) return;
    q.vertices.insert(q.vertices.end(), scratch.begin(), scratch.end());
    q.indices.insert(q.indices.end(), indices.begin(), indices.end());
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
}

void PopClipRect() {
    auto& b = GetBackend();
    if (!b.renderer || b.clips.empty()) return;
    b.clips.pop_back();
}

namespace {

// Whether the command draws onto a picture of its own as it does onto the software target.
bool ComposesAlone(const Command& c) {
    if (c.kind == Kind::Fill) return !c.opaque || OnWholePixels(c);
    if (c.kind != Kind::Copy || !SamplesTexels(c)) return false;
    return c.nearest || (int(c.dw) == c.src.w && int(c.dh) == c.src.h);
}

Command Moved(Command c, int x, int y) {
    c.dx -= float(x);
    c.dy -= float(y);
    c.bounds = {c.bounds.x - x, c.bounds.y - y, c.bounds.w, c.bounds.h};
    if (c.clipped) c.clip = {c.clip.x - x, c.clip.y - y, c.clip.w, c.clip.h};
    return c;
}

// The drawing, lying over `area`, composed onto clear pixels within `part` (of the picture's
// pixels); false when a command could not be drawn.
// Drawn clipped to a part, each command gives there the pixels it gives drawn whole.
bool Compose(const Queue& q, const IRect& area, const IRect& part, Texture& image) {
    std::vector<uint8_t>& px = TextureAccess::Pixels(image);
    for (int y = part.y; y < part.y + part.h; ++y)
        std::memset(px.data() + (size_t(y) * area.w + part.x) * 4, 0, size_t(part.w) * 4);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), area.w, area.h, 32, area.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = true;
    for (const Command& c : q.commands) {
        Command m = Moved(c, area.x, area.y);
        if (m.bounds.Intersect(part).Empty()) continue;
        m.clip = m.clipped ? m.clip.Intersect(part) : part;
        m.clipped = true;
        // Its pieces are drawn at the same size frame after frame, so they may be kept sampled.
        ok = m.kind == Kind::Fill ? (m.opaque ? FillOnto(surface, m) : BlendFillOnto(surface, m))
                                  : CopyOnto(surface, m, true);
        if (!ok) break;
    }
    SDL_FreeSurface(surface);
    // Blending onto clear pixels leaves each colour times its alpha; a texture holds it without.
    for (int y = part.y; y < part.y + part.h; ++y) {
        uint8_t* p = px.data() + (size_t(y) * area.w + part.x) * 4;
        for (int x = 0; x < part.w; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255 || a == 0) continue;
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255u, (p[k] * 255u + a / 2) / a));
        }
    }
    TextureAccess::Redrawn(image);
    return ok;
}

// What of the picture two drawings of it differ in: the pixels of the commands that differ, old
// and new; the whole picture when they differ in length.
IRect Changed(const std::vector<Command>& was, const std::vector<Command>& now, const IRect& area) {
    if (was.size() != now.size()) return area;
    IRect changed;
    for (size_t i = 0; i < now.size(); ++i) {
        if (was[i] == now[i]) continue;
        const IRect both = was[i].bounds.Union(now[i].bounds);
        changed = changed.Empty() ? both : changed.Union(both);
    }
    return changed.Intersect(area);
}

}  // namespace

bool BeginGroupLayer() {
    auto& d = D();
    if (!ActiveRenderer() || d.recording) return false;
    d.recording = true;
    // The clips around the group clip its picture, not the drawing in it.
    std::swap(GetBackend().clips, d.outsideClips);
    GetBackend().clips.clear();
    std::swap(d.queue, d.outside);
    d.queue.Clear();
    return true;
}

bool EndGroupLayer(const void* owner, Vec2 pivot, Vec2 scale, float alpha) {
    auto& d = D();
    if (!d.recording) return false;
    d.recording = false;
    std::swap(d.queue, d.outside);
    std::swap(GetBackend().clips, d.outsideClips);
    Queue& drawing = d.outside;
    const int64_t screen = int64_t(GetBackend().width) * GetBackend().height;
    for (const Command& c : drawing.commands)
        if (!ComposesAlone(c)) return false;
    const uint8_t a = render_detail::ToSdl({1, 1, 1, alpha}).a;
    auto scaled = [&](Command& c) {
        c.dx = pivot.x + scale.x * (c.dx - pivot.x);
        c.dy = pivot.y + scale.y * (c.dy - pivot.y);
        c.dw *= scale.x;
        c.dh *= scale.y;
        c.bounds = Outer(c.dx, c.dy, c.dx + c.dw, c.dy + c.dh);
    };
    // A leading translucent fill over most of the screen (a dimming under a panel) is drawn as
    // it is, at the group's alpha: the picture then holds only what lies over it, and the dim
    // goes on as the screen under it is put back.
    size_t first = 0;
    while (first < drawing.commands.size()) {
        const Command& c = drawing.commands[first];
        if (c.kind != Kind::Fill || c.opaque || 2 * int64_t(c.bounds.w) * c.bounds.h < screen) break;
        ++first;
    }
    std::vector<Command> dims(drawing.commands.begin(), drawing.commands.begin() + std::ptrdiff_t(first));
    drawing.commands.erase(drawing.commands.begin(), drawing.commands.begin() + std::ptrdiff_t(first));
    IRect area;
    for (const Command& c : drawing.commands) area = area.Empty() ? c.bounds : area.Union(c.bounds);
    if (int64_t(area.w) * area.h > 4 * screen) return false;
    auto pushDims = [&] {
        for (Command& c : dims) {
            c.a = uint8_t(c.a * a / 255);
            scaled(c);
            Push(c);
        }
    };
    if (area.Empty()) {
        pushDims();
        return true;
    }
    auto it = std::find_if(d.groupLayers.begin(), d.groupLayers.end(),
                           [owner](const GroupLayer& l) { return l.owner == owner; });
    if (it == d.groupLayers.end()) {
        it = d.groupLayers.emplace(d.groupLayers.end());
        it->owner = owner;
    }
    GroupLayer& layer = *it;
    // A picture still to be drawn this frame is not drawn over.
    const bool kept = layer.image && layer.area == area && !TextureAccess::Queued(*layer.image);
    const IRect changed = kept ? Changed(layer.drawing, drawing.commands, area) : area;
    if (!changed.Empty()) {
        if (!kept)
            layer.image =
                Texture::FromPixels(area.w, area.h, std::vector<uint8_t>(size_t(area.w) * area.h * 4));
        layer.drawing.clear();
        const IRect part{changed.x - area.x, changed.y - area.y, changed.w, changed.h};
        if (!layer.image || !Compose(drawing, area, part, *layer.image)) {
            layer.image.reset();
            return false;
        }
        layer.area = area;
        layer.drawing = drawing.commands;
    }
    layer.lastUsed = GetBackend().renderedFrames;
    pushDims();
    Command c = Base(Kind::Copy);
    c.serial = TextureAccess::Serial(*layer.image);
    c.texture = layer.image.get();
    c.src = {0, 0, area.w, area.h};
    c.dx = float(area.x);
    c.dy = float(area.y);
    c.dw = float(area.w);
    c.dh = float(area.h);
    scaled(c);
    c.a = a;
    c.nearest = true;
    Push(c);
    return true;
}

}  // namespace engine

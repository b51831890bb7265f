/*
 * Turns image files and raw pixels into textures and cuts sprites from them. The RGBA pixels stay
 * in memory as the source, and the SDL texture is made from them on first use by Native, again
 * whenever the backend's renderer generation has changed. Serial numbers, cached region facts and
 * the native handle all describe the current pixels, so Redrawn renews or drops them together. A
 * count of queue runs tells whether queued drawing still refers to a texture.
 */
#include "engine/render/Texture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "engine/render/Backend.h"
#include "engine/runtime/Log.h"

namespace engine {

namespace render_detail {

// Fills `out` with tightly packed rows in R, G, B, A byte order. If the fast path does not apply
// or the lock fails, SDL converts a copy instead.
bool SurfaceToRgba(SDL_Surface* src, int& w, int& h, std::vector<uint8_t>& out) {
    // Rendered text comes as 32-bit ARGB: swapped here in one pass, with no converted copy.
    if (src->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(src) == 0) {
        // Locals, not the out-parameters: a store through `dst` could change those, which keeps
        // the loops from being vectorised.
        const int width = src->w, height = src->h;
        w = width;
        h = height;
        out.resize(size_t(width) * height * 4);
        uint8_t* o = out.data();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + size_t(y) * src->pitch);
            if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
                // Red and blue change places; green and alpha stay.
                auto* dst = reinterpret_cast<uint32_t*>(o);
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = row[x];
                    // 0xff112233 (alpha ff, red 11, green 22, blue 33) becomes 0xff332211, which
                    // little-endian memory holds as 11 22 33 ff.
                    dst[x] = (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16;
                }
                o += size_t(width) * 4;
                continue;
            }
            for (int x = 0; x < width; ++x, o += 4) {
                const uint32_t p = row[x];
                o[0] = uint8_t(p >> 16);
                o[1] = uint8_t(p >> 8);
                o[2] = uint8_t(p);
                o[3] = uint8_t(p >> 24);
            }
        }
        SDL_UnlockSurface(src);
        return true;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    out.clear();
    out.reserve(size_t(w) * h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        // Rows are found by pitch, which may exceed width * 4; the padding is left out of the
        // copy.
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
        out.insert(out.end(), row, row + size_t(w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace render_detail

bool LoadPngPixels(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        Log::Error("Cannot read image " + path + ": " + IMG_GetError());
        return false;
    }
    bool ok = render_detail::SurfaceToRgba(s, width, height, rgba);
    SDL_FreeSurface(s);
    if (!ok) Log::Error("Cannot convert image " + path + ": " + SDL_GetError());
    return ok;
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!LoadPngPixels(path, w, h, px)) return nullptr;
    auto t = FromPixels(w, h, std::move(px));
    if (t) t->setName(path);
    return t;
}

namespace {
// Starts at 1 and does not repeat, so a serial names one texture in one state of its pixels.
uint64_t NextSerial() {
    static uint64_t serials = 0;
    return ++serials;
}
}  // namespace

// Needs exactly width * height * 4 bytes. No renderer is needed yet, as Native makes the SDL
// texture later.
std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4) {
        Log::Error("Texture pixels do not match " + std::to_string(width) + "x" + std::to_string(height));
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->serial_ = NextSerial();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    return t;
}

namespace {
// A texture of a closed renderer was freed with it.
void DestroyNative(void* native, int generation) {
    auto& b = render_detail::GetBackend();
    // The generation must match because a handle from an earlier renderer is already dead, and
    // destroying it would free it twice.
    if (native && b.renderer && generation == b.generation)
        SDL_DestroyTexture(static_cast<SDL_Texture*>(native));
}
}  // namespace

Texture::~Texture() {
    // The flush must come before the native texture is destroyed, or the queued drawing would use
    // a freed one.
    if (queuedBefore_ > render_detail::GetBackend().queueRuns)
        render_detail::FlushDrawing();  // queued drawing names it
    DestroyNative(native_, nativeGeneration_);
}

void Texture::setFilterMode(FilterMode m) {
    filter_ = m;
    // Does nothing when no current native texture exists; Native applies the stored filter once it
    // makes one.
    render_detail::TextureAccess::ApplyFilter(*this);
}

namespace render_detail {

void TextureAccess::ApplyFilter(Texture& t) {
    auto& b = GetBackend();
    if (!t.native_ || t.nativeGeneration_ != b.generation) return;
    SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(t.native_),
                            t.filter_ == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

uint64_t TextureAccess::Serial(const Texture& t) { return t.serial_; }

// With queueRuns at 7 this stores 8, so Queued holds until the count reaches 8. No texture has to
// be unmarked after a run.
void TextureAccess::MarkQueued(Texture& t) { t.queuedBefore_ = GetBackend().queueRuns + 1; }

bool TextureAccess::Queued(const Texture& t) { return t.queuedBefore_ > GetBackend().queueRuns; }

// After changing these pixels call Redrawn, or the serial, the regions and the native texture
// still describe the old ones.
std::vector<uint8_t>& TextureAccess::Pixels(Texture& t) { return t.pixels_; }

void TextureAccess::Redrawn(Texture& t) {
    t.serial_ = NextSerial();
    t.regions_.clear();
    DestroyNative(t.native_, t.nativeGeneration_);
    t.native_ = nullptr;
    t.nativeGeneration_ = -1;  // no generation: made again on next use
}

// Tells whether a region is fully opaque and whether it has a single colour, scanning its pixels
// once and caching the answer. The reference points into regions_, so it lasts only until that is
// cleared, by Redrawn or by a later call that hits the bound.
const TextureAccess::Region& TextureAccess::Look(Texture& t, int x, int y, int w, int h) {
    static const Region kNone{};
    x = std::max(0, x);
    y = std::max(0, y);
    w = std::min(w, t.width_ - x);
    h = std::min(h, t.height_ - y);
    if (w <= 0 || h <= 0) return kNone;
    // Four 16-bit fields packed side by side, so each value must stay below 65536 for keys to be
    // distinct.
    const uint64_t key = uint64_t(uint16_t(x)) << 48 | uint64_t(uint16_t(y)) << 32 | uint64_t(uint16_t(w)) << 16 | uint16_t(h);
    if (auto it = t.regions_.find(key); it != t.regions_.end()) return it->second;
    Region r;
    r.opaque = true;
    r.uniform = true;
    const uint8_t* first = t.pixels_.data() + (size_t(y) * t.width_ + x) * 4;
    std::memcpy(r.rgba.data(), first, 4);
    for (int row = y; row < y + h && (r.opaque || r.uniform); ++row) {
        const uint8_t* p = t.pixels_.data() + (size_t(row) * t.width_ + x) * 4;
        for (int i = 0; i < w; ++i, p += 4) {
            r.opaque = r.opaque && p[3] == 255;
            r.uniform = r.uniform && std::memcmp(p, first, 4) == 0;
        }
    }
    // Atlases are drawn in a few hundred regions; a bound keeps an odd caller from growing it.
    if (t.regions_.size() >= 4096) t.regions_.clear();
    return t.regions_.emplace(key, r).first->second;
}

SDL_Texture* TextureAccess::Native(Texture& t) {
    auto& b = GetBackend();
    if (!b.renderer) return nullptr;
    // Same generation: made already, or failed already (logged once).
    if (t.nativeGeneration_ == b.generation) return static_cast<SDL_Texture*>(t.native_);
    // Set before the attempt, so a failure is remembered and not retried until the generation
    // changes.
    t.nativeGeneration_ = b.generation;
    t.native_ = nullptr;
    SDL_Texture* tex =
        SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width_, t.height_);
    if (!tex) {
        Log::Error("Cannot make texture " + t.name() + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, t.pixels_.data(), t.width_ * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    t.native_ = tex;
    // Must follow the assignment of native_, which ApplyFilter checks.
    ApplyFilter(t);
    return tex;
}

}  // namespace render_detail

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, SpriteBorder border) {
    if (!texture) return nullptr;
    // A rect without area stands for the whole texture.
    if (rect.width <= 0 || rect.height <= 0) rect = {0, 0, float(texture->width()), float(texture->height())};
    std::shared_ptr<Sprite> s(new Sprite());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
    s->border_ = border;
    return s;
}

}  // namespace engine

#include "engine/assets/Png.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {

namespace {

uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An 8-bit PNG with no colour-space chunks: its samples are the pixels as they stand, which
// libpng's simple reader then gives exactly as the general one does. Others (16-bit, gamma,
// profiles) take the general reader, whose conversions the game's pictures were made with.
bool PlainPng(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 33 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0 || p[24] != 8)
        return false;
    for (size_t at = 8; at + 8 <= n;) {
        const uint32_t length = Be32(p + at);
        const std::string_view type(reinterpret_cast<const char*>(p + at + 4), 4);
        if (type == "IDAT") return true;
        if (type == "gAMA" || type == "cHRM" || type == "iCCP" || type == "sRGB") return false;
        if (length > n - at - 8 || n - at - 8 - length < 4) return false;
        at += 12 + size_t(length);
    }
    return false;
}

// Straight into the image's own buffer: no surface between, no copy of every row.
std::optional<RgbaImage> DecodePlainPng(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RgbaImage img;
    img.width = static_cast<int>(image.width);
    img.height = static_cast<int>(image.height);
    img.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, img.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return img;
}

}  // namespace

std::optional<RgbaImage> DecodePng(std::string_view bytes) {
    if (PlainPng(bytes)) return DecodePlainPng(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_LoadTyped_RW(rw, 1, "PNG"), &SDL_FreeSurface);
    if (!loaded) return std::nullopt;
    // Most images decode as RGBA already: copied once, without a converted surface between.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> converted(nullptr, &SDL_FreeSurface);
    SDL_Surface* rgba = loaded.get();
    if (rgba->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!converted) return std::nullopt;
        rgba = converted.get();
    }
    RgbaImage img;
    img.width = rgba->w;
    img.height = rgba->h;
    const size_t row = static_cast<size_t>(img.width) * 4;
    img.pixels.reserve(row * img.height);
    SDL_LockSurface(rgba);
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        img.pixels.insert(img.pixels.end(), src, src + row);
    }
    SDL_UnlockSurface(rgba);
    return img;
}

std::string EncodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        return {};
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!surface) return {};
    // A PNG is never much larger than its raw pixels.
    std::string buffer(image.pixels.size() + static_cast<size_t>(image.height) * 8 + 65536, '\0');
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!rw) return {};
    if (IMG_SavePNG_RW(surface.get(), rw, 0) != 0) {
        SDL_RWclose(rw);
        return {};
    }
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    if (size <= 0) return {};
    buffer.resize(static_cast<size_t>(size));
    return buffer;
}

bool WritePngFast(const std::string& path, int width, int height, const uint8_t* rgba, int pitch) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a failure by a long jump back here.
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        // A screenshot is looked at or compared, not shipped: the fastest compression there is.
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, rgba + static_cast<size_t>(y) * pitch);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

}  // namespace engine

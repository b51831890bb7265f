#include "engine/assets/Png.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace engine {

std::optional<RgbaImage> DecodePng(std::string_view bytes) {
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

}  // namespace engine

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An RGBA image, 8 bits per channel, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};

std::optional<RgbaImage> DecodePng(std::string_view bytes);
// Empty on failure.
std::string EncodePng(const RgbaImage& image);
// Writes 8-bit RGBA rows `pitch` bytes apart as a PNG file, quickly rather than small.
bool WritePngFast(const std::string& path, int width, int height, const uint8_t* rgba, int pitch);

}  // namespace engine

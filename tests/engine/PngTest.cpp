// PNG reading and writing: plain 8-bit images are read straight into the image's buffer,
// anything with colour-space chunks by the general reader; screenshots are written fast.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Png.h"

using namespace engine;

namespace {

RgbaImage Pattern(int w, int h) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels.insert(img.pixels.end(), {uint8_t(x * 37 + y), uint8_t(y * 53 + x * 3), uint8_t((x ^ y) * 11),
                                                 uint8_t(x * 29 + y * 7)});
    return img;
}

// The PNG with a chunk put in right after its header.
std::string WithChunk(const std::string& png, const std::string& type, const std::string& data) {
    std::string chunk;
    auto be32 = [&](uint32_t v) {
        for (int k = 3; k >= 0; --k) chunk.push_back(char(v >> (8 * k)));
    };
    be32(uint32_t(data.size()));
    const std::string body = type + data;
    chunk += body;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    const size_t afterHeader = 8 + 25;  // signature, then IHDR's length, type, 13 bytes and CRC
    return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

}  // namespace

TEST(PngTest, ImagesComeBackAsTheyWereWritten) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {64, 40}, {301, 5}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const RgbaImage img = Pattern(w, h);
        const std::string png = EncodePng(img);
        auto back = DecodePng(png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, h);
        EXPECT_EQ(back->pixels, img.pixels);

        // A gamma of 1.0 would have the simple reader convert the samples; the general one
        // keeps them, as the pictures were made with it.
        std::string gamma("\0\x01\x86\xa0", 4);
        auto withGamma = DecodePng(WithChunk(png, "gAMA", gamma));
        ASSERT_TRUE(withGamma);
        EXPECT_EQ(withGamma->pixels, img.pixels);
    }
}

TEST(PngTest, BrokenFilesAreRefused) {
    const std::string png = EncodePng(Pattern(20, 10));
    ASSERT_FALSE(png.empty());
    for (size_t cut : {size_t(0), size_t(7), size_t(20), size_t(33), size_t(40), png.size() / 2, png.size() - 13})
        EXPECT_FALSE(DecodePng(png.substr(0, cut))) << "cut at " << cut;
    std::string garbled = png;
    garbled[8] = '\x7f';  // IHDR's length
    EXPECT_FALSE(DecodePng(garbled));
    EXPECT_FALSE(DecodePng("not a png at all, not even close"));
}

TEST(PngTest, AFastWrittenScreenshotHoldsItsRows) {
    const int w = 33, h = 9, pitch = w * 4 + 12;
    const RgbaImage img = Pattern(w, h);
    std::vector<uint8_t> rows(size_t(pitch) * h, 0xee);
    for (int y = 0; y < h; ++y)
        std::copy_n(img.pixels.begin() + size_t(y) * w * 4, w * 4, rows.begin() + size_t(y) * pitch);
    const auto file = std::filesystem::temp_directory_path() / ("png_test_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(WritePngFast(file.string(), w, h, rows.data(), pitch));
    std::ostringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    std::filesystem::remove(file);
    auto back = DecodePng(bytes.str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, img.pixels);
    EXPECT_FALSE(WritePngFast("/nonexistent/dir/shot.png", w, h, rows.data(), pitch));
}

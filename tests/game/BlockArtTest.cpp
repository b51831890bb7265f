// The numbered blocks' pictures as the build draws them: the middle of each block, where its
// number stands, is plain face colour, so a boom block's mark never runs under the number.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace {

// The block's number is drawn at the block's centre at 40 px on a 100 px block (the label
// template); three digits stand about 0.55 of that wide each and 0.75 of it tall.
constexpr int kNumberSize = 40;
constexpr int kHalfWidth = 3 * kNumberSize * 55 / 100 / 2;
constexpr int kHalfHeight = kNumberSize * 75 / 100 / 2;

TEST(BlockArtTest, TheNumbersPlaceIsPlainFaceOnEveryNumberedBlock) {
    for (const char* name :
         {"block_square", "block_boom_row", "block_boom_column", "block_boom_double", "block_boom_round"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = std::filesystem::path(BOUNCE_BINARY_DIR) /
                                           "art_gen/art/Blocks_Atlas" / (std::string(name) + ".png");
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(engine::LoadPngPixels(file.string(), w, h, px)) << file;
        ASSERT_EQ(w, 100);
        ASSERT_EQ(h, 100);
        int marked = 0;
        for (int y = h / 2 - kHalfHeight; y < h / 2 + kHalfHeight; ++y)
            for (int x = w / 2 - kHalfWidth; x < w / 2 + kHalfWidth; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                marked += !(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255);
            }
        EXPECT_EQ(marked, 0) << "pixels of a mark under the number";
    }
}

}  // namespace

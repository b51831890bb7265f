// Drawing is queued per frame and run at its end: covered, invisible and unchanged drawing is left
// out, rectangles go as copies and fills, outlined pieces as one composed image. The pictures
// must stay what drawing every call in order gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Rgba = std::array<int, 4>;

std::shared_ptr<Texture> Pixels(int w, int h, const std::function<Rgba(int, int)>& at) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = at(x, y);
            for (int k = 0; k < 4; ++k) px[(size_t(y) * w + x) * 4 + k] = uint8_t(c[k]);
        }
    return Texture::FromPixels(w, h, std::move(px));
}

Color Rgb8(int r, int g, int b, int a = 255) {
    return Color::FromRgba8(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

// Two triangles of an upright quad, as the UI meshes its graphics.
void Quad(std::vector<Vertex>& v, std::vector<int>& idx, Rect r, Color c, Vec2 uv0 = {0, 0},
          Vec2 uv1 = {1, 1}) {
    int base = int(v.size());
    v.push_back({{r.x, r.y + r.height}, c, {uv0.x, uv1.y}});
    v.push_back({{r.x, r.y}, c, uv0});
    v.push_back({{r.x + r.width, r.y}, c, {uv1.x, uv0.y}});
    v.push_back({{r.x + r.width, r.y + r.height}, c, uv1});
    idx.insert(idx.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

class DrawQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Reset();
        DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = 64;
        cfg.height = 48;
        ASSERT_TRUE(Display::Open(cfg));
        drawer_ = Display::AddOverlayDrawer([this](Camera* cam) {
            if (!cam && draw_) draw_();
        });
        dir_ = fs::temp_directory_path() / ("bounce-drawqueue-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        Display::RemoveOverlayDrawer(drawer_);
        Display::Close();
        fs::remove_all(dir_);
    }
    // Renders one frame drawn by `draw` and reads the picture back.
    std::vector<uint8_t> Frame(std::function<void()> draw) {
        draw_ = std::move(draw);
        Display::RenderFrame();
        const std::string path = (dir_ / "shot.png").string();
        EXPECT_TRUE(Display::SaveScreenshot(path));
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        EXPECT_TRUE(LoadPngPixels(path, w, h, px));
        return px;
    }
    static Rgba At(const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* p = px.data() + (size_t(y) * 64 + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Draws the steps' frames in turn, then each again with nothing kept from an earlier frame:
    // every picture shown must be the one drawn whole. Returns the pictures shown.
    template <class Step, size_t N, class Draw>
    std::vector<std::vector<uint8_t>> ExpectShownAsDrawnWhole(const Step (&steps)[N], Draw draw) {
        std::vector<std::vector<uint8_t>> shown;
        for (const Step& s : steps) shown.push_back(Frame(draw(s)));
        for (size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(steps[i].name);
            Display::RedrawNextFrame();
            const std::vector<uint8_t> whole = Frame(draw(steps[i]));
            int differing = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    if (At(shown[i], x, y) != At(whole, x, y) && differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
            EXPECT_EQ(differing, 0) << "the first at " << firstX << "," << firstY;
        }
        return shown;
    }

    std::function<void()> draw_;
    int drawer_ = -1;
    fs::path dir_;
};

// A frame like the last is not drawn again; the picture must still follow every change.
TEST_F(DrawQueueTest, UnchangedFramesKeepThePictureAndChangedOnesShowTheChange) {
    auto red = [] { DrawFilledRect({8, 8, 16, 16}, Rgb8(255, 0, 0)); };
    auto green = [] { DrawFilledRect({8, 8, 16, 16}, Rgb8(0, 255, 0)); };
    struct Step {
        const char* name;
        std::function<void()> draw;
        Rgba inside;
    };
    const Step steps[] = {
        {"red", red, {255, 0, 0, 255}},
        {"red again", red, {255, 0, 0, 255}},
        {"green", green, {0, 255, 0, 255}},
        {"nothing", [] {}, {0, 0, 0, 255}},
        {"red after nothing", red, {255, 0, 0, 255}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> px = Frame(s.draw);
        EXPECT_EQ(At(px, 12, 12), s.inside);
        EXPECT_EQ(At(px, 40, 40), (Rgba{0, 0, 0, 255}));
    }
}

// What an opaque fill or image covers is left out; what shows around or through it is not.
TEST_F(DrawQueueTest, CoveredDrawingIsHiddenAndTheRestShows) {
    auto opaque = Pixels(4, 4, [](int, int) { return Rgba{0, 0, 255, 255}; });
    auto seeThrough = Pixels(4, 4, [](int x, int) { return Rgba{0, 0, 255, x < 2 ? 255 : 0}; });
    std::vector<uint8_t> px = Frame([&] {
        DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 0, 0));
        DrawFilledRect({10, 10, 10, 10}, Rgb8(0, 255, 0));
        // Covers the green square whole: stretched, all opaque.
        DrawTexture(*opaque, {}, {8, 8, 14, 14});
        // Covers the right half: its right half lets the red through.
        DrawTexture(*seeThrough, {}, {32, 0, 32, 48});
        // Half transparent over the top-left corner.
        DrawFilledRect({0, 0, 4, 4}, Rgb8(255, 255, 255, 128));
    });
    EXPECT_EQ(At(px, 15, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(px, 36, 20), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(px, 60, 20), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(px, 25, 30), (Rgba{255, 0, 0, 255}));
    Rgba corner = At(px, 1, 1);
    EXPECT_EQ(corner[0], 255);
    EXPECT_NEAR(corner[1], 128, 2);
    EXPECT_NEAR(corner[2], 128, 2);
}

// An opaque fill (a camera's clear) that later opaque drawing covers across its whole width in
// places is only filled where it stays in sight; every part in sight still shows it, whatever
// the last frame held.
TEST_F(DrawQueueTest, AClearCoveredInBandsShowsBetweenThem) {
    struct Case {
        const char* name;
        std::vector<Rect> covers;  // opaque green, drawn after the red clear
        std::vector<int> redRows, greenRows;
    };
    const Case cases[] = {
        {"band in the middle", {{0, 16, 64, 20}}, {2, 15, 36, 47}, {16, 35}},
        {"band at the top", {{0, 0, 64, 30}}, {30, 47}, {0, 29}},
        {"two bands", {{0, 0, 64, 16}, {0, 32, 64, 16}}, {16, 31}, {0, 15, 32, 47}},
        {"covered whole", {{0, 0, 64, 48}}, {}, {0, 24, 47}},
        {"narrower than the clear", {{4, 10, 56, 30}}, {5, 45}, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something else everywhere first, so a part left unfilled would show it.
        Frame([] { DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 255, 255)); });
        std::vector<uint8_t> px = Frame([&] {
            DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 0, 0));
            for (const Rect& r : c.covers) DrawFilledRect(r, Rgb8(0, 255, 0));
        });
        for (int y : c.redRows) EXPECT_EQ(At(px, 30, y), (Rgba{255, 0, 0, 255})) << "row " << y;
        for (int y : c.greenRows) EXPECT_EQ(At(px, 30, y), (Rgba{0, 255, 0, 255})) << "row " << y;
        if (c.covers.size() == 1 && c.covers[0].width < 64) {
            EXPECT_EQ(At(px, 1, 20), (Rgba{255, 0, 0, 255})) << "beside the cover";
        }
    }
}

// An outline is the same small image drawn several times, tinted and translucent; drawn as one
// composed image it must blend as the pieces drawn in turn would.
TEST_F(DrawQueueTest, OutlinedPiecesBlendAsWhenDrawnInTurn) {
    auto glyph = Pixels(8, 8, [](int x, int y) { return Rgba{255, 255, 255, (x + y) % 3 == 0 ? 0 : 200}; });
    const Color shadow = Rgb8(0, 0, 0, 217), face = Rgb8(255, 220, 0, 255);
    std::vector<uint8_t> px = Frame([&] {
        DrawFilledRect({0, 0, 64, 48}, Rgb8(40, 60, 120));
        std::vector<Vertex> v;
        std::vector<int> idx;
        for (Vec2 o : {Vec2{1, 1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{-1, -1}})
            Quad(v, idx, {20 + o.x, 20 + o.y, 8, 8}, shadow);
        Quad(v, idx, {20, 20, 8, 8}, face);
        DrawGeometry(glyph.get(), v, idx);
    });
    // The same blends worked out here, piece by piece, in the order drawn.
    auto blend = [](std::array<double, 3>& d, Rgba tex, Color c) {
        double a = tex[3] / 255.0 * c.a;
        const double col[3] = {tex[0] * c.r, tex[1] * c.g, tex[2] * c.b};
        for (int k = 0; k < 3; ++k) d[k] = col[k] * a + d[k] * (1 - a);
    };
    auto texel = [](int x, int y) { return Rgba{255, 255, 255, (x + y) % 3 == 0 ? 0 : 200}; };
    for (int y = 18; y < 30; ++y)
        for (int x = 18; x < 30; ++x) {
            std::array<double, 3> want{40, 60, 120};
            for (Vec2 o : {Vec2{1, 1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{-1, -1}, Vec2{0, 0}}) {
                int tx = x - 20 - int(o.x), ty = y - 20 - int(o.y);
                if (tx < 0 || ty < 0 || tx >= 8 || ty >= 8) continue;
                blend(want, texel(tx, ty), o.x == 0 ? face : shadow);
            }
            Rgba got = At(px, x, y);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << x << "," << y << " channel " << k;
        }
}

// Pieces composed into one image show each channel times its piece's tint rounded to the
// nearest, each piece with its own tint: texels whose product lies just above or below a half.
TEST_F(DrawQueueTest, ComposedPiecesRoundEachChannelToTheNearest) {
    const int values[16] = {1, 2, 3, 4, 5, 64, 127, 128, 129, 130, 191, 200, 250, 253, 254, 255};
    auto texel = [&](int x, int y) {
        const int v = values[x];
        return Rgba{v, values[(x + 5 + y) % 16], values[(x + 11 + 3 * y) % 16], 255};
    };
    auto image = Pixels(16, 2, texel);
    const Color tints[2] = {Rgb8(128, 77, 203), Rgb8(255, 129, 2)};
    std::vector<uint8_t> px = Frame([&] {
        std::vector<Vertex> v;
        std::vector<int> idx;
        Quad(v, idx, {4, 4, 16, 2}, tints[0]);
        Quad(v, idx, {30, 10, 16, 2}, tints[1]);
        DrawGeometry(image.get(), v, idx);
    });
    for (int piece = 0; piece < 2; ++piece)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba t = texel(x, y);
                const Color c = tints[piece];
                const double m[3] = {c.r * 255.0, c.g * 255.0, c.b * 255.0};
                Rgba want{0, 0, 0, 255};
                for (int k = 0; k < 3; ++k) want[k] = int(std::lround(t[k] * std::round(m[k]) / 255.0));
                const Rgba got = piece == 0 ? At(px, 4 + x, 4 + y) : At(px, 30 + x, 10 + y);
                ASSERT_EQ(got, want) << "piece " << piece << " at " << x << "," << y;
            }
}

// A mesh rectangle goes as a copy or fill from whole pixels: its edges on half pixels round
// away from zero, so it covers the pixels from the one past its left and top edges.
TEST_F(DrawQueueTest, MeshRectanglesOnHalfPixelsCoverThePixelsPastTheirEdges) {
    auto image = Pixels(4, 4, [](int x, int y) { return Rgba{60 * x, 60 * y, 200, 255}; });
    const Rgba red{250, 10, 10, 255};
    std::vector<uint8_t> px = Frame([&] {
        std::vector<Vertex> v;
        std::vector<int> idx;
        Quad(v, idx, {10.5f, 4.5f, 10, 6}, Rgb8(250, 10, 10));
        DrawGeometry(nullptr, v, idx);
        v.clear();
        idx.clear();
        Quad(v, idx, {-1.5f, 20.5f, 4, 4}, Rgb8(255, 255, 255));
        DrawGeometry(image.get(), v, idx);
    });
    for (int y = 3; y < 13; ++y)
        for (int x = 9; x < 23; ++x) {
            const bool in = x >= 11 && x < 21 && y >= 5 && y < 11;
            ASSERT_EQ(At(px, x, y) == red, in) << x << "," << y;
        }
    // The copy spans -2 to 3 and shows the texel under each pixel's centre.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const int tx = (2 * (x + 2) + 1) * 4 / 10;
            ASSERT_EQ(At(px, x, 21 + y), (Rgba{60 * tx, 60 * y, 200, 255})) << x << "," << y;
        }
    EXPECT_EQ(At(px, 3, 22), (Rgba{0, 0, 0, 255}));
}

// A stretched region of one colour is drawn as a fill of that colour times the tint.
TEST_F(DrawQueueTest, StretchedPlainRegionsKeepTheirColour) {
    auto atlas = Pixels(16, 16, [](int x, int y) {
        return x < 8 ? Rgba{200, 100, 50, 255} : Rgba{x * 10, y * 10, 0, 255};
    });
    std::vector<uint8_t> px = Frame([&] {
        DrawTexture(*atlas, {0, 0, 8, 8}, {0, 0, 40, 30}, Rgb8(255, 128, 255));
        DrawTexture(*atlas, {0, 0, 8, 8}, {40, 30, 24, 18}, Rgb8(255, 255, 255, 128));
    });
    EXPECT_EQ(At(px, 20, 15), (Rgba{200, 50, 50, 255}));
    Rgba half = At(px, 50, 40);
    EXPECT_NEAR(half[0], 100, 2);
    EXPECT_NEAR(half[1], 50, 2);
    EXPECT_NEAR(half[2], 25, 2);
}

}  // namespace

// Stretched, tinted, flipped and translucent copies of a mesh take the nearest texel at each
// pixel's centre, as its triangles would.
TEST_F(DrawQueueTest, StretchedMeshCopiesTakeTheNearestTexel) {
    const Rgba columns[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 0, 255}};
    auto strip = Pixels(4, 1, [&](int x, int) { return columns[x]; });
    struct Case {
        const char* name;
        Vec2 uv0, uv1;
        Color tint;
        bool reversed;
    };
    const Case cases[] = {
        {"plain", {0, 0}, {1, 1}, Rgb8(255, 255, 255), false},
        {"tinted", {0, 0}, {1, 1}, Rgb8(255, 128, 255), false},
        {"flipped", {1, 0}, {0, 1}, Rgb8(255, 255, 255), true},
        {"translucent", {0, 0}, {1, 1}, Rgb8(255, 255, 255, 128), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px = Frame([&] {
            std::vector<Vertex> v;
            std::vector<int> idx;
            Quad(v, idx, {0, 0, 32, 8}, c.tint, c.uv0, c.uv1);
            DrawGeometry(strip.get(), v, idx);
        });
        for (int x = 0; x < 32; ++x) {
            const Rgba& t = columns[c.reversed ? 3 - x / 8 : x / 8];
            const Rgba got = At(px, x, 4);
            const double a = c.tint.a;
            EXPECT_NEAR(got[0], t[0] * c.tint.r * a, 2) << x;
            EXPECT_NEAR(got[1], t[1] * c.tint.g * a, 2) << x;
            EXPECT_NEAR(got[2], t[2] * c.tint.b * a, 2) << x;
        }
        EXPECT_EQ(At(px, 40, 4), (Rgba{0, 0, 0, 255}));
    }
}

// A sliced sprite whose borders take its whole height stretches no texels over its middle: that
// band shows the texel row where the borders meet, and the borders show their texels as they are.
TEST_F(DrawQueueTest, ASliceStretchedFromNoTexelsShowsTheRowAtItsEdge) {
    auto texel = [](int x, int y) { return Rgba{30 + 50 * x, 40 + 60 * y, 200 - 40 * y, 255}; };
    auto tex = Pixels(4, 4, texel);
    const Color white = Rgb8(255, 255, 255);
    for (int f = 0; f < 2; ++f) {
        std::vector<uint8_t> px = Frame([&] {
            std::vector<Vertex> v;
            std::vector<int> idx;
            Quad(v, idx, {8, 4, 4, 2}, white, {0, 0}, {1, 0.5f});        // top border, texel rows 0-1
            Quad(v, idx, {8, 6, 4, 6}, white, {0, 0.5f}, {1, 0.5f});     // the middle, from no rows
            Quad(v, idx, {8, 12, 4, 2}, white, {0, 0.5f}, {1, 1});       // bottom border, rows 2-3
            DrawGeometry(tex.get(), v, idx);
            DrawFilledRect({float(50 + f), 40, 1, 1}, white);
        });
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x) {
                const int row = y < 2 ? y : y < 8 ? 2 : y - 6;
                ASSERT_EQ(At(px, 8 + x, 4 + y), texel(x, row)) << "frame " << f << " at " << x << "," << y;
            }
    }
}

// Scaled copies show the texel under each pixel's centre, whether sampled in place (the first
// frame) or kept and blended (the frames after), shrunk, stretched or mirrored.
TEST_F(DrawQueueTest, ScaledCopiesShowTheTexelUnderEachPixelCentre) {
    constexpr int kW = 10, kH = 6;
    auto texel = [](int x, int y) { return Rgba{20 + 23 * x, 30 + 37 * y, (x * 7 + y * 11) % 256, 255}; };
    auto tex = Pixels(kW, kH, texel);
    struct Case {
        const char* name;
        int w, h;
        bool mirrored;
    };
    const Case cases[] = {
        {"shrunk", 9, 5, false},   {"stretched down", 10, 18, false}, {"stretched both", 23, 13, false},
        {"grown a little", 11, 7, false}, {"mirrored", 17, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < 3; ++f) {
            std::vector<uint8_t> px = Frame([&] {
                std::vector<Vertex> v;
                std::vector<int> idx;
                Quad(v, idx, {4, 4, float(c.w), float(c.h)}, Rgb8(255, 255, 255),
                     c.mirrored ? Vec2{1, 0} : Vec2{0, 0}, c.mirrored ? Vec2{0, 1} : Vec2{1, 1});
                DrawGeometry(tex.get(), v, idx);
                // Something else changes, so each frame is drawn rather than kept whole.
                DrawFilledRect({float(50 + f), 40, 1, 1}, Rgb8(255, 255, 255));
            });
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    int tx = (2 * x + 1) * kW / (2 * c.w);
                    const int ty = (2 * y + 1) * kH / (2 * c.h);
                    if (c.mirrored) tx = kW - 1 - tx;
                    ASSERT_EQ(At(px, 4 + x, 4 + y), texel(tx, ty)) << "frame " << f << " at " << x << "," << y;
                }
        }
    }
}

// A stretched, tinted copy drawn frame after frame is sampled once and then blended from what
// was kept: each frame must show exactly the picture of the first, blended texel by texel over
// what lies under it, and a new tint must show at once.
TEST_F(DrawQueueTest, ACopyDrawnFrameAfterFrameKeepsItsPictureAndFollowsItsTint) {
    auto sprite = Pixels(4, 4, [](int x, int y) { return Rgba{40 + 60 * x, 250 - 50 * y, 90, x * 85}; });
    auto under = Pixels(64, 48, [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 3, 255}; });
    auto draw = [&](Color tint, int marker) {
        return [&, tint, marker] {
            DrawTexture(*under, {}, {0, 0, 64, 48});
            std::vector<Vertex> v;
            std::vector<int> idx;
            Quad(v, idx, {8, 8, 30, 22}, tint);
            DrawGeometry(sprite.get(), v, idx);
            // Something else changes, so each frame is drawn again rather than kept whole.
            DrawFilledRect({float(50 + marker), 40, 1, 1}, Rgb8(255, 255, 255));
        };
    };
    const Color first = Rgb8(255, 160, 80, 200), second = Rgb8(90, 255, 255, 255);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 4; ++f) frames.push_back(Frame(draw(first, f % 2)));
    for (int x = 8; x < 38; ++x)
        for (int y = 8; y < 30; ++y) {
            for (int f = 2; f < 4; ++f) ASSERT_EQ(At(frames[f], x, y), At(frames[f - 2], x, y)) << x << "," << y;
            ASSERT_EQ(At(frames[1], x, y), At(frames[0], x, y)) << x << "," << y;
        }
    auto expect = [&](const std::vector<uint8_t>& px, Color tint) {
        for (int x = 8; x < 38; ++x)
            for (int y = 8; y < 30; ++y) {
                // The texel under the pixel's centre, as the triangles sample it.
                const int tx = (2 * (x - 8) + 1) * 4 / 60, ty = (2 * (y - 8) + 1) * 4 / 44;
                const Rgba t{40 + 60 * tx, 250 - 50 * ty, 90, tx * 85};
                const double a = t[3] / 255.0 * tint.a;
                const double tints[3] = {tint.r, tint.g, tint.b};
                const Rgba bg{x * 4, y * 5, 255 - x * 3, 255};
                const Rgba got = At(px, x, y);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], t[k] * tints[k] * a + bg[k] * (1 - a), 2) << x << "," << y << " channel " << k;
            }
    };
    expect(frames[3], first);
    for (int f = 0; f < 3; ++f) frames.push_back(Frame(draw(second, f % 2)));
    expect(frames[4], second);
    expect(frames[6], second);
}

// A frame whose first drawing is the last frame's starts from a picture kept of it (a screen
// standing under an opening panel). Each frame must show what drawing it whole shows: when the
// top moves, when the kept drawing changes, when what covered a kept piece has gone, and under a
// dimming of the whole screen that changes.
TEST_F(DrawQueueTest, FramesThatShareTheirFirstDrawingShowWhatDrawingThemWholeShows) {
    auto under = Pixels(64, 48, [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 3, 255}; });
    struct Step {
        const char* name;
        Rect green;       // a kept piece
        bool blueOverIt;  // an opaque cover over the green piece, drawn later
        float redX;       // a translucent piece on top, moving
        int dimAlpha = 0;  // a translucent fill over the whole screen, right after the picture under all
    };
    const Step steps[] = {
        {"first", {4, 4, 20, 20}, false, 30},
        {"top moved, a cover over the kept piece", {4, 4, 20, 20}, true, 34},
        {"the cover gone", {4, 4, 20, 20}, false, 38},
        {"top moved again", {4, 4, 20, 20}, false, 42},
        {"the kept piece moved", {36, 20, 20, 20}, false, 42},
        {"top moved after that", {36, 20, 20, 20}, false, 10},
        {"a dim over the kept drawing", {36, 20, 20, 20}, false, 10, 80},
        {"the dim deepens", {36, 20, 20, 20}, false, 10, 140},
        {"the dim deepens and the top moves", {36, 20, 20, 20}, false, 20, 200},
        {"the dim stays", {36, 20, 20, 20}, false, 24, 200},
    };
    auto draw = [&](const Step& s) {
        return [&] {
            DrawTexture(*under, {}, {0, 0, 64, 48});
            if (s.dimAlpha) DrawFilledRect({0, 0, 64, 48}, Rgb8(10, 20, 40, s.dimAlpha));
            DrawFilledRect(s.green, Rgb8(0, 200, 0));
            if (s.blueOverIt) DrawFilledRect({0, 0, 40, 40}, Rgb8(0, 0, 255));
            DrawFilledRect({s.redX, 10, 12, 30}, Rgb8(255, 0, 0, 140));
        };
    };
    const std::vector<std::vector<uint8_t>> shown = ExpectShownAsDrawnWhole(steps, draw);
    // The green piece shows once the cover over it has gone.
    EXPECT_EQ(At(shown[2], 10, 10), (Rgba{0, 200, 0, 255}));
}

// An image released while a copy of it waits in the frame's queue (a text changed in the middle
// of drawing) must still show: whichever way the copy is drawn, the renderer's texture of it
// may not exist yet when the image goes.
TEST_F(DrawQueueTest, AnImageReleasedWhileItsCopyIsQueuedStillShows) {
    struct Case {
        const char* name;
        std::function<void(Texture&)> draw;
        Rgba at10x10;
    };
    const Case cases[] = {
        {"plain",
         [](Texture& t) {
             DrawTexture(t, {}, {8, 8, 8, 8});
         },
         {200, 40, 10, 255}},
        {"tinted",
         [](Texture& t) {
             DrawTexture(t, {}, {8, 8, 8, 8}, Rgb8(255, 0, 255));
         },
         {200, 0, 10, 255}},
        {"stretched",
         [](Texture& t) {
             DrawTexture(t, {}, {8, 8, 16, 16});
         },
         {200, 40, 10, 255}},
        {"turned",
         [](Texture& t) {
             DrawTexture(t, {}, {6, 6, 8, 8}, {}, 90);
         },
         {200, 40, 10, 255}},
        {"a triangle",
         [](Texture& t) {
             const Vertex v[3] = {{{4, 4}, {}, {0, 0}}, {{30, 4}, {}, {1, 0}}, {{4, 30}, {}, {0, 1}}};
             DrawGeometry(&t, v);
         },
         {200, 40, 10, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px = Frame([&] {
            auto image = Pixels(8, 8, [](int, int) { return Rgba{200, 40, 10, 255}; });
            c.draw(*image);
            image.reset();
            // Later drawing in the same frame goes on as before.
            DrawFilledRect({40, 30, 4, 4}, Rgb8(0, 255, 0));
        });
        EXPECT_EQ(At(px, 10, 10), c.at10x10);
        EXPECT_EQ(At(px, 41, 31), (Rgba{0, 255, 0, 255}));
    }
}

// A kept copy passes over its clear texels and copies its opaque runs rather than blending them:
// clipped anywhere across a row, by a clip or by the screen's edge, it must show what the same
// copy blended texel by texel shows (its first frame, drawn before it is kept).
TEST_F(DrawQueueTest, AKeptCopyClippedAnywhereShowsWhatBlendingItShows) {
    // Rows: all clear; two opaque runs between translucent texels; opaque at both ends; only
    // translucent; opaque with clear ends.
    const int rows[5][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},           {0, 120, 255, 255, 60, 255, 255, 0},
        {255, 255, 90, 0, 0, 90, 255, 255}, {30, 60, 90, 120, 150, 180, 210, 240},
        {0, 0, 255, 255, 255, 255, 0, 0},
    };
    auto sprite = Pixels(8, 5, [&](int x, int y) {
        return Rgba{30 * x, 250 - 40 * y, 90 + 10 * x, rows[y][x]};
    });
    auto under = Pixels(64, 48, [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 3, 255}; });
    struct Case {
        const char* name;
        Rect at;
        Rect clip;  // zero: none
        int blue;   // each case its own tint, so its first frame is blended texel by texel
    };
    const Case cases[] = {
        {"whole", {6, 6, 40, 25}, {}, 200},
        {"clipped through the opaque runs", {6, 6, 40, 25}, {19, 0, 13, 48}, 190},
        {"clipped inside a translucent edge", {6, 6, 40, 25}, {8, 9, 33, 14}, 180},
        {"over the left edge", {-13, 10, 40, 25}, {}, 170},
        {"over the right edge", {37, 10, 40, 25}, {}, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](int marker) {
            return [&, marker] {
                DrawTexture(*under, {}, {0, 0, 64, 48});
                if (c.clip.width > 0) PushClipRect(c.clip);
                std::vector<Vertex> v;
                std::vector<int> idx;
                Quad(v, idx, c.at, Rgb8(255, 230, c.blue));
                DrawGeometry(sprite.get(), v, idx);
                if (c.clip.width > 0) PopClipRect();
                // Something else changes, so each frame is drawn again rather than kept whole.
                DrawFilledRect({float(60 + marker), 45, 1, 1}, Rgb8(255, 255, 255));
            };
        };
        Display::RedrawNextFrame();
        std::vector<std::vector<uint8_t>> frames;
        for (int f = 0; f < 3; ++f) frames.push_back(Frame(draw(f % 2)));
        for (int f = 1; f < 3; ++f)
            for (int y = 0; y < 44; ++y)
                for (int x = 0; x < 58; ++x)
                    ASSERT_EQ(At(frames[f], x, y), At(frames[0], x, y)) << f << " " << x << "," << y;
    }
}

// Fills and copies that later opaque drawing covers only in part are drawn only where they stay
// in sight: beside, above and below every cover, through overlapping covers and inside their
// own clips they must show what drawing them whole shows.
TEST_F(DrawQueueTest, DrawingPartlyUnderLaterCoversShowsAllItLeavesInSight) {
    auto glass = Pixels(10, 6, [](int x, int y) { return Rgba{25 * x, 40 * y, 200, 60 + 19 * x}; });
    auto glyph = Pixels(40, 30, [](int x, int y) { return Rgba{200, 6 * x, 8 * y, (x + y) % 4 ? 230 : 0}; });
    struct Case {
        const char* name;
        std::vector<Rect> covers;  // opaque green, drawn last
        Rect clip;                 // of the covers; zero: none
    };
    const Case cases[] = {
        {"hole in the middle", {{14, 8, 36, 32}}, {}},
        {"over a corner", {{0, 0, 34, 32}}, {}},
        {"past the right and bottom edges", {{30, 12, 50, 50}}, {}},
        {"two overlapping", {{4, 4, 33, 33}, {22, 12, 33, 33}}, {}},
        {"across the whole width", {{0, 10, 64, 33}}, {}},
        {"clipped", {{0, 0, 64, 48}}, {10, 6, 40, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool covered) {
            return [&, covered] {
                DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 0, 0));
                DrawFilledRect({0.5f, 0, 63, 47.5f}, Rgb8(0, 0, 90, 120));
                // A tinted copy at its own size and a stretched one, the latter in a clip.
                DrawTexture(*glyph, {}, {3, 2, 40, 30}, Rgb8(255, 200, 255));
                PushClipRect({8, 4, 50, 38});
                std::vector<Vertex> v;
                std::vector<int> idx;
                Quad(v, idx, {2, 5, 60, 40}, Rgb8(255, 255, 180), {0, 0}, {1, 1});
                DrawGeometry(glass.get(), v, idx);
                PopClipRect();
                if (!covered) return;
                if (c.clip.width > 0) PushClipRect(c.clip);
                for (const Rect& r : c.covers) DrawFilledRect(r, Rgb8(0, 255, 0));
                if (c.clip.width > 0) PopClipRect();
            };
        };
        auto hidden = [&](int x, int y) {
            if (c.clip.width > 0 && (x < c.clip.x || y < c.clip.y || x >= c.clip.x + c.clip.width ||
                                     y >= c.clip.y + c.clip.height))
                return false;
            for (const Rect& r : c.covers)
                if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
            return false;
        };
        // Something else everywhere first, so a part left undrawn would show it.
        Frame([] { DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 255, 255)); });
        const std::vector<uint8_t> whole = Frame(draw(false));
        Frame([] { DrawFilledRect({0, 0, 64, 48}, Rgb8(255, 255, 255)); });
        const std::vector<uint8_t> px = Frame(draw(true));
        const Rgba green{0, 255, 0, 255};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(At(px, x, y), hidden(x, y) ? green : At(whole, x, y)) << x << "," << y;
    }
}

// A screen kept under a panel whose dimming comes after some changing drawing of the screen (a
// button pressed as the panel opens): the dim is blended as the picture is put back wherever
// that drawing cannot reach, and over what it drew after it; every frame must show what drawing
// it whole shows.
TEST_F(DrawQueueTest, ADimAfterChangingDrawingOverAKeptScreenShowsWhatDrawingItWholeShows) {
    auto under = Pixels(64, 48, [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 3, 255}; });
    struct Step {
        const char* name;
        std::vector<Rect> pressed;  // changing drawing between the kept screen and the dim
        Rect dim;
        int dimAlpha;
    };
    const std::vector<Rect> button{{40, 30, 12, 8}};
    const Step steps[] = {
        {"first", button, {0, 0, 64, 48}, 60},
        {"the button darkens", {{40, 30, 12, 9}}, {0, 0, 64, 48}, 80},
        {"the dim over part of the screen", {{41, 30, 12, 9}}, {2, 3, 60, 42}, 100},
        {"the button across the dim's edge", {{55, 40, 12, 8}}, {2, 3, 60, 42}, 120},
        {"two pieces far apart", {{4, 4, 6, 6}, {50, 36, 8, 8}}, {1, 1, 62, 46}, 140},
        {"the button outside the dim", {{0, 0, 10, 10}}, {12, 12, 52, 36}, 160},
        {"nothing between", {}, {0, 2, 64, 44}, 180},
        {"the button back", button, {0, 2, 64, 44}, 200},
    };
    auto draw = [&](const Step& s) {
        return [&] {
            DrawTexture(*under, {}, {0, 0, 64, 48});
            for (const Rect& r : s.pressed) DrawFilledRect(r, Rgb8(250, 250, 0, 200));
            DrawFilledRect(s.dim, Rgb8(0, 0, 0, s.dimAlpha));
            DrawFilledRect({20, 16, 24, 16}, Rgb8(255, 0, 0, s.dimAlpha));
        };
    };
    ExpectShownAsDrawnWhole(steps, draw);
}

// A stretched, tinted copy drawn several times in one frame (a text's shadows) is sampled once
// for all of them: each must blend as a copy sampled on its own does, over what the ones before
// it drew, clipped or not, in the frame that first asks for it and in the frames after.
TEST_F(DrawQueueTest, ACopyDrawnAgainInOneFrameBlendsAsOneSampledOnItsOwn) {
    auto texels = [](int x, int y) {
        return Rgba{30 * x, 250 - 40 * y, 90 + 10 * x, (x * 37 + y * 71) % 256};
    };
    struct Case {
        const char* name;
        std::vector<Vec2> at;  // where each copy goes
        Rect clip;             // of the second copy; zero: none
        int blue;              // each case its own tint, so no copy is kept from an earlier case
    };
    const Case cases[] = {
        {"twice apart", {{2, 2}, {30, 20}}, {}, 200},
        {"three times overlapping", {{2, 2}, {4, 3}, {6, 4}}, {}, 190},
        {"four shadows and past the edges", {{-5, 10}, {-3, 12}, {40, 30}, {42, 32}}, {}, 180},
        {"the second clipped", {{2, 2}, {20, 10}}, {24, 12, 10, 9}, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same texels in images of their own: each copy of them is sampled by itself.
        std::vector<std::shared_ptr<Texture>> own;
        for (size_t k = 0; k < c.at.size(); ++k) own.push_back(Pixels(8, 5, texels));
        auto shared = Pixels(8, 5, texels);
        auto draw = [&](bool alone) {
            return [&, alone] {
                DrawFilledRect({0, 0, 64, 48}, Rgb8(40, 90, 160));
                for (size_t k = 0; k < c.at.size(); ++k) {
                    if (k == 1 && c.clip.width > 0) PushClipRect(c.clip);
                    std::vector<Vertex> v;
                    std::vector<int> idx;
                    Quad(v, idx, {c.at[k].x, c.at[k].y, 27, 14}, Rgb8(255, 230, c.blue, 200));
                    DrawGeometry(alone ? own[k].get() : shared.get(), v, idx);
                    if (k == 1 && c.clip.width > 0) PopClipRect();
                }
            };
        };
        Display::RedrawNextFrame();
        const std::vector<uint8_t> expected = Frame(draw(true));
        for (int f = 0; f < 2; ++f) {
            Display::RedrawNextFrame();
            const std::vector<uint8_t> px = Frame(draw(false));
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(At(px, x, y), At(expected, x, y)) << f << " " << x << "," << y;
        }
    }
}

// A tinted copy blends every pixel exactly: tinted texel t, its alpha a, target d give
// floor((t * a + d * (255 - a)) / 255) over an opaque target. Alphas come in runs
// that end inside a group of four, opaque and clear runs among them, so a row blended a few
// pixels at a time must neither copy nor skip a pixel that one of its group would allow.
TEST_F(DrawQueueTest, ATintedCopyBlendsEachPixelByItsOwnAlpha) {
    const int alphas[] = {77, 77, 77, 77, 77, 77, 77, 200, 200, 200, 255, 255, 255, 255, 255, 0,  0, 0,
                          0,  0,  77, 77, 77, 13, 13, 13,  13,  13,  255, 0,   77,  77,  77,  77, 1, 254};
    const int n = int(std::size(alphas));
    auto texel = [&](int x, int y) {
        return Rgba{(x * 53 + y * 17) % 256, 255 - x * 7, (x * 29 + 90) % 256, alphas[x]};
    };
    auto sprite = Pixels(n, 3, texel);
    auto under = [](int x, int y) { return Rgba{x * 4, y * 5, 255 - x * 3, 255}; };
    auto background = Pixels(64, 48, under);
    struct Case {
        const char* name;
        Rgba tint;
    };
    const Case cases[] = {{"white, translucent", {255, 255, 255, 231}},
                          {"coloured, translucent", {5, 8, 26, 197}},
                          {"coloured, opaque", {200, 120, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> px = Frame([&] {
            DrawTexture(*background, {}, {0, 0, 64, 48});
            DrawTexture(*sprite, {}, {3, 5, float(n), 3}, Rgb8(c.tint[0], c.tint[1], c.tint[2], c.tint[3]));
        });
        for (int y = 5; y < 8; ++y)
            for (int x = 3; x < 3 + n; ++x) {
                const Rgba t = texel(x - 3, y - 5), d = under(x, y);
                Rgba tinted;
                for (int k = 0; k < 4; ++k) tinted[k] = t[k] * c.tint[k] / 255;
                const int a = tinted[3];
                const Rgba want{(tinted[0] * a + d[0] * (255 - a)) / 255,
                                (tinted[1] * a + d[1] * (255 - a)) / 255,
                                (tinted[2] * a + d[2] * (255 - a)) / 255, 255};
                ASSERT_EQ(At(px, x, y), want) << x << "," << y;
            }
    }
}

namespace {

// What a group's picture drawn at `alpha` leaves over an opaque target pixel: its own pixel,
// composed from the pieces at full strength, blended once.
Rgba Over(Rgba picture, Rgba under, int alpha) {
    const int a = picture[3] * alpha / 255;
    Rgba out{};
    for (int k = 0; k < 3; ++k) out[k] = (picture[k] * a + under[k] * (255 - a)) / 255;
    out[3] = 255;
    return out;
}

}  // namespace

// A fading group is drawn as one picture: where its pieces overlap, only the upper one shows
// through to the screen under it, blended once at the group's alpha.
TEST_F(DrawQueueTest, AFadingGroupShowsAsOnePicture) {
    const Rgba grey{100, 100, 100, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const int alpha = 128;  // 0.5 rounded
    std::vector<uint8_t> px = Frame([] {
        DrawFilledRect({0, 0, 64, 48}, Rgb8(100, 100, 100));
        ASSERT_TRUE(BeginGroupLayer());
        DrawFilledRect({10, 10, 20, 20}, Rgb8(255, 0, 0));
        DrawFilledRect({20, 10, 20, 20}, Rgb8(0, 0, 255));
        ASSERT_TRUE(EndGroupLayer(nullptr, {32, 24}, {1, 1}, 0.5f));
    });
    EXPECT_EQ(At(px, 15, 15), Over(red, grey, alpha)) << "the lower piece alone";
    EXPECT_EQ(At(px, 25, 15), Over(blue, grey, alpha)) << "the overlap, blended once";
    EXPECT_EQ(At(px, 35, 15), Over(blue, grey, alpha)) << "the upper piece alone";
    EXPECT_EQ(At(px, 5, 5), grey);
}

// A group's picture is kept and only what changed is composed again: each frame must show what
// composing its drawing afresh shows. The back and the text-like piece are translucent, so the
// picture holds colours of every alpha, and the back reaches past what changes.
TEST_F(DrawQueueTest, AGroupPictureComposedAgainInPartShowsWhatAFreshOneShows) {
    auto glyphs = Pixels(16, 8, [](int x, int y) { return Rgba{250, 240, 10, (x * 37 + y * 11) % 256}; });
    auto group = [&](Color button, const void* owner) {
        return [&glyphs, button, owner] {
            DrawFilledRect({0, 0, 64, 48}, Rgb8(30, 60, 90));
            ASSERT_TRUE(BeginGroupLayer());
            DrawFilledRect({4, 4, 56, 24}, Rgb8(200, 200, 220, 230));  // under half the screen: not a dim
            std::vector<Vertex> v;
            std::vector<int> idx;
            Quad(v, idx, {8, 8, 32, 16}, Rgb8(255, 255, 255));  // stretched, as the UI draws it
            DrawGeometry(glyphs.get(), v, idx);
            DrawFilledRect({44, 6, 12, 12}, button);
            ASSERT_TRUE(EndGroupLayer(owner, {32, 24}, {0.9f, 0.9f}, 0.7f));
        };
    };
    int kept = 0, fresh = 0;
    const Color tints[] = {Rgb8(255, 255, 255), Rgb8(220, 220, 220, 200), Rgb8(180, 180, 180, 160)};
    for (size_t i = 0; i < std::size(tints); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> shown = Frame(group(tints[i], &kept));
        // Another owner has no picture yet: its drawing is composed whole.
        const std::vector<uint8_t> whole = Frame(group(tints[i], &fresh + i));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(At(shown, x, y), At(whole, x, y)) << x << "," << y;
    }
}

// The picture is scaled about the pivot, inside the clip set around the group.
TEST_F(DrawQueueTest, AScaledGroupShrinksAboutItsPivotInsideTheClipAroundIt) {
    std::vector<uint8_t> px = Frame([] {
        DrawFilledRect({0, 0, 64, 48}, Rgb8(0, 0, 0));
        PushClipRect({0, 0, 24, 48});
        ASSERT_TRUE(BeginGroupLayer());
        DrawFilledRect({10, 10, 20, 20}, Rgb8(0, 255, 0));
        ASSERT_TRUE(EndGroupLayer(nullptr, {20, 20}, {0.5f, 0.5f}, 1));
        PopClipRect();
    });
    const Rgba green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // 10..30 about 20 at half size: 15..25, cut at 24.
    EXPECT_EQ(At(px, 15, 15), green);
    EXPECT_EQ(At(px, 23, 24), green);
    EXPECT_EQ(At(px, 13, 20), black) << "outside the shrunk picture";
    EXPECT_EQ(At(px, 24, 20), black) << "beyond the clip around the group";
    EXPECT_EQ(At(px, 20, 27), black);
}

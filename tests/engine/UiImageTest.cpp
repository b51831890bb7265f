/*
 * Checks the geometry that images produce by calling BuildMesh with a chosen rect and measuring
 * the result, without rendering a frame. The fill test runs once per table row and compares area,
 * bounds and texture coordinates. The other tests look at the quads of sliced images, and at
 * native size together with the shadow effect. Mesh y grows upwards while texture v counts from
 * the top, so the expected v values are flipped.
 */
#include <algorithm>
#include <cmath>

#include "UiTestSupport.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Half the cross product of two edges is a triangle's area, and the absolute value makes the
// winding irrelevant. Overlapping triangles count twice, so a fill that covers a spot twice shows
// up as too much area.
float MeshArea(const UiMesh& m) {
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
             c = m.vertices[m.indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

// An empty mesh leaves the starting values in place and yields a negative size, so the caller must
// rule that case out first.
Rect MeshBounds(const UiMesh& m) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vertex& v : m.vertices) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

struct FillCase {
    Image::FillMethod method;
    // The meaning depends on the method: for Horizontal 0 is the left edge and 1 the right, for
    // Vertical 0 is the bottom, for Radial360 0 is the bottom and 2 the top.
    int origin;
    bool clockwise;
    float amount;
    // Needed besides the bounds: an eighth of a Radial360 fill has the same 50x50 bounds as a
    // quarter, but an area of 1250 instead of 2500.
    float area;    // of the 100x100 rect at (0,0)-(100,100)
    Rect bounds;   // of the filled part
};

class UiFillTest : public UiFixture, public ::testing::WithParamInterface<FillCase> {};

}  // namespace

TEST_P(UiFillTest, FillAmountCutsTheRect) {
    const FillCase& c = GetParam();
    Image* img = MakeImage(nullptr, "img", {0, 0}, {100, 100});
    img->type = Image::Type::Filled;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->fillAmount = c.amount;
    UiMesh mesh;
    img->BuildMesh(mesh, {0, 0, 100, 100}, 1);
    EXPECT_NEAR(MeshArea(mesh), c.area, 0.05f);
    // The row with amount 0 leaves its bounds empty, so there is nothing to compare them with.
    if (c.area == 0) return;
    Rect b = MeshBounds(mesh);
    EXPECT_NEAR(b.x, c.bounds.x, 1e-3);
    EXPECT_NEAR(b.y, c.bounds.y, 1e-3);
    EXPECT_NEAR(b.width, c.bounds.width, 1e-3);
    EXPECT_NEAR(b.height, c.bounds.height, 1e-3);
    // Without a sprite, texture coordinates follow position (v from the top).
    for (const Vertex& v : mesh.vertices) {
        EXPECT_NEAR(v.uv.x, v.position.x / 100, 1e-4);
        EXPECT_NEAR(v.uv.y, 1 - v.position.y / 100, 1e-4);
    }
}

// The row with amount 1.5 expects the full rect, so amounts above 1 count as 1.
INSTANTIATE_TEST_SUITE_P(
    Methods, UiFillTest,
    ::testing::Values(
        FillCase{Image::FillMethod::Horizontal, 0, true, 0.3f, 3000, {0, 0, 30, 100}},
        FillCase{Image::FillMethod::Horizontal, 1, true, 0.3f, 3000, {70, 0, 30, 100}},
        FillCase{Image::FillMethod::Vertical, 0, true, 0.25f, 2500, {0, 0, 100, 25}},
        FillCase{Image::FillMethod::Vertical, 1, true, 0.25f, 2500, {0, 75, 100, 25}},
        FillCase{Image::FillMethod::Horizontal, 0, true, 0, 0, {}},
        FillCase{Image::FillMethod::Horizontal, 0, true, 1.5f, 10000, {0, 0, 100, 100}},
        // Radial 360 from the top, clockwise: the first quarter is the top-right quadrant.
        FillCase{Image::FillMethod::Radial360, 2, true, 0.25f, 2500, {50, 50, 50, 50}},
        FillCase{Image::FillMethod::Radial360, 2, false, 0.25f, 2500, {0, 50, 50, 50}},
        FillCase{Image::FillMethod::Radial360, 2, true, 0.125f, 1250, {50, 50, 50, 50}},
        FillCase{Image::FillMethod::Radial360, 0, true, 0.5f, 5000, {0, 0, 50, 100}},
        FillCase{Image::FillMethod::Radial360, 0, true, 1, 10000, {0, 0, 100, 100}},
        // Radial 180 about the bottom edge's middle, clockwise from the left.
        FillCase{Image::FillMethod::Radial180, 0, true, 0.5f, 5000, {0, 0, 50, 100}},
        // Radial 90 about the bottom-left corner: half of it is the triangle under the diagonal.
        FillCase{Image::FillMethod::Radial90, 0, false, 0.5f, 5000, {0, 0, 100, 100}},
        FillCase{Image::FillMethod::Radial90, 0, true, 0.5f, 5000, {0, 0, 100, 100}}));

TEST_F(UiFixture, SlicedCornersKeepTheirSizeAndShrinkWhenTooBig) {
    std::vector<uint8_t> px(30 * 30 * 4, 255);
    auto tex = Texture::FromPixels(30, 30, px);
    Image* img = MakeImage(nullptr, "sliced", {0, 0}, {100, 50});
    img->type = Image::Type::Sliced;
    img->sprite = Sprite::Create(tex, {}, {0.5f, 0.5f}, 100.f, SpriteBorder{10, 10, 10, 10});
    struct Case {
        Rect rect;
        float cornerX, cornerY;
        // Three columns by three rows give 9. At width 15 the two borders of 10 shrink by 15 / 20
        // to 7.5 and use up the width, so the middle column vanishes and 2 x 3 = 6 remain.
        int quads;
    };
    // Too narrow: the side borders shrink together; the height still fits.
    for (const Case& c : {Case{{0, 0, 100, 50}, 10, 10, 9}, Case{{0, 0, 15, 50}, 7.5f, 10, 6},
                          Case{{0, 0, 100, 10}, 10, 5, 6}}) {
        UiMesh mesh;
        img->BuildMesh(mesh, c.rect, 1);
        EXPECT_EQ(mesh.indices.size(), size_t(c.quads * 6));
        // The first quad is the bottom-left corner: border-sized, with the corner's texels.
        EXPECT_NEAR(mesh.vertices[2].position.x, c.cornerX, 1e-4);
        EXPECT_NEAR(mesh.vertices[2].position.y, c.cornerY, 1e-4);
        EXPECT_NEAR(mesh.vertices[2].uv.x, 10.f / 30, 1e-4);
        // The inner edge of the bottom border lies 20 of 30 texels down from the top. Shrunken
        // corners keep these coordinates, so their texels are squeezed, not cut off.
        EXPECT_NEAR(mesh.vertices[2].uv.y, 20.f / 30, 1e-4);
    }
    img->fillCenter = false;
    UiMesh mesh;
    img->BuildMesh(mesh, {0, 0, 100, 50}, 1);
    EXPECT_EQ(mesh.indices.size(), size_t(8 * 6));
}

TEST_F(UiFixture, NativeSizeAndShadowModifier) {
    OpenScreen();
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->gameObject()->AddComponent<CanvasScaler>()->referencePixelsPerUnit = 50;
    std::vector<uint8_t> px(64 * 32 * 4, 255);
    Image* img = MakeImage(canvas->gameObject(), "img", {0, 0}, {1, 1});
    img->sprite = Sprite::Create(Texture::FromPixels(64, 32, px), {}, {0.5f, 0.5f}, 100.f);
    img->SetNativeSize();
    // 100 sprite pixels per unit against 50 reference pixels: half the pixel size.
    EXPECT_EQ(img->rectTransform()->sizeDelta(), (Vec2{32, 16}));

    auto* shadow = img->gameObject()->AddComponent<Shadow>();
    shadow->effectDistance = {2, -3};
    UiMesh mesh;
    img->BuildMesh(mesh, {0, 0, 10, 10}, 1);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    // The copy comes first (drawn under), offset and in the effect colour.
    EXPECT_EQ(mesh.vertices[0].position, (Vec2{2, -3}));
    EXPECT_FLOAT_EQ(mesh.vertices[0].color.a, 0.5f);
    EXPECT_EQ(mesh.vertices[4].position, (Vec2{0, 0}));
    EXPECT_EQ(mesh.vertices[4].color, Color{});
    shadow->setEnabled(false);
    // The mesh is reused and ends with 4 vertices, not 12, so BuildMesh replaces the earlier
    // content instead of appending to it.
    img->BuildMesh(mesh, {0, 0, 10, 10}, 1);
    EXPECT_EQ(mesh.vertices.size(), 4u);
}

// The shape mesh effect replaces a graphic's mesh with the quads and triangles it is given, in
// key order, over the graphic's own sprite.
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/ShapeMeshEffect.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class UiShapeMeshEffectTest : public UiFixture {
  protected:
    // An image over the right half of a 4x2 texture, with the effect on it.
    ShapeMeshEffect* MakeEffect() {
        Image* img = MakeImage(nullptr, "img", {0, 0}, {100, 100}, {1, 1, 1, 1});
        img->sprite =
            Sprite::Create(Texture::FromPixels(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255)), {2, 0, 2, 2});
        image = img;
        return img->gameObject()->AddComponent<ShapeMeshEffect>();
    }
    UiMesh Build() {
        UiMesh mesh;
        image->BuildMesh(mesh, {-50, -50, 100, 100}, 1);
        return mesh;
    }
    Image* image = nullptr;
};

TEST_F(UiShapeMeshEffectTest, QuadsAndTrianglesInKeyOrderOverTheSprite) {
    ShapeMeshEffect* effect = MakeEffect();
    effect->vertexColor = {0.5f, 0.25f, 1, 1};
    // Keys out of insertion order: the mesh follows the keys.
    effect->SetShapes({{1, {{0, 0}, {0, 10}, {10, 0}}}, {0, {{-30, -10}, {-30, 10}, {30, 10}, {30, -10}}}});
    UiMesh mesh = Build();
    ASSERT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mesh.vertices[0].position, (Vec2{-30, -10}));
    EXPECT_EQ(mesh.vertices[2].position, (Vec2{30, 10}));
    EXPECT_EQ(mesh.vertices[6].position, (Vec2{10, 0}));
    for (const Vertex& v : mesh.vertices) EXPECT_EQ(v.color, effect->vertexColor);
    // The sprite is the texture's right half: u from 0.5 to 1; texture rows run from the top,
    // so a shape's bottom corners take the larger v.
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv.x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv.y, 1.f);
    EXPECT_FLOAT_EQ(mesh.vertices[1].uv.y, 0.f);
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv.x, 1.f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].uv.y, 1.f);
}

TEST_F(UiShapeMeshEffectTest, TrianglesCanBeLeftOutAndNoShapesDrawNothing) {
    ShapeMeshEffect* effect = MakeEffect();
    EXPECT_TRUE(Build().vertices.empty());
    effect->drawTriangles = false;
    effect->SetShapes(
        {{0, {{0, 0}, {0, 10}, {10, 0}}}, {1, {{0, 0}, {0, 5}, {5, 5}, {5, 0}}}, {2, {{0, 0}, {1, 1}}}});
    UiMesh mesh = Build();
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.indices.size(), 6u);
}

}  // namespace

#include "engine/ui/ShapeMeshEffect.h"

#include <algorithm>

namespace engine {

void ShapeMeshEffect::ModifyMesh(UiMesh& mesh) {
    // The graphic's own mesh tells where its sprite lies in the texture; the shapes keep that.
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    if (!mesh.vertices.empty()) {
        uvMin = uvMax = mesh.vertices.front().uv;
        for (const Vertex& v : mesh.vertices) {
            uvMin = {std::min(uvMin.x, v.uv.x), std::min(uvMin.y, v.uv.y)};
            uvMax = {std::max(uvMax.x, v.uv.x), std::max(uvMax.y, v.uv.y)};
        }
    }
    // Texture rows run from the top, so the sprite's bottom is the larger v.
    auto uv = [&](float u, float v) {
        return Vec2{uvMin.x + (uvMax.x - uvMin.x) * u, uvMax.y - (uvMax.y - uvMin.y) * v};
    };
    mesh.Clear();
    for (const auto& [key, corners] : shapes_) {
        (void)key;
        if (corners.size() == 4) {
            int a = mesh.AddVertex(corners[0], vertexColor, uv(0, 0));
            int b = mesh.AddVertex(corners[1], vertexColor, uv(0, 1));
            int c = mesh.AddVertex(corners[2], vertexColor, uv(1, 1));
            int d = mesh.AddVertex(corners[3], vertexColor, uv(1, 0));
            mesh.AddTriangle(a, b, c);
            mesh.AddTriangle(a, c, d);
        } else if (corners.size() == 3 && drawTriangles) {
            int a = mesh.AddVertex(corners[0], vertexColor, uv(0, 0));
            int b = mesh.AddVertex(corners[1], vertexColor, uv(0, 1));
            int c = mesh.AddVertex(corners[2], vertexColor, uv(1, 1));
            mesh.AddTriangle(a, b, c);
        }
    }
}

}  // namespace engine

/*
 * Builds the vertices and indices a graphic is drawn with and adds shadow and outline copies to
 * them. BuildMesh empties the mesh, has PopulateMesh fill it, then hands it to the enabled
 * modifiers in component order, so a later modifier also copies what an earlier one added. Index
 * order is draw order, so copies must end up ahead of the original.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"

namespace engine {

void UiMesh::AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c) {
    int a = AddVertex(min, c, uvMin);
    int b = AddVertex({min.x, max.y}, c, {uvMin.x, uvMax.y});
    int d = AddVertex(max, c, uvMax);
    int e = AddVertex({max.x, min.y}, c, {uvMax.x, uvMin.y});
    AddTriangle(a, b, d);
    AddTriangle(d, e, a);
}

Canvas* Graphic::canvas() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rootCanvas() : nullptr;
}

void Graphic::OnAttached() { RequireRectTransform(*gameObject()); }

void Graphic::PopulateMesh(UiMesh& mesh, const Rect& r, float) {
    // Texture rows count from the top, so the bottom edge takes v = 1 and the top edge v = 0.
    mesh.AddQuad({r.x, r.y}, {r.x + r.width, r.y + r.height}, {0, 1}, {1, 0}, color);
}

void Graphic::BuildMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) {
    mesh.Clear();
    PopulateMesh(mesh, rect, pixelsPerUnit);
    for (const auto& c : gameObject()->components())
        if (auto* m = TypeCast<MeshModifier>(c.get()); m && !m->isDestroyed() && m->isActiveAndEnabled())
            m->ModifyMesh(mesh);
}

// The source geometry must still be at the front of the mesh; its indices are shifted by the
// vertex count before this copy. With effectColor alpha 0.5, a vertex of alpha 0.5 yields 0.25.
void Shadow::AddCopy(UiMesh& mesh, size_t vertexCount, size_t indexCount, Vec2 offset) const {
    int base = static_cast<int>(mesh.vertices.size());
    for (size_t i = 0; i < vertexCount; ++i) {
        Vertex v = mesh.vertices[i];
        v.position += offset;
        float a = effectColor.a * (useGraphicAlpha ? v.color.a : 1.f);
        v.color = {effectColor.r, effectColor.g, effectColor.b, a};
        mesh.vertices.push_back(v);
    }
    for (size_t i = 0; i < indexCount; ++i) mesh.indices.push_back(mesh.indices[i] + base);
}

namespace {
// Moves the original geometry after the copies, so the copies draw under it.
void OriginalLast(UiMesh& mesh, size_t vertexCount, size_t indexCount) {
    // For a quad with one copy, n is 4 and total 8: copy indices 4..7 become 0..3, original
    // indices 0..3 become 4..7.
    int n = static_cast<int>(vertexCount);
    int total = static_cast<int>(mesh.vertices.size());
    std::vector<Vertex> verts(mesh.vertices.begin() + n, mesh.vertices.end());
    verts.insert(verts.end(), mesh.vertices.begin(), mesh.vertices.begin() + n);
    std::vector<int> idx;
    idx.reserve(mesh.indices.size());
    for (size_t i = indexCount; i < mesh.indices.size(); ++i) idx.push_back(mesh.indices[i] - n);
    for (size_t i = 0; i < indexCount; ++i) idx.push_back(mesh.indices[i] + (total - n));
    mesh.vertices = std::move(verts);
    mesh.indices = std::move(idx);
}
}  // namespace

void Shadow::ModifyMesh(UiMesh& mesh) {
    size_t nv = mesh.vertices.size(), ni = mesh.indices.size();
    if (nv == 0) return;
    AddCopy(mesh, nv, ni, effectDistance);
    OriginalLast(mesh, nv, ni);
}

void Outline::ModifyMesh(UiMesh& mesh) {
    size_t nv = mesh.vertices.size(), ni = mesh.indices.size();
    if (nv == 0) return;
    Vec2 d = effectDistance;
    // The sizes were taken before the loop, so no pass copies an earlier copy: a quad grows from 4
    // to 20 vertices.
    for (Vec2 o : {Vec2{d.x, d.y}, Vec2{d.x, -d.y}, Vec2{-d.x, d.y}, Vec2{-d.x, -d.y}}) AddCopy(mesh, nv, ni, o);
    OriginalLast(mesh, nv, ni);
}

}  // namespace engine

#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Draw.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// Geometry of one graphic in its element's own space (canvas units, y up). Always indexed.
// uv follows the texture's rows from the top.
struct UiMesh {
    std::vector<Vertex> vertices;
    std::vector<int> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    int AddVertex(Vec2 p, Color c, Vec2 uv) {
        vertices.push_back({p, c, uv});
        return static_cast<int>(vertices.size()) - 1;
    }
    void AddTriangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
    // An axis-aligned quad; uvMin belongs to the corner `min` (bottom-left).
    void AddQuad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color c);
};

// Anything a canvas draws and hit-tests. Needs a rect transform (added when missing).
class Graphic : public Behaviour {
    ENGINE_TYPE(Graphic, Behaviour)
public:
    DrawnBy drawnBy() const final { return DrawnBy::Canvas; }
    Color color{};
    // Whether pointer hit tests can land on this graphic.
    bool raycastTarget = true;

    // Multiplies `color`; selectables set it for their tint transitions.
    Color tintColor() const { return tint_; }
    void setTintColor(Color c) { tint_ = c; }

    RectTransform* rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }
    Canvas* canvas() const;
    virtual Texture* mainTexture() const { return nullptr; }
    // Fills `mesh` for `rect` (own space); `pixelsPerUnit` is screen pixels per canvas unit.
    virtual void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit);
    // Text is moved to whole pixels so glyphs stay sharp.
    virtual bool snapsToPixels() const { return false; }
    // Hit test of a point in own space.
    virtual bool IsRaycastLocationValid(Vec2 local, const Rect& rect) const { return rect.Contains(local); }

    // The mesh as drawn: PopulateMesh, then the enabled mesh modifiers on this object in order.
    void BuildMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit);

    void OnAttached() override;

private:
    Color tint_{};
};

// Changes a graphic's mesh before it is drawn (shadows, outlines); applies to the graphics on
// its own object.
class MeshModifier : public Behaviour {
    ENGINE_TYPE(MeshModifier, Behaviour)
public:
    virtual void ModifyMesh(UiMesh& mesh) = 0;
};

// A copy of the mesh under it, offset and in one colour.
class Shadow : public MeshModifier {
    ENGINE_TYPE(Shadow, MeshModifier)
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};
    // The copy's alpha follows the graphic's vertices.
    bool useGraphicAlpha = true;
    void ModifyMesh(UiMesh& mesh) override;

protected:
    // Appends an offset copy of the first `count` vertices and their indices.
    void AddCopy(UiMesh& mesh, size_t vertexCount, size_t indexCount, Vec2 offset) const;
};

// Four shadows, one per diagonal, drawn under the mesh.
class Outline : public Shadow {
    ENGINE_TYPE(Outline, Shadow)
public:
    void ModifyMesh(UiMesh& mesh) override;
};

}  // namespace engine

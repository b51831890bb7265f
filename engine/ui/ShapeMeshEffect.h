#pragma once
#include <map>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

// Replaces a graphic's mesh with flat shapes given by their corners in the graphic's own space:
// four corners (bottom-left, top-left, top-right, bottom-right) make a quad over the whole
// sprite, three corners a triangle over its lower-left half. Shapes are drawn in key order.
class ShapeMeshEffect : public MeshModifier {
    ENGINE_TYPE(ShapeMeshEffect, MeshModifier)
  public:
    using ShapeMap = std::map<int, std::vector<Vec2>>;

    // The colour of every vertex.
    Color vertexColor{1, 1, 1, 1};
    // Whether three-corner shapes are drawn; otherwise they are skipped.
    bool drawTriangles = true;

    void SetShapes(ShapeMap shapes) { shapes_ = std::move(shapes); }
    const ShapeMap& shapes() const { return shapes_; }

    void ModifyMesh(UiMesh& mesh) override;

  private:
    ShapeMap shapes_;
};

}  // namespace engine

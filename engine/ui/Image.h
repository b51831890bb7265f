#pragma once
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A sprite (or, without one, a plain rect of `color`) stretched over the element's rect.
class Image : public Graphic {
    ENGINE_TYPE(Image, Graphic)
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Fill origins by method. Horizontal: Left, Right. Vertical: Bottom, Top. Radial90:
    // BottomLeft, TopLeft, TopRight, BottomRight (the corner it turns about). Radial180 and
    // Radial360: Bottom, Left, Top, Right (the edge it starts from; Radial360 starts from the
    // edge's middle as seen from the centre).
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin90 { BottomLeft, TopLeft, TopRight, BottomRight };
    enum class Origin180 { Bottom, Left, Top, Right };
    enum class Origin360 { Bottom, Right, Top, Left };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    // Sliced: whether the centre patch is drawn.
    bool fillCenter = true;
    // Simple and filled: keep the sprite's aspect inside the rect.
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1.f;

    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    // Sizes the element to the sprite's pixel size (over pixelsPerUnit).
    void SetNativeSize();

    Texture* mainTexture() const override { return sprite ? sprite->texture().get() : nullptr; }
    void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) override;

private:
    void AddSimple(UiMesh& mesh, Rect r) const;
    void AddSliced(UiMesh& mesh, Rect r) const;
    void AddFilled(UiMesh& mesh, Rect r) const;
    // Texture coordinates of a point given as fractions of the sprite (y from the bottom).
    Vec2 Uv(float fx, float fy) const;
};

}  // namespace engine

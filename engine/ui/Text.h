#pragma once
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };

// A text in the element's rect, in the CJK font unless another is named. The font is
// rasterised at the size it has on screen, so text stays sharp at any canvas scale.
class Text : public Graphic {
    ENGINE_TYPE(Text, Graphic)
public:
    std::string text;
    std::string fontPath;  // empty: the default font
    int fontSize = 14;     // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;

    // The text's size in canvas units when laid out unwrapped (width) or in the rect (height).
    float preferredWidth();
    float preferredHeight();

    Texture* mainTexture() const override { return image_.texture.get(); }
    void PopulateMesh(UiMesh& mesh, const Rect& rect, float pixelsPerUnit) override;
    bool snapsToPixels() const override { return true; }

private:
    Font* FontAt(int pixelSize);
    std::shared_ptr<Font> font_;
    TextImage image_;
};

}  // namespace engine

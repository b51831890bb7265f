/*
 * Turns a string into one textured quad: the text is rasterised as a whole image at its on-screen
 * pixel size, then placed in the rect by its anchor. Preferred sizes are measured separately, at
 * fontSize itself. Both paths share one cached font, which is fetched again when the size or path
 * differs.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {
TextAlign HAlign(TextAnchor a) {
    // Anchors are numbered row by row, three to a row, so the remainder is the column: LowerCenter
    // is 8th, value 7, and 7 % 3 = 1.
    switch (int(a) % 3) {
        case 1:
            return TextAlign::Center;
        case 2:
            return TextAlign::Right;
        default:
            return TextAlign::Left;
    }
}
}  // namespace

Font* Text::FontAt(int px) {
    const std::string& path = fontPath.empty() ? Font::DefaultPath() : fontPath;
    if (!font_ || font_->size() != px || font_->path() != path) font_ = Font::Get(path, px);
    return font_.get();
}

float Text::preferredWidth() {
    Font* f = FontAt(std::max(1, fontSize));
    return f && !text.empty() ? MeasureText(*f, text).x : 0.f;
}

float Text::preferredHeight() {
    Font* f = FontAt(std::max(1, fontSize));
    if (!f || text.empty()) return 0.f;
    int wrap = 0;
    if (horizontalOverflow == HorizontalWrapMode::Wrap)
        if (RectTransform* rt = rectTransform()) wrap = std::max(1, int(rt->rect().width));
    return MeasureText(*f, text, wrap).y;
}

void Text::PopulateMesh(UiMesh& mesh, const Rect& r, float ppu) {
    image_ = {};
    if (text.empty() || fontSize <= 0) return;
    ppu = ppu > 1e-6f ? ppu : 1.f;
    Font* f = FontAt(std::max(1, int(std::lround(fontSize * ppu))));
    if (!f) return;
    // Zero stands for no wrapping, so a rect under one pixel wide is raised to 1.
    int wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(1, int(r.width * ppu)) : 0;
    image_ = GetTextImage(*f, text, HAlign(alignment), wrap);
    if (!image_) return;
    // Back from pixels to canvas units: 200 pixels at ppu 2 cover 100 units.
    float w = image_.width / ppu, h = image_.height / ppu;
    int col = int(alignment) % 3, row = int(alignment) / 3;
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
    float top = r.y + r.height;
    float y = row == 0 ? top - h : row == 1 ? r.y + (r.height - h) * 0.5f : r.y;
    mesh.AddQuad({x, y}, {x + w, y + h}, {0, 1}, {1, 0}, color);
}

}  // namespace engine

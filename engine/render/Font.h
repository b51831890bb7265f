#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A TrueType font at one pixel size. Fonts are shared through a cache keyed by path and size.
class Font : public Object {
    ENGINE_TYPE(Font, Object)
  public:
    // The cached font; null (and an error logged) when the file cannot be opened.
    static std::shared_ptr<Font> Get(const std::string& path, int size);
    // Get with the default font path.
    static std::shared_ptr<Font> Default(int size) { return Get(DefaultPath(), size); }
    // The CJK font unless a package sets its own.
    static const std::string& DefaultPath();
    static void SetDefaultPath(std::string path);
    // The cache lets go of its fonts; holders keep theirs.
    static void ClearCache();
    ~Font() override;

    const std::string& path() const { return path_; }
    int size() const { return size_; }
    // Distance between two baselines in pixels.
    int lineHeight() const;

  private:
    friend struct TextCacheAccess;
    Font() = default;
    std::string path_;
    int size_ = 0;
    void* ttf_ = nullptr;
};

// A line (or block) of text rendered in white; draws tint it with their colour.
struct TextImage {
    std::shared_ptr<Texture> texture;
    int width = 0, height = 0;
    explicit operator bool() const { return texture != nullptr; }
};

// Cached by font, text, alignment and wrap width, so steady frames make no new images.
// `wrapWidth` 0 breaks lines only at '\n'. Empty text gives an empty image.
TextImage GetTextImage(Font& font, std::string_view text, TextAlign align = TextAlign::Left,
                       int wrapWidth = 0);
// Whether unwrapped numbers of this font are put together from its cached digits rather than
// rasterised each: only where that gives the same pixels.
bool NumbersFromDigitCache(Font& font);
// Size in pixels of the text's image.
Vec2 MeasureText(Font& font, std::string_view text, int wrapWidth = 0);

}  // namespace engine

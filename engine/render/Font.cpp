#include "engine/render/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "engine/render/Backend.h"
#include "engine/runtime/Log.h"

namespace engine {

namespace {

struct TextKeyView {
    const Font* font;
    int align;
    int wrap;
    std::string_view text;
};
struct TextKey {
    const Font* font;
    int align;
    int wrap;
    std::string text;
    TextKeyView view() const { return {font, align, wrap, text}; }
};
TextKeyView View(const TextKey& k) { return k.view(); }
TextKeyView View(const TextKeyView& k) { return k; }

// Transparent, so a lookup by string_view makes no string.
struct TextHash {
    using is_transparent = void;
    template <class K>
    size_t operator()(const K& key) const {
        TextKeyView k = View(key);
        size_t h = std::hash<std::string_view>()(k.text);
        h ^= std::hash<const void*>()(k.font) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h ^ (size_t(k.align) << 1) ^ (size_t(k.wrap) << 8);
    }
};
struct TextEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        TextKeyView x = View(a), y = View(b);
        return x.font == y.font && x.align == y.align && x.wrap == y.wrap && x.text == y.text;
    }
};

struct TextEntry {
    TextImage image;
    int64_t lastUsed = 0;
    int64_t made = 0;
};

// Frames a text image survives undrawn before it is dropped; one drawn in a single frame only
// (a number counting down) goes sooner, so its memory serves the next ones while still warm.
constexpr int64_t kTextKeepFrames = 120;
constexpr int64_t kTextKeepFramesUsedOnce = 2;
// Without rendered frames nothing ages, so the cache is bounded by count as well.
constexpr size_t kTextCacheLimit = 4096;
// The whole cache is looked over this often; texts made lately are followed one by one.
constexpr int64_t kTextSweepFrames = 32;

struct Made {
    TextKey key;
    int64_t frame;
};

// A font's digits rendered one by one, composed into numbers at their advances, overlapping
// pixels merged as the library merges them. Used only when that gives the library's own pixels:
// every digit and every pair of digits is compared once.
struct DigitGlyphs {
    bool usable = false;
    int height = 0;
    int width[10] = {};
    int advance[10] = {};
    std::vector<uint8_t> rgba[10];
};

struct TextState {
    std::unordered_map<std::string, std::shared_ptr<Font>> fonts;
    std::unordered_map<const Font*, DigitGlyphs> digits;
    std::unordered_map<TextKey, TextEntry, TextHash, TextEq> texts;
    std::deque<Made> recent;  // in the order made
    std::string defaultPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

// Never destroyed: fonts and images held elsewhere may outlive any exit order.
TextState& State() {
    static TextState* s = new TextState();
    return *s;
}

bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        Log::Error(std::string("Cannot start the font library: ") + TTF_GetError());
        return false;
    }
    return true;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One line of text as the library renders it, in RGBA; false when it cannot.
bool RenderLine(TTF_Font* ttf, const std::string& text, int wrapWidth, int& w, int& h, std::vector<uint8_t>& px) {
    SDL_Surface* surf =
        TTF_RenderUTF8_Blended_Wrapped(ttf, text.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(wrapWidth));
    if (!surf) return false;
    bool ok = render_detail::SurfaceToRgba(surf, w, h, px);
    SDL_FreeSurface(surf);
    return ok;
}

void ComposeDigits(const DigitGlyphs& g, std::string_view text, int& w, std::vector<uint8_t>& px) {
    w = 0;
    int pen = 0;
    for (char c : text) {
        w = std::max(w, pen + g.width[c - '0']);
        pen += g.advance[c - '0'];
    }
    px.assign(size_t(w) * g.height * 4, 0);
    pen = 0;
    for (char c : text) {
        const int d = c - '0', dw = g.width[d];
        for (int y = 0; y < g.height; ++y) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(&px[(size_t(y) * w + pen) * 4]);
            const uint32_t* src = reinterpret_cast<const uint32_t*>(&g.rgba[d][size_t(y) * dw * 4]);
            for (int x = 0; x < dw; ++x) dst[x] |= src[x];
        }
        pen += g.advance[d];
    }
}

DigitGlyphs MakeDigitGlyphs(TTF_Font* ttf) {
    DigitGlyphs g;
    for (int d = 0; d < 10; ++d) {
        int w = 0, h = 0;
        if (!RenderLine(ttf, std::string(1, char('0' + d)), 0, w, h, g.rgba[d])) return g;
        if (d > 0 && h != g.height) return g;
        int minX, maxX, minY, maxY;
        if (TTF_GlyphMetrics32(ttf, Uint32('0' + d), &minX, &maxX, &minY, &maxY, &g.advance[d]) != 0 ||
            g.advance[d] < 0)
            return g;
        g.width[d] = w;
        g.height = h;
    }
    std::vector<uint8_t> lib, composed;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const std::string pair{char('0' + a), char('0' + b)};
            int w = 0, h = 0, cw = 0;
            if (!RenderLine(ttf, pair, 0, w, h, lib)) return g;
            ComposeDigits(g, pair, cw, composed);
            if (w != cw || h != g.height || lib != composed) return g;
        }
    g.usable = true;
    return g;
}

}  // namespace

struct TextCacheAccess {
    static TTF_Font* Ttf(Font& f) { return static_cast<TTF_Font*>(f.ttf_); }
};

namespace {

// The font's digits, made and checked at its first number.
const DigitGlyphs& DigitsOf(Font& font) {
    auto& digits = State().digits;
    auto it = digits.find(&font);
    if (it == digits.end()) it = digits.emplace(&font, MakeDigitGlyphs(TextCacheAccess::Ttf(font))).first;
    return it->second;
}

}  // namespace

std::shared_ptr<Font> Font::Get(const std::string& path, int size) {
    if (size <= 0) {
        Log::Error("Font size must be positive: " + path);
        return nullptr;
    }
    auto& st = State();
    std::string key = path + '\n' + std::to_string(size);
    if (auto it = st.fonts.find(key); it != st.fonts.end()) return it->second;
    if (!EnsureTtf()) return nullptr;
    TTF_Font* ttf = TTF_OpenFontIndex(path.c_str(), size, 0);
    if (!ttf) {
        Log::Error("Cannot open font " + path + ": " + TTF_GetError());
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    f->path_ = path;
    f->size_ = size;
    f->ttf_ = ttf;
    f->setName(path);
    st.fonts.emplace(std::move(key), f);
    return f;
}

const std::string& Font::DefaultPath() { return State().defaultPath; }
void Font::SetDefaultPath(std::string path) { State().defaultPath = std::move(path); }
void Font::ClearCache() {
    auto fonts = std::move(State().fonts);
    State().fonts.clear();
}

Font::~Font() {
    auto& texts = State().texts;
    std::erase_if(texts, [this](const auto& e) { return e.first.font == this; });
    State().digits.erase(this);
    if (ttf_) TTF_CloseFont(static_cast<TTF_Font*>(ttf_));
}

int Font::lineHeight() const { return TTF_FontLineSkip(static_cast<TTF_Font*>(ttf_)); }

TextImage GetTextImage(Font& font, std::string_view text, TextAlign align, int wrapWidth) {
    if (text.empty()) return {};
    auto& st = State();
    auto& backend = render_detail::GetBackend();
    if (wrapWidth < 0) wrapWidth = 0;
    TextKeyView probe{&font, int(align), wrapWidth, text};
    if (auto it = st.texts.find(probe); it != st.texts.end()) {
        it->second.lastUsed = backend.renderedFrames;
        return it->second.image;
    }
    if (st.texts.size() >= kTextCacheLimit)
        std::erase_if(st.texts, [&](const auto& e) { return e.second.lastUsed < backend.renderedFrames; });

    TTF_Font* ttf = TextCacheAccess::Ttf(font);
    std::string owned(text);
    TTF_SetFontWrappedAlign(ttf, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                 : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_LEFT);
    TextImage image;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // A board's numbers change many times a second: made from the font's digits, not rasterised.
    if (const DigitGlyphs* digits = wrapWidth == 0 && AllDigits(text) ? &DigitsOf(font) : nullptr;
        digits && digits->usable) {
        ComposeDigits(*digits, text, w, px);
        h = digits->height;
    } else if (!RenderLine(ttf, owned, wrapWidth, w, h, px)) {
        Log::Error("Cannot render text with " + font.path() + ": " + TTF_GetError());
        w = h = 0;
    }
    if (w > 0 && h > 0) {
        image.texture = Texture::FromPixels(w, h, std::move(px));
        image.width = w;
        image.height = h;
    }
    // Failures are cached too, so a bad text logs once rather than every frame.
    TextKey key{&font, int(align), wrapWidth, std::move(owned)};
    if (st.recent.size() >= kTextCacheLimit) st.recent.pop_front();  // left to the sweep
    st.recent.push_back({key, backend.renderedFrames});
    st.texts.emplace(std::move(key), TextEntry{image, backend.renderedFrames, backend.renderedFrames});
    return image;
}

bool NumbersFromDigitCache(Font& font) { return DigitsOf(font).usable; }

Vec2 MeasureText(Font& font, std::string_view text, int wrapWidth) {
    TextImage img = GetTextImage(font, text, TextAlign::Left, wrapWidth);
    return {float(img.width), float(img.height)};
}

namespace render_detail {

void TrimTextCache() {
    auto& st = State();
    const int64_t now = GetBackend().renderedFrames;
    auto stale = [now](const TextEntry& t) {
        return now - t.lastUsed > (t.lastUsed == t.made ? kTextKeepFramesUsedOnce : kTextKeepFrames);
    };
    // A text drawn in one frame only goes as soon as it may; walking the whole cache each
    // frame for them took a fair part of a full board's drawing.
    while (!st.recent.empty() && now - st.recent.front().frame > kTextKeepFramesUsedOnce) {
        auto it = st.texts.find(st.recent.front().key.view());
        if (it != st.texts.end() && stale(it->second)) st.texts.erase(it);
        st.recent.pop_front();
    }
    if (now % kTextSweepFrames == 0) std::erase_if(st.texts, [&](const auto& e) { return stale(e.second); });
}

}  // namespace render_detail

}  // namespace engine

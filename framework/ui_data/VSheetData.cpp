/*
 * Turns table cells into typed values. Scalar parsers read a cell by its kind; vector, colour and
 * list parsers split the cell's text and hand each piece, wrapped as a text cell, back to a scalar
 * parser. Nested forms cut at separator1 first and at separator2 inside each piece. A piece that
 * cannot be read is reported through CellFailed and still yields 0, so one bad entry neither stops
 * the parse nor shifts the entries after it.
 */
#include "framework/ui_data/VSheetData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace framework {
namespace {

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal number with an optional sign; false for anything else.
bool ParseWhole(std::string_view text, int64_t& out) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so neither the cast nor the
    // negation below can overflow. Leading zeros count towards the eighteen.
    if (s.empty() || s.size() > 18) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    // Parsing as unsigned refuses a second sign, as in "--5", and the end check refuses leftovers,
    // as in "12a" or "1.5".
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// A decimal number (fraction and exponent allowed); infinities and NaN do not count.
bool ParseDecimal(std::string_view text, double& out) {
    std::string_view s = Trim(text);
    // std::from_chars does not accept a leading plus, so one is taken off here; a second one fails
    // on the next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // For "1.5x" the number 1.5 is already in out when this returns false, so callers may use out
    // only after true.
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, '"').append(text).append(1, '"');
    return out;
}

// Shared by GetByte and GetInt32. An empty cell is 0 without a report; an unreadable or
// out-of-range one is 0 with a report that starts with the parser's name.
template <class I>
I WholeCell(const VCell& value, const char* parser, const std::function<void(std::string_view)>& fail) {
    // A double holds the limits of the 8-bit and 32-bit types exactly. For a 64-bit type the
    // maximum would round up, and the range checks below would let too much through.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    switch (value.kind) {
        case VCell::Kind::Nothing:
            return 0;
        case VCell::Kind::Number: {
            // Halves go to the even neighbour under the default rounding mode.
            const double r = std::nearbyint(value.number);
            // The range is checked after rounding: for a byte, 255.4 becomes 255 and is kept,
            // while 255.5 becomes 256 and is reported. The check must precede the cast, which is
            // undefined for values the type cannot hold.
            if (std::isfinite(r) && r >= lo && r <= hi) return static_cast<I>(r);
            fail(std::string(parser) + ": " + value.text + " is out of range");
            return 0;
        }
        case VCell::Kind::Text: {
            int64_t v = 0;
            // Text is stricter than a number: the text "2.5" is reported and gives 0, whereas the
            // number 2.5 rounds to 2.
            if (!ParseWhole(value.text, v)) {
                fail(std::string(parser) + ": " + Quoted(value.text) + " is not a whole number");
                return 0;
            }
            if (static_cast<double>(v) < lo || static_cast<double>(v) > hi) {
                fail(std::string(parser) + ": " + Quoted(value.text) + " is out of range");
                return 0;
            }
            return static_cast<I>(v);
        }
    }
    return 0;
}

}  // namespace

// The text is filled in along with the number because GetBoolean, GetString and all splitting
// parsers read only the text. std::to_chars gives the shortest form that reads back as the same
// double, so 3.0 becomes "3".
VCell VCell::Number(double v) {
    VCell c{Kind::Number, v, {}};
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec == std::errc()) c.text.assign(buf, end);
    return c;
}

// A numeric source is rewritten in its shortest form: "007" ends up as the number 7 with the text
// "7". Where the original spelling matters, numeric has to be false. A text that does not parse is
// kept as text rather than reported.
VCell VCell::FromSource(std::string text, bool numeric) {
    if (text.empty()) return Nothing();
    double v = 0;
    if (numeric && ParseDecimal(text, v)) return Number(v);
    return Text(std::move(text));
}

// The pieces are views into text and are valid only as long as its characters are. Each separator
// character cuts on its own: "1,2;3" with ",;" gives three pieces.
std::vector<std::string_view> SplitAny(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    if (separators.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (separators.find(text[i]) != std::string_view::npos) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last separator is added even if empty, so "a," gives "a" and "", and an
    // empty text gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

// Without a sink a failure passes silently, and the caller sees only the default value.
void VSheetDataBase::CellFailed(std::string_view message) const {
    if (_cellFailure) _cellFailure(message);
}

template <class F>
void VSheetDataBase::EachPiece(const VCell& value, std::string_view separators, bool keepEmpty, F&& f) {
    const std::string& text = value.Str();
    // SplitAny would return one empty piece here. Returning early means an empty cell yields no
    // pieces even with keepEmpty, so vectors and colours keep their defaults without a report.
    if (text.empty()) return;
    for (std::string_view piece : SplitAny(text, separators)) {
        if (piece.empty() && !keepEmpty) continue;
        f(piece);
    }
}

template <class T, class F>
std::vector<T> VSheetDataBase::ListOf(const VCell& value, std::string_view separator1, F&& parse) {
    std::vector<T> out;
    // Each piece becomes a text cell, so list elements follow the text rules of the parser. With
    // "|", "1||x|3" as an int list gives 1, 0, 3: the empty piece is dropped, while "x" is
    // reported and keeps its place as 0.
    EachPiece(value, separator1, false, [&](std::string_view piece) { out.push_back(parse(VCell::Text(std::string(piece)))); });
    return out;
}

uint8_t VSheetDataBase::GetByte(const VCell& value, std::string_view, std::string_view) {
    return WholeCell<uint8_t>(value, "GetByte", [this](std::string_view m) { CellFailed(m); });
}

int32_t VSheetDataBase::GetInt32(const VCell& value, std::string_view, std::string_view) {
    return WholeCell<int32_t>(value, "GetInt32", [this](std::string_view m) { CellFailed(m); });
}

float VSheetDataBase::GetFloat(const VCell& value, std::string_view, std::string_view) {
    switch (value.kind) {
        case VCell::Kind::Nothing:
            return 0;
        case VCell::Kind::Number:
            return static_cast<float>(value.number);
        case VCell::Kind::Text: {
            double v = 0;
            // The second test catches numbers that fit a double but not a float, such as "1e39";
            // they are reported like unreadable text.
            if (ParseDecimal(value.text, v) && std::isfinite(static_cast<float>(v))) return static_cast<float>(v);
            CellFailed("GetFloat: " + Quoted(value.text) + " is not a number");
            return 0;
        }
    }
    return 0;
}

bool VSheetDataBase::GetBoolean(const VCell& value, std::string_view, std::string_view) {
    const std::string& text = value.Str();
    // Just the empty text and exactly "0" are false; "00" is true. The number 0 is false because
    // its text is "0". No text is reported as a failure.
    return !text.empty() && text != "0";
}

std::string VSheetDataBase::GetString(const VCell& value, std::string_view, std::string_view) { return value.Str(); }

void VSheetDataBase::Components(const VCell& value, std::string_view separator1, float* out, int n, float lo,
                                float hi, bool clamp) {
    int i = 0;
    // Empty pieces are kept so that later ones stay in position: "1,,3" as a Vec3 gives 1, 0, 3,
    // with a report for the gap. Pieces beyond n are ignored, and components without a piece keep
    // what the caller put in out.
    EachPiece(value, separator1, true, [&](std::string_view piece) {
        if (i >= n) return;
        float v = GetFloat(VCell::Text(std::string(piece)));
        if (clamp) v = std::clamp(v, lo, hi);
        out[i++] = v;
    });
}

engine::Vec2 VSheetDataBase::GetVector2(const VCell& value, std::string_view separator1, std::string_view) {
    float c[2] = {0, 0};
    Components(value, separator1, c, 2, 0, 0, false);
    return {c[0], c[1]};
}

engine::Vec3 VSheetDataBase::GetVector3(const VCell& value, std::string_view separator1, std::string_view) {
    float c[3] = {0, 0, 0};
    Components(value, separator1, c, 3, 0, 0, false);
    return {c[0], c[1], c[2]};
}

Vec4 VSheetDataBase::GetVector4(const VCell& value, std::string_view separator1, std::string_view) {
    float c[4] = {0, 0, 0, 0};
    Components(value, separator1, c, 4, 0, 0, false);
    return {c[0], c[1], c[2], c[3]};
}

engine::Color VSheetDataBase::GetColor(const VCell& value, std::string_view separator1, std::string_view) {
    // Ones are the defaults, so "0.5,0.2,0.1" leaves the fourth component at 1 and an empty cell
    // gives all ones. Components that are given are clamped to 0..1.
    float c[4] = {1, 1, 1, 1};
    Components(value, separator1, c, 4, 0, 1, true);
    return {c[0], c[1], c[2], c[3]};
}

Color32 VSheetDataBase::GetColor32(const VCell& value, std::string_view separator1, std::string_view) {
    float c[4] = {255, 255, 255, 255};
    // Clamping to 0..255 comes before the casts below, since casting a float outside the range of
    // uint8_t is undefined. The casts drop the fraction: 127.9 becomes 127.
    Components(value, separator1, c, 4, 0, 255, true);
    return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
            static_cast<uint8_t>(c[3])};
}

std::vector<uint8_t> VSheetDataBase::GetByteList(const VCell& value, std::string_view separator1, std::string_view) {
    return ListOf<uint8_t>(value, separator1, [this](const VCell& c) { return GetByte(c); });
}

std::vector<int32_t> VSheetDataBase::GetIntList(const VCell& value, std::string_view separator1, std::string_view) {
    return ListOf<int32_t>(value, separator1, [this](const VCell& c) { return GetInt32(c); });
}

std::vector<float> VSheetDataBase::GetFloatList(const VCell& value, std::string_view separator1, std::string_view) {
    return ListOf<float>(value, separator1, [this](const VCell& c) { return GetFloat(c); });
}

std::vector<bool> VSheetDataBase::GetBoolList(const VCell& value, std::string_view separator1, std::string_view) {
    return ListOf<bool>(value, separator1, [this](const VCell& c) { return GetBoolean(c); });
}

std::vector<std::string> VSheetDataBase::GetStringList(const VCell& value, std::string_view separator1,
                                                       std::string_view) {
    // Pieces are taken untrimmed and straight from the cell, not through GetString, so replacing
    // GetString does not change the elements.
    return ListOf<std::string>(value, separator1, [](const VCell& c) { return c.Str(); });
}

std::vector<engine::Vec2> VSheetDataBase::GetVector2List(const VCell& value, std::string_view separator1,
                                                         std::string_view separator2) {
    // The inner separator is passed on as separator1 of the single parser: "1,2;3,4" with ";" and
    // "," gives (1, 2) and (3, 4).
    return ListOf<engine::Vec2>(value, separator1, [&](const VCell& c) { return GetVector2(c, separator2); });
}

std::vector<engine::Vec3> VSheetDataBase::GetVector3List(const VCell& value, std::string_view separator1,
                                                         std::string_view separator2) {
    return ListOf<engine::Vec3>(value, separator1, [&](const VCell& c) { return GetVector3(c, separator2); });
}

std::vector<Vec4> VSheetDataBase::GetVector4List(const VCell& value, std::string_view separator1,
                                                 std::string_view separator2) {
    return ListOf<Vec4>(value, separator1, [&](const VCell& c) { return GetVector4(c, separator2); });
}

std::vector<engine::Color> VSheetDataBase::GetColorList(const VCell& value, std::string_view separator1,
                                                        std::string_view separator2) {
    return ListOf<engine::Color>(value, separator1, [&](const VCell& c) { return GetColor(c, separator2); });
}

std::vector<Color32> VSheetDataBase::GetColor32List(const VCell& value, std::string_view separator1,
                                                    std::string_view separator2) {
    return ListOf<Color32>(value, separator1, [&](const VCell& c) { return GetColor32(c, separator2); });
}

namespace {

// Outer pieces at separator1 each become one wrapper (kept even when empty), inner pieces at
// separator2 its elements.
template <class Wrapper, class Parse>
std::vector<Wrapper> NestedList(const VCell& value, std::string_view separator1, std::string_view separator2,
                                Parse&& parse) {
    std::vector<Wrapper> out;
    const std::string& text = value.Str();
    if (text.empty()) return out;
    for (std::string_view outer : SplitAny(text, separator1)) {
        // An outer piece without characters makes no wrapper, but one holding just inner
        // separators makes an empty one. With "|" and ",", "1,2||,|3" gives {1,2}, {} and {3}.
        if (outer.empty()) continue;
        Wrapper w;
        for (std::string_view inner : SplitAny(outer, separator2)) {
            if (inner.empty()) continue;
            w.list.push_back(parse(VCell::Text(std::string(inner))));
        }
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

std::vector<BaseIntList> VSheetDataBase::GetIntListList(const VCell& value, std::string_view separator1,
                                                        std::string_view separator2) {
    // Elements go through the virtual GetInt32, so a table type that replaces it changes nested
    // lists too.
    return NestedList<BaseIntList>(value, separator1, separator2, [this](const VCell& c) { return GetInt32(c); });
}

std::vector<BaseByteList> VSheetDataBase::GetByteListList(const VCell& value, std::string_view separator1,
                                                          std::string_view separator2) {
    return NestedList<BaseByteList>(value, separator1, separator2, [this](const VCell& c) { return GetByte(c); });
}

std::vector<BaseFloatList> VSheetDataBase::GetFloatListList(const VCell& value, std::string_view separator1,
                                                            std::string_view separator2) {
    return NestedList<BaseFloatList>(value, separator1, separator2, [this](const VCell& c) { return GetFloat(c); });
}

std::vector<BaseBoolList> VSheetDataBase::GetBoolListList(const VCell& value, std::string_view separator1,
                                                          std::string_view separator2) {
    return NestedList<BaseBoolList>(value, separator1, separator2,
                                    [this](const VCell& c) { return GetBoolean(c); });
}

std::vector<BaseStringList> VSheetDataBase::GetStringListList(const VCell& value, std::string_view separator1,
                                                              std::string_view separator2) {
    return NestedList<BaseStringList>(value, separator1, separator2, [](const VCell& c) { return c.Str(); });
}

}  // namespace framework

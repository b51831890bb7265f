/*
 * Collects text, formatting, URI, path and layer helpers that other code calls statically.
 * Localised text goes from the installed source through Format, and GetCountText builds on
 * GetLanguageText. The only state kept here is that text source, which must be installed before
 * texts can be read.
 */
#include "framework/core/VTools.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/runtime/Digest.h"
#include "engine/runtime/Log.h"
#include "framework/core/VLogSwitch.h"

namespace framework {
namespace {

constexpr std::string_view kResourcesPrefix = "bundle_resources";
constexpr std::string_view kResourcesPrefixSlash = "bundle_resources/";

// A function-local static is built at first use, so the source can be installed or read during
// static initialisation too.
VTools::LanguageTextSource& TextSource() {
    static VTools::LanguageTextSource source;
    return source;
}

template <class F>
std::string ShortestText(F v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

void VTools::SetLanguageTextSource(LanguageTextSource source) { TextSource() = std::move(source); }

std::string VTools::GetLanguageText(int key, const Args& args) {
    return GetLanguageText(key, engine::SystemLanguage::Unknown, args);
}

std::string VTools::GetLanguageText(int key, engine::SystemLanguage language, const Args& args) {
    const LanguageTextSource& source = TextSource();
    if (!source.text) return "";  // no text table yet
    // Unknown is resolved before the Chinese mapping below, so a current language of
    // ChineseSimplified is mapped as well.
    if (language == engine::SystemLanguage::Unknown) {
        language = source.currentLanguage ? source.currentLanguage() : engine::SystemLanguage::Unknown;
    }
    // Simplified Chinese texts live in the Chinese column.
    if (language == engine::SystemLanguage::ChineseSimplified) language = engine::SystemLanguage::Chinese;
    std::string text = source.text(key, language);
    // Without arguments the text skips Format, so doubled braces stay doubled.
    return args.empty() ? text : Format(text, args);
}

std::string VTools::GetCountText(int key, long long count, engine::SystemLanguage language) {
    const Args args{std::to_string(count)};
    // For key 120 and count 1 the row 1000120 is tried first; if it is empty, row 120 is used.
    // Other counts, 0 included, go straight to row 120.
    if (count == 1) {
        std::string one = GetLanguageText(key + kOneCountKeyOffset, language, args);
        if (!one.empty()) return one;
    }
    return GetLanguageText(key, language, args);
}

std::string VTools::Prefixed(std::string_view prefix, long long n) {
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// Scans once from left to right and never rescans inserted arguments, so braces inside an argument
// are kept. With the argument "7", "{{{0}}}" becomes "{7}": the doubled brace is taken first, then
// the placeholder, then the closing pair.
std::string VTools::Format(std::string_view text, const Args& args) {
    std::string out;
    out.reserve(text.size());
    auto complain = [&](std::string_view item) {
        engine::Log::Warning("VTools.Format: " + std::string(item) + " left as is in \"" + std::string(text) +
                             "\"");
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            i += 2;
        } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out += '}';
            i += 2;
        } else if (c == '{') {
            std::size_t close = text.find('}', i + 1);
            // With no closing brace left, the rest is copied unchanged and the scan ends.
            if (close == std::string_view::npos) {
                complain(text.substr(i));
                out.append(text.substr(i));
                break;
            }
            std::string_view item = text.substr(i, close - i + 1);
            std::string_view digits = item.substr(1, item.size() - 2);
            std::size_t index = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The digits must fill the whole placeholder and name an existing argument, so "{}",
            // "{0:N2}" and, with one argument, "{1}" are all copied as written.
            if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size() &&
                index < args.size()) {
                out += args[index];
            } else {
                complain(item);
                out.append(item);
            }
            i = close + 1;
        } else {
            if (c == '}') complain("}");
            out += c;
            ++i;
        }
    }
    return out;
}

std::string VTools::EscapeUri(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a byte such as 0xE4 would be negative and the shift below would
        // index outside kHex. As unsigned it gives "%E4".
        const auto b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        // Bytes from 0x80 up are encoded even if listed in keep, so a multi-byte character is
        // never half escaped.
        if (unreserved || (b < 0x80 && keep.find(ch) != std::string_view::npos)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

void VTools::SetLayer(engine::GameObject* o, int layer, bool recurrence) {
    if (o == nullptr) return;
    if (recurrence) {
        o->SetLayerRecursively(layer);
    } else {
        o->setLayer(layer);
    }
}

EProject VTools::GetProjectTypeByShortPath(std::string_view shortPath) {
    // The prefix may stand anywhere in the path, not just at its start.
    if (shortPath.find(kResourcesPrefixSlash) != std::string_view::npos) return EProject::Resources;
    engine::Log::Error("资源地址无效,无法识别资源来源于哪个工程,path:" + std::string(shortPath));
    return EProject::Min;
}

std::string VTools::GetAssetPathPrefix(EProject pType) {
    if (pType == EProject::Resources) return std::string(kResourcesPrefix);
    engine::Log::Error("未知的工程类型，无法获取资源前缀……");
    // The failure value is a non-empty message, so callers cannot detect an unknown project by
    // testing for an empty string.
    return "未定义的工程类型!";
}

// Cuts out each occurrence of the prefix: "bundle_resources/ui/a" gives "ui/a", and a path without
// the prefix comes back unchanged.
std::string VTools::GetBundleNameByShortPath(std::string_view shortPath) {
    // One pass over the original text: removing a prefix never joins the rest into a new one.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = shortPath.find(kResourcesPrefixSlash, from)) != std::string_view::npos;) {
        out.append(shortPath.substr(from, at - from));
        from = at + kResourcesPrefixSlash.size();
    }
    out.append(shortPath.substr(from));
    return out;
}

std::string VTools::CalculateMD5Hash(std::string_view input) { return engine::Md5Hex(input); }

std::string VTools::GetEmailUri(std::string_view addressee, std::string_view title, std::string_view body) {
    // Only the address keeps its "@"; a title "a&b" becomes "a%26b" and so cannot start a new
    // query field.
    return Format("mailto:{0}?subject={1}&body={2}",
                  {EscapeUri(addressee, "@"), EscapeUri(title), EscapeUri(body)});
}

std::string VTools::ToText(float v) { return ShortestText(v); }
std::string VTools::ToText(double v) { return ShortestText(v); }

void MyTools::Easy2SeeLogWhatYouWant2See(std::string_view logMessage) {
    LogInfo("<color=yellow>" + std::string(logMessage) + "</color>");
}

}  // namespace framework

#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/runtime/Application.h"
#include "framework/core/TolvicSingleton.h"

namespace framework {

// Asset project of a short path; only Resources names a real one.
enum class EProject { Min = 0, Resources = 1, Max = 2 };

// Shared static helpers of the framework and the game.
class VTools {
  public:
    using Args = std::vector<std::string>;

    // Where the language texts come from. The data-table layer installs these once its text
    // table exists; until then every text is "".
    struct LanguageTextSource {
        // The current language of the run configuration.
        std::function<engine::SystemLanguage()> currentLanguage;
        // The text of a key's row in a language ("" for a missing row or column; the source
        // logs those itself).
        std::function<std::string(int key, engine::SystemLanguage language)> text;
    };
    static void SetLanguageTextSource(LanguageTextSource source);

    // The text of `key` in the current language, formatted with `args` when there are any.
    static std::string GetLanguageText(int key, const Args& args = {});
    // The same in `language`; Unknown means the current language.
    static std::string GetLanguageText(int key, engine::SystemLanguage language, const Args& args = {});

    // A text that counts something, formatted with the count as "{0}". Its form for a count of
    // one is the row at `key` + kOneCountKeyOffset ("1 row left" beside "{0} rows left"); a text
    // without that row reads the same for every count.
    static constexpr int kOneCountKeyOffset = 1000000;
    static std::string GetCountText(int key, long long count,
                                    engine::SystemLanguage language = engine::SystemLanguage::Unknown);

    // Composite formatting: "{0}", "{1}" ... become the arguments, "{{" and "}}" single braces.
    // A placeholder without an argument, or a malformed one, stays as written and is logged.
    static std::string Format(std::string_view text, const Args& args);
    // A number after a sign or mark ("+10", "x3"). Built by appending: GCC 12 warns falsely
    // (-Wrestrict) on "+" + std::to_string(n) in optimised builds.
    static std::string Prefixed(std::string_view prefix, long long n);
    template <class... T>
    static std::string FormatWith(std::string_view text, const T&... args) {
        return Format(text, Args{ToText(args)...});
    }

    // Percent-encodes every byte that is not an unreserved URI character (letters, digits,
    // "-._~") or in `keep`; non-ASCII text is encoded as its UTF-8 bytes.
    static std::string EscapeUri(std::string_view text, std::string_view keep = "");

    // Sets the layer of `o`, and with `recurrence` of everything below it, inactive objects too.
    static void SetLayer(engine::GameObject* o, int layer, bool recurrence);

    static EProject GetProjectTypeByShortPath(std::string_view shortPath);
    static std::string GetAssetPathPrefix(EProject pType);
    static std::string GetBundleNameByShortPath(std::string_view shortPath);

    template <class Seq>
    static auto ToDynList(const Seq& items) {
        using T = std::decay_t<decltype(*std::begin(items))>;
        return std::vector<T>(std::begin(items), std::end(items));
    }

    // Upper-case hexadecimal MD5 of the UTF-8 bytes of `input`; names the cloud save copy.
    static std::string CalculateMD5Hash(std::string_view input);

    // "mailto:" link to `addressee` with a subject and body, each part escaped so that any
    // "&", "?" or "#" in a text stays part of it.
    static std::string GetEmailUri(std::string_view addressee, std::string_view title, std::string_view body);

    // Converts a format argument to its text.
    static std::string ToText(const std::string& v) { return v; }
    static std::string ToText(std::string_view v) { return std::string(v); }
    static std::string ToText(const char* v) { return v; }
    static std::string ToText(float v);
    static std::string ToText(double v);
    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    static std::string ToText(T v) {
        if constexpr (std::is_same_v<T, bool>) {
            return v ? "True" : "False";
        } else {
            return std::to_string(v);
        }
    }
};

// Debugging helper.
class MyTools {
  public:
    // An information line coloured for the console.
    static void Easy2SeeLogWhatYouWant2See(std::string_view logMessage);
};

// An empty scene service kept for the authoring tools.
class SubMetaZarnek : public TolvicSingleton<SubMetaZarnek> {
    ENGINE_TYPE(SubMetaZarnek, TolvicSingleton<SubMetaZarnek>)
};

}  // namespace framework

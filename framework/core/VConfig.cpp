/*
 * Turns configuration text into settings. AttachConfigs splits the text into lines and the lines
 * into key and value, and passes the pairs to OnGetOneConfig, which maps the key to an EConfig and
 * parses the value for its field. Local and downloaded text take the same path; fromRemote limits
 * what a downloaded entry may change, and TakeDataKey also consults _attachingOverHttps, which
 * AttachConfigs sets for the length of its run. Asset paths are built from the settings when first
 * asked for. The constructor picks the starting language, which configuration entries or
 * ChangeLanguage can replace later.
 */
#include "framework/core/VConfig.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VLogSwitch.h"

namespace framework {
namespace {

using engine::SystemLanguage;

// The reverse lookup and the constructor's name table walk this list. A language missing here
// could not be restored from its stored code nor chosen through FORCE_LANGUAGE.
constexpr SystemLanguage kAllLanguages[] = {SystemLanguage::English, SystemLanguage::Chinese,
                                            SystemLanguage::ChineseSimplified, SystemLanguage::Unknown};
// ParseEConfig walks this list, so a key missing here counts as unknown even if EConfigName and
// OnGetOneConfig have a case for it.
constexpr EConfig kAllKeys[] = {EConfig::NONE,
                                EConfig::CDN,
                                EConfig::UPDATE_MODE,
                                EConfig::WWW_SYNC_NUM,
                                EConfig::SHOW_LOG,
                                EConfig::SHOW_GUI,
                                EConfig::TIME_SCALE,
                                EConfig::CLEAN_CACHE,
                                EConfig::CLEAN_ARCHIVE,
                                EConfig::FORCE_LANGUAGE,
                                EConfig::REQUEST_MIN_ASSET_VERSION_INFO,
                                EConfig::ARCHIVE_URL,
                                EConfig::PRODUCT_NAME};

// Plain comparisons do not depend on the locale and accept negative char values, such as UTF-8
// bytes, for which std::isspace is undefined.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text and lives no longer than that text. All-blank input
// gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, so the bytes of UTF-8 text pass through unaltered.
std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return ToLower(a) == ToLower(b); }

// std::from_chars accepts no leading plus, so one is dropped here: "+5" becomes "5". "+-5" and a
// lone "+" keep theirs and fail to parse.
std::string_view SkipPlus(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    return s;
}

std::optional<long long> ParseInteger(std::string_view s) {
    s = SkipPlus(Trim(s));
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "12px" stops at the p and is rejected instead of being read
    // as 12. A number too large for long long is reported through ec.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::optional<int> ParseInt(std::string_view s) {
    auto v = ParseInteger(s);
    // Checked before narrowing: 3000000000 fits a long long but not a 32-bit int, and gives no
    // value instead of a wrapped one.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

// Finite decimal numbers only: a time scale of infinity or NaN would wreck every clock.
std::optional<float> ParseFloat(std::string_view s) {
    s = SkipPlus(Trim(s));
    float v = 0;
    // from_chars ignores the locale, so the decimal separator is always a dot; "1,5" stops at the
    // comma and is rejected below.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Everything except "true", in any letter case, is false, including "1" and "yes".
bool ParseBoolOrFalse(std::string_view s) { return EqualsIgnoreCase(Trim(s), "true"); }

const std::string kPreLanguageKey = EPlayerPrefsKey(EPlayerPrefs::Pre_language);

}  // namespace

std::string_view EConfigName(EConfig key) {
    switch (key) {
        case EConfig::NONE:
            return "NONE";
        case EConfig::CDN:
            return "CDN";
        case EConfig::UPDATE_MODE:
            return "UPDATE_MODE";
        case EConfig::WWW_SYNC_NUM:
            return "WWW_SYNC_NUM";
        case EConfig::SHOW_LOG:
            return "SHOW_LOG";
        case EConfig::SHOW_GUI:
            return "SHOW_GUI";
        case EConfig::TIME_SCALE:
            return "TIME_SCALE";
        case EConfig::CLEAN_CACHE:
            return "CLEAN_CACHE";
        case EConfig::CLEAN_ARCHIVE:
            return "CLEAN_ARCHIVE";
        case EConfig::FORCE_LANGUAGE:
            return "FORCE_LANGUAGE";
        case EConfig::REQUEST_MIN_ASSET_VERSION_INFO:
            return "REQUEST_MIN_ASSET_VERSION_INFO";
        case EConfig::ARCHIVE_URL:
            return "ARCHIVE_URL";
        case EConfig::PRODUCT_NAME:
            return "PRODUCT_NAME";
    }
    return "";
}

// Takes a number or a name. Text that parses as an integer is compared with the enumerator values
// only. Other text must match a name exactly, which is why OnGetOneConfig upper-cases the key
// first: "cdn" arrives here as "CDN".
std::optional<EConfig> ParseEConfig(std::string_view text) {
    std::optional<int> number = ParseInt(text);
    for (EConfig key : kAllKeys) {
        if (number ? static_cast<int>(key) == *number : EConfigName(key) == text) return key;
    }
    return std::nullopt;
}

// ChangeLanguage stores these codes in PlayerPrefs, so changing one would make an existing choice
// read back as another language or as none.
int SystemLanguageCode(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Chinese:
            return 6;
        case SystemLanguage::English:
            return 10;
        case SystemLanguage::ChineseSimplified:
            return 40;
        case SystemLanguage::Unknown:
            return 42;
    }
    return 42;
}

std::optional<SystemLanguage> SystemLanguageFromCode(int code) {
    for (SystemLanguage l : kAllLanguages) {
        if (SystemLanguageCode(l) == code) return l;
    }
    return std::nullopt;
}

std::string_view SystemLanguageName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Chinese:
            return "Chinese";
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::ChineseSimplified:
            return "ChineseSimplified";
        case SystemLanguage::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

// The stored choice comes first. Without one, a ChineseSimplified system starts as Chinese, and
// any other system language stays as the initialiser list set it.
VConfig::VConfig() : currentLanguage(engine::Application::systemLanguage()) {
    for (SystemLanguage l : kAllLanguages) systemLanguage2StringDict[l] = ToLower(SystemLanguageName(l));

    _local_config_file_path = engine::Application::packagePath() + "/config.ini";
    LogInfo("本机config.ini文件地址:" + _local_config_file_path);

    std::optional<SystemLanguage> stored;
    if (engine::PlayerPrefs::HasKey(kPreLanguageKey)) {
        // A code no language has (a damaged store) counts as no choice.
        stored = SystemLanguageFromCode(
            engine::PlayerPrefs::GetInt(kPreLanguageKey, SystemLanguageCode(SystemLanguage::Chinese)));
    }
    if (stored) {
        currentLanguage = *stored;
    } else if (engine::Application::systemLanguage() == SystemLanguage::ChineseSimplified) {
        currentLanguage = SystemLanguage::Chinese;
    }
}

const std::string& VConfig::pack_asset_root_path() {
    if (_pack_asset_root_path.empty()) {
        _pack_asset_root_path = engine::Application::packagePath() + "/android/";
        LogInfo("安装包自带资源目录:" + _pack_asset_root_path);
    }
    return _pack_asset_root_path;
}

// Built on first use and kept until a CDN entry clears it. A cdn_url of "files" or "files/" gives
// "files/android/" either way.
const std::string& VConfig::server_asset_root_path() {
    // No content server: no root at all, never "/android/" at the root of the file system.
    if (_server_asset_root_path.empty() && !cdn_url.empty()) {
        std::string root = cdn_url;
        if (root.back() != '/') root += "/";
        _server_asset_root_path = root + "android/";
        LogInfo("CDN资源目录:" + _server_asset_root_path);
    }
    return _server_asset_root_path;
}

const std::string& VConfig::server_config_file_path() {
    if (_server_config_file_path.empty() && !server_asset_root_path().empty()) {
        _server_config_file_path = server_asset_root_path() + "config.ini";
        LogInfo("服务器config.ini文件地址:" + _server_config_file_path);
    }
    return _server_config_file_path;
}

// Without a content server no mode allows downloads. Request skips the network test, Auto accepts
// any connection, and Wifi accepts only a local area network.
bool VConfig::canGetServerAssets() const {
    using engine::NetworkReachability;
    if (cdn_url.empty()) return false;
    switch (assets_update_mode) {
        case EUpdateMode::Request:
            return true;
        case EUpdateMode::Auto:
            return engine::Application::internetReachability() != NetworkReachability::NotReachable;
        case EUpdateMode::Wifi:
            return engine::Application::internetReachability() ==
                   NetworkReachability::ReachableViaLocalAreaNetwork;
        case EUpdateMode::Off:
            return false;
    }
    return false;
}

void VConfig::AttachConfigs(std::string_view configs, bool fromRemote, bool overHttps) {
    // Https counts for downloaded text only. TakeDataKey reads this member because OnGetOneConfig
    // has no parameter to carry it.
    _attachingOverHttps = fromRemote && overHttps;
    // A file saved with a byte-order mark would otherwise spoil its first key.
    if (configs.substr(0, 3) == "\xEF\xBB\xBF") configs.remove_prefix(3);
    // The lines and parts below are views into this copy, so it must not change once splitting has
    // begun.
    std::string text(configs);
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    for (;;) {
        // Without a newline, nl is npos and substr takes all that is left. "a\nb\n" gives the two
        // lines "a" and "b"; empty text gives one empty line.
        std::size_t nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
        // The newline at the end of a file ends its last line; it starts no empty one.
        if (rest.empty()) break;
    }

    for (std::string_view line : lines) {
        // Tested first, so an overlong line is neither split nor written to the log in full.
        if (line.size() > kMaxLineBytes) {
            engine::Log::Warning("解析配置失败," + engine::Log::Printable(line, 64) + "… (" +
                                 std::to_string(line.size()) + " bytes, longer than " +
                                 std::to_string(kMaxLineBytes) + ")");
            continue;
        }
        if (line.substr(0, 2) == "//") continue;  // tested before trimming: an indented "//" is no comment
        std::string_view trimmed = Trim(line);
        std::vector<std::string_view> parts;
        // An empty separator would be found at position 0 again and again without shortening the
        // rest. Skipping the loop leaves no parts, and the line is reported as invalid.
        if (!separator.empty()) {
            std::string_view r = trimmed;
            for (;;) {
                std::size_t at = r.find(separator);
                parts.push_back(r.substr(0, at));
                if (at == std::string_view::npos) break;
                r.remove_prefix(at + separator.size());
            }
        }
        // With "=" as separator, "A=1" has two parts and passes. A blank line has one and "A=b=c"
        // has three; both are skipped with a warning.
        if (parts.size() != 2) {
            engine::Log::Warning("无效配置," + std::string(line));
            continue;
        }
        const std::string key(Trim(parts[0]));
        const std::string value(Trim(parts[1]));
        // Caught per line, so one failing entry does not stop those after it.
        try {
            LogInfo(std::string(fromRemote ? "读取服务器游戏配置 key: " : "读取本地游戏配置 key: ") + key +
                    " value: " + value);
            // A key with nothing after the separator keeps its current setting.
            if (value.empty()) continue;
            OnGetOneConfig(key, value, fromRemote);
        } catch (const std::exception&) {
            engine::Log::Warning("解析配置失败," + std::string(line));
        }
    }
    // Reset so that a remote entry handled outside this call does not count as having come over
    // https.
    _attachingOverHttps = false;
}

// A failed read returns false and changes no setting. True says only that the text was read:
// AttachConfigs skips bad lines without telling its caller.
bool VConfig::AttachConfigFile(const std::string& path, bool fromRemote, std::string& error) {
    // A folder or a FIFO in the file's place fails like a missing file, and nothing waits on it.
    std::optional<std::string> text = engine::AtomicFile::Read(path, error, kMaxFileBytes);
    if (!text) return false;
    AttachConfigs(*text, fromRemote);
    return true;
}

// Returns whether the field was written. Local values are taken as they are; downloaded ones need
// https, and a change they make is logged with the old and new value.
bool VConfig::TakeDataKey(std::string_view key, std::string& field, const std::string& value,
                          bool fromRemote) {
    if (!fromRemote) {
        field = value;
        return true;
    }
    if (!_attachingOverHttps) {
        engine::Log::Warning(
            std::string(key) +
            " in the downloaded configuration is ignored: it came without https, and that key "
            "decides where the player's data goes");
        return false;
    }
    if (field != value) {
        engine::Log::Warning(std::string(key) + " changed by the downloaded configuration: \"" + field +
                             "\" -> \"" + value + "\"");
    }
    field = value;
    return true;
}

// False means an unknown key or an exception. An entry that is recognised but ignored, such as a
// downloaded UPDATE_MODE, still returns true.
bool VConfig::OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote) {
    std::optional<EConfig> parsed = ParseEConfig(ToUpper(key));
    if (!parsed) return false;
    try {
        switch (*parsed) {
            case EConfig::CDN:
                // The asset root is cached, so it is dropped here for the next call to rebuild
                // from the new address. A refused value leaves it alone.
                if (TakeDataKey("CDN", cdn_url, value, fromRemote)) _server_asset_root_path.clear();
                break;
            case EConfig::UPDATE_MODE: {
                // Only local configuration chooses the update mode; a downloaded entry leaves it
                // unchanged.
                if (fromRemote) break;
                static constexpr std::pair<std::string_view, EUpdateMode> kModes[] = {
                    {"request", EUpdateMode::Request},
                    {"auto", EUpdateMode::Auto},
                    {"wifi", EUpdateMode::Wifi},
                    {"off", EUpdateMode::Off}};
                auto it = std::find_if(std::begin(kModes), std::end(kModes),
                                       [&](const auto& m) { return EqualsIgnoreCase(value, m.first); });
                if (it == std::end(kModes)) {
                    // A mistyped mode must not start downloads: it means none.
                    engine::Log::Warning("无效的资源更新模式配置 " + value);
                    assets_update_mode = EUpdateMode::Off;
                } else {
                    assets_update_mode = it->second;
                }
                break;
            }
            case EConfig::WWW_SYNC_NUM:
                // Unparsable text counts as 0, which the clamp raises to 10. "25" stays 25 and
                // "250" becomes 100.
                www_max_num = std::clamp(ParseInt(value).value_or(0), 10, 100);
                break;
            case EConfig::SHOW_LOG:
                show_log = ParseBoolOrFalse(value);
                break;
            case EConfig::SHOW_GUI:
                show_gui = ParseBoolOrFalse(value);
                break;
            case EConfig::TIME_SCALE: {
                std::optional<float> scale = ParseFloat(value);
                // An out-of-range scale is warned about and then treated like unparsable text:
                // both fall back to 1.0, which is applied to the engine clock at once.
                if (scale && (*scale < kMinTimeScale || *scale > kMaxTimeScale)) {
                    engine::Log::Warning("解析配置失败," + key + "=" + value);
                    scale.reset();
                }
                time_scale = scale.value_or(1.0f);
                engine::Time::setTimeScale(time_scale);
                break;
            }
            case EConfig::CLEAN_CACHE:
                clean_cache = ParseBoolOrFalse(value);
                break;
            case EConfig::FORCE_LANGUAGE: {
                // A language stored by ChangeLanguage outranks the configuration.
                if (engine::PlayerPrefs::HasKey(kPreLanguageKey)) break;
                const std::string wanted = ToLower(value);
                auto it = std::find_if(systemLanguage2StringDict.begin(), systemLanguage2StringDict.end(),
                                       [&](const auto& entry) { return entry.second == wanted; });
                // Both sides are lower case, as the constructor fills the table that way, so
                // "English" and "ENGLISH" find the same entry. A name not in the table falls back
                // to the system language.
                if (it != systemLanguage2StringDict.end()) {
                    currentLanguage = it->first;
                } else {
                    currentLanguage = engine::Application::systemLanguage();
                    engine::Log::Error("配置的语言 " + wanted + " 无效,将使用系统语言 " +
                                       std::string(SystemLanguageName(currentLanguage)));
                }
                break;
            }
            case EConfig::ARCHIVE_URL:
                TakeDataKey("ARCHIVE_URL", archive_url, value, fromRemote);
                break;
            case EConfig::PRODUCT_NAME:
                TakeDataKey("PRODUCT_NAME", product_name, value, fromRemote);
                break;
            case EConfig::CLEAN_ARCHIVE:
            case EConfig::REQUEST_MIN_ASSET_VERSION_INFO:
            case EConfig::NONE:
                break;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void VConfig::ChangeLanguage(SystemLanguage target) {
    if (target == currentLanguage) return;
    currentLanguage = target;
    // The stored code is what the constructor restores at the next start, and its presence makes
    // later FORCE_LANGUAGE entries have no effect.
    engine::PlayerPrefs::SetInt(kPreLanguageKey, SystemLanguageCode(target));
}

}  // namespace framework

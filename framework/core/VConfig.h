#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/TypeInfo.h"
#include "engine/runtime/Application.h"

namespace framework {

// Keys recognised in "config.ini"; the member name is the key.
enum class EConfig {
    NONE = 0,
    CDN = 1,
    UPDATE_MODE = 2,
    WWW_SYNC_NUM = 3,
    SHOW_LOG = 4,
    SHOW_GUI = 5,
    TIME_SCALE = 6,
    CLEAN_CACHE = 7,
    CLEAN_ARCHIVE = 8,
    FORCE_LANGUAGE = 9,
    REQUEST_MIN_ASSET_VERSION_INFO = 10,
    // Root address of the save server (http or https).
    ARCHIVE_URL = 11,
    // The product name under which the save server files this game's copies.
    PRODUCT_NAME = 12,
};
std::string_view EConfigName(EConfig key);
// A member name (exact case) or a member's number in decimal.
std::optional<EConfig> ParseEConfig(std::string_view text);

// Whether assets may come from the content server.
enum class EUpdateMode {
    Request = 0,  // always
    Auto = 1,     // whenever a network is reachable
    Wifi = 2,     // only over a local-area network
    Off = 3,      // never
};

// Stored language choices and texts use these fixed codes, so they must never change.
int SystemLanguageCode(engine::SystemLanguage language);
std::optional<engine::SystemLanguage> SystemLanguageFromCode(int code);
std::string_view SystemLanguageName(engine::SystemLanguage language);

// The run configuration: built-in defaults overwritten by the lines of the packaged
// "config.ini", then by the content server's copy.
class VConfig {
    ENGINE_ROOT_TYPE(VConfig)
  public:
    VConfig();
    virtual ~VConfig() = default;
    VConfig(const VConfig&) = delete;
    VConfig& operator=(const VConfig&) = delete;

    const std::string& local_config_file_path() const { return _local_config_file_path; }
    const std::string& pack_asset_root_path();
    const std::string& server_asset_root_path();
    const std::string& server_config_file_path();
    // Evaluated on every call: reachability can change while the game runs.
    bool canGetServerAssets() const;

    // A longer line is refused whole (logged with its length): no setting comes near it.
    static constexpr std::size_t kMaxLineBytes = 4096;
    // A larger file is damage, not settings, and is not read.
    static constexpr std::size_t kMaxFileBytes = std::size_t(1) << 20;
    // The time scales a line may set; others would freeze play or race it.
    static constexpr float kMinTimeScale = 0.1f, kMaxTimeScale = 10.f;

    // Applies the lines of a configuration text in order; bad lines are logged and skipped.
    // `overHttps`: a downloaded text came over https, so it may say where the player's data goes.
    void AttachConfigs(std::string_view configs, bool fromRemote, bool overHttps = false);
    // Reads a configuration file and applies it; false with `error` set when it cannot be read
    // (missing, not a regular file, too large).
    bool AttachConfigFile(const std::string& path, bool fromRemote, std::string& error);

    void ChangeLanguage(engine::SystemLanguage target);

    std::string separator = "=";
    std::string cdn_url;
    EUpdateMode assets_update_mode = EUpdateMode::Wifi;
    int www_max_num = 20;
    bool show_log = true;
    bool show_gui = false;
    float time_scale = 1;
    bool clean_cache = false;
    std::string archive_url;
    std::string product_name;
    engine::SystemLanguage currentLanguage;
    std::map<engine::SystemLanguage, std::string> systemLanguage2StringDict;

  protected:
    // Applies one key; false when it is not a recognised key. A configuration class of the
    // game may add keys here.
    virtual bool OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote);
    // A key that decides where the player's data goes (a server address, the name copies are
    // filed under): a downloaded configuration sets `field` only when it came over https, and
    // the change is logged. True when the value was taken.
    bool TakeDataKey(std::string_view key, std::string& field, const std::string& value, bool fromRemote);

  private:
    bool _attachingOverHttps = false;
    std::string _pack_asset_root_path;
    std::string _server_asset_root_path;
    std::string _local_config_file_path;
    std::string _server_config_file_path;
};

}  // namespace framework

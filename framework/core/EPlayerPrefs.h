#pragma once
#include <string>
#include <string_view>

namespace framework {

// The framework's preference keys. Each member's name is its key in the preference store
// (Archive_bind_platform and Archive_bind_id are save-file keys instead), so names and values
// never change.
enum class EPlayerPrefs {
    Global_volume = 0,
    Music_volume = 1,
    Effect_volume = 2,
    Pre_manifest_version_code = 3,
    Valid_full_manifest_version_code = 4,
    Valid_full_asset_from_remote = 5,
    Pre_language = 6,
    Archive_bind_platform = 7,
    Archive_bind_id = 8,
    CurrentVersionCompleteLaunchTime = 9,
};

// The member's name, which is the key; "" for a value that is no member.
constexpr std::string_view EPlayerPrefsName(EPlayerPrefs key) {
    switch (key) {
        case EPlayerPrefs::Global_volume:
            return "Global_volume";
        case EPlayerPrefs::Music_volume:
            return "Music_volume";
        case EPlayerPrefs::Effect_volume:
            return "Effect_volume";
        case EPlayerPrefs::Pre_manifest_version_code:
            return "Pre_manifest_version_code";
        case EPlayerPrefs::Valid_full_manifest_version_code:
            return "Valid_full_manifest_version_code";
        case EPlayerPrefs::Valid_full_asset_from_remote:
            return "Valid_full_asset_from_remote";
        case EPlayerPrefs::Pre_language:
            return "Pre_language";
        case EPlayerPrefs::Archive_bind_platform:
            return "Archive_bind_platform";
        case EPlayerPrefs::Archive_bind_id:
            return "Archive_bind_id";
        case EPlayerPrefs::CurrentVersionCompleteLaunchTime:
            return "CurrentVersionCompleteLaunchTime";
    }
    return "";
}

inline std::string EPlayerPrefsKey(EPlayerPrefs key) { return std::string(EPlayerPrefsName(key)); }

// Completed launches are counted per app version: the key is the version text + the member name.
inline std::string CurrentVersionCompleteLaunchTimeKey(std::string_view appVersion) {
    return std::string(appVersion) +
           std::string(EPlayerPrefsName(EPlayerPrefs::CurrentVersionCompleteLaunchTime));
}

// The value stored under the app-version key (the version text itself) once that version has
// run; only the key's presence is ever tested.
inline constexpr std::string_view kVersionRanMarker = "标记这个版本是否运行过";

}  // namespace framework

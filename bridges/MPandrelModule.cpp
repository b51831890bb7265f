#include "bridges/MPandrelModule.h"

#include "engine/storage/PlayerPrefs.h"

bool MPandrelModule::CheckAPKVerson() {
    const int online = OnlineUpgradeVersion();
    if (online <= 0) return false;
    const char* key = "check2updateurl";
    const bool seen = engine::PlayerPrefs::HasKey(key);
    const int stored = engine::PlayerPrefs::GetInt(key, 0);
    if (online <= stored) return false;
    engine::PlayerPrefs::SetInt(key, online);
    return seen;
}

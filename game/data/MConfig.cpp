/*
 * Stores the game's own configuration keys in MConfig fields, one key and value per call, and
 * hands every other key to the framework's VConfig. A key matches in any letter case, and a
 * recognised key reports true even when its value is refused. The platform script is taken only
 * from a local configuration, and the reward limit only as a whole non-negative number.
 */
#include "game/data/MConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "bridges/SDKManager.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"

MConfig* MConfig::Get() { return framework::V::GameConfig<MConfig>(); }

bool MConfig::OnGetOneConfig(const std::string& rawKey, const std::string& value, bool fromRemote) {
    std::string key = rawKey;
    // The cast to unsigned char keeps toupper defined for non-ASCII bytes.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    if (key == "SUPPORT_MAIL") {
        support_mail = value;
        return true;
    }
    if (key == "PRIVACY_URL" || key == "TERMS_URL" || key == "SUBSCRIPTION_TERMS_URL") {
        (key == "PRIVACY_URL" ? privacy_url
         : key == "TERMS_URL" ? terms_url
                              : subscription_terms_url) = value;
        return true;
    }
    if (key == "SUPPORT_QQ" || key == "SUPPORT_PHONE" || key == "APP_VERSION") {
        (key == "SUPPORT_QQ" ? support_qq : key == "SUPPORT_PHONE" ? support_phone : app_version) = value;
        return true;
    }
    if (key == "STATS_URL") {
        TakeDataKey(key, stats_url, value, fromRemote);
        return true;
    }
    if (key == "STORE_URL") {
        store_url = value;
        return true;
    }
    if (key == "SOCIAL_PAGE_URL") {
        social_page_url = value;
        return true;
    }
    if (key == "PLATFORM_SCRIPT") {
        // Only the packaged copy may switch the stand-in platform on: a downloaded configuration
        // must not choose a file to read.
        if (fromRemote) {
            engine::Log::Warning("PLATFORM_SCRIPT is ignored in the downloaded configuration");
            return true;
        }
        platform_script = value;
        SDKManager::UsePlatformScript(value);
        return true;
    }
    if (key == "MAX_SDK_REWARD_COINS") {
        int parsed = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // The whole value must be a number that fits an int: "500" passes, while "500x", "-1", an
        // empty value or an overflow leaves the earlier limit in place. Zero passes too, and
        // MEntry::OnGetSDKTaskReward then refuses every reward.
        if (ec != std::errc() || end != value.data() + value.size() || parsed < 0)
            engine::Log::Warning("解析配置失败," + key + "=" + value);
        else
            max_sdk_reward_coins = parsed;
        return true;
    }
    return VConfig::OnGetOneConfig(rawKey, value, fromRemote);
}

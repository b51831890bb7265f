#pragma once
#include <string>

#include "framework/core/VConfig.h"

// The game's run configuration: the framework's keys plus the game's own.
class MConfig : public framework::VConfig {
    ENGINE_TYPE(MConfig, framework::VConfig)
  public:
    // Address that support mails go to; empty: the contact button opens nothing.
    std::string support_mail;
    // The publisher's support contacts the about page shows: messaging-service number, telephone.
    std::string support_qq, support_phone;
    // The version the about page shows; empty: the build's own version.
    std::string app_version;
    // Largest coin amount a reward from the platform side may carry ("config.ini" sets it).
    static constexpr int DEFAULT_MAX_SDK_REWARD_COINS = 100000;
    int max_sdk_reward_coins = DEFAULT_MAX_SDK_REWARD_COINS;
    // The subscription offers' legal pages: privacy policy, terms of service, subscription terms.
    std::string privacy_url, terms_url, subscription_terms_url;
    // Address of the statistics server (http or https); empty: no statistics are sent.
    std::string stats_url;
    // Web address of the app store whose details page the update prompt opens.
    std::string store_url;
    // Web address of the game's social-network page (host and page id) for the festival posts.
    std::string social_page_url;
    // Script of the stand-in platform host, relative to the package folder; empty: no activity.
    std::string platform_script;

    // The game's configuration of the running entry; null before the entry made it.
    static MConfig* Get();

  protected:
    bool OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote) override;
};

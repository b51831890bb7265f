#include "bridges/SDKManager.h"

#include "engine/runtime/Log.h"

void SDKManager::Init() { engine::Log::Info("----->SDKManager::Init()"); }

void SDKManager::ShowBanner(int, const std::string&) { ++_bannerRequests; }

void SDKManager::ShowInterstitial(const std::string& type) {
    ++_interstitialRequests;
    framework::LogInfo("showInterstitial " + type);
}

bool SDKManager::HasRewardAd(const std::string& type) {
    return _activity && _activity->CallBool("hasRewardAd", {type});
}

bool SDKManager::SwitchState(const std::string& switchType) {
    return _activity && _activity->CallBool("switchState", {switchType});
}

bool SDKManager::HasIncentiveVideo(const std::string& type) {
    return HasRewardAd(type) && SwitchState("incentive_ad_2");
}

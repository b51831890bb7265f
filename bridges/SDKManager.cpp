#include "bridges/SDKManager.h"

#include "engine/runtime/Log.h"

void SDKManager::Init() { engine::Log::Info("----->SDKManager::Init()"); }

void SDKManager::ShowBanner(int, const std::string&) { ++_bannerRequests; }

void SDKManager::ShowInterstitial(const std::string& type) {
    ++_interstitialRequests;
    framework::LogInfo("showInterstitial " + type);
}

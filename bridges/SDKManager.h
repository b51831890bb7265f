#pragma once
#include <string>

#include "framework/core/TolvicSingleton.h"

// Least form of the bridge to the publisher's SDK: there is no Android host on the desktop, so
// the calls are logged and go nowhere. It keeps the pacing the game relies on: the banner is
// asked for every frame and shown at most while it has been closed no more than twice.
class SDKManager : public framework::TolvicSingleton<SDKManager> {
    ENGINE_TYPE(SDKManager, framework::TolvicSingleton<SDKManager>)
  public:
    void Init();
    void ShowBanner(int gravity, const std::string& eventType);
    void ShowInterstitial(const std::string& type);

    // How often each was asked for (diagnostics, tests).
    int bannerRequests() const { return _bannerRequests; }
    int interstitialRequests() const { return _interstitialRequests; }

  private:
    int _bannerRequests = 0;
    int _interstitialRequests = 0;
};

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/core/TolvicSingleton.h"

// Least form of the bridge to the publisher's SDK: there is no Android host on the desktop, so
// the calls are logged and go nowhere. It keeps the pacing the game relies on: the banner is
// asked for every frame and shown at most while it has been closed no more than twice.
// The host activity's methods, called by name. None is set off Android; a desktop stand-in or a
// test sets one.
class ISDKActivity {
  public:
    virtual ~ISDKActivity() = default;
    virtual bool CallBool(const std::string& method, const std::vector<std::string>& args) = 0;
};

class SDKManager : public framework::TolvicSingleton<SDKManager> {
    ENGINE_TYPE(SDKManager, framework::TolvicSingleton<SDKManager>)
  public:
    void Init();
    void ShowBanner(int gravity, const std::string& eventType);
    void ShowInterstitial(const std::string& type);
    // Queries of the activity: false without one.
    bool HasRewardAd(const std::string& type);
    bool SwitchState(const std::string& switchType);
    // A rewarded video is ready for the placement and the incentive switch is on.
    bool HasIncentiveVideo(const std::string& type);
    void SetActivity(std::shared_ptr<ISDKActivity> activity) { _activity = std::move(activity); }
    ISDKActivity* activity() const { return _activity.get(); }

    // How often each was asked for (diagnostics, tests).
    int bannerRequests() const { return _bannerRequests; }
    int interstitialRequests() const { return _interstitialRequests; }

  private:
    std::shared_ptr<ISDKActivity> _activity;
    int _bannerRequests = 0;
    int _interstitialRequests = 0;
};

#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/android/PlatformHost.h"
#include "framework/core/TolvicSingleton.h"
#include "framework/core/VTimer.h"

class IAdCallback;
class DravikCallbackManager;
namespace framework {
class VLogic;
}

// The proxy the publisher's SDK answers through ("com.tolvane.adlib.ICallBack"). A message is
// handled as a success result of the same code.
class ICallBack : public engine::PlatformCallback {
  public:
    explicit ICallBack(IAdCallback* receiver) : adCallback(receiver) {}
    void onFailed(int errCode, const std::string& msg) override;
    void onSuccess(int resultCode, const std::string& msg) override;
    void onMessage(int code, const std::string& msg) override;

    IAdCallback* adCallback;
};

// The bridge to the publisher's SDK on the host activity: every operation is an activity call by
// method name. Without an activity every call does nothing and every query answers false or 0.
class SDKManager : public framework::TolvicSingleton<SDKManager> {
    ENGINE_TYPE(SDKManager, framework::TolvicSingleton<SDKManager>)
  public:
    using Action = std::function<void()>;

    void Awake() override;
    void Start() override;

    void Init();
    void SetAdCallBack(std::shared_ptr<ICallBack> callback);

    // The banner rotation, asked once per frame; the arguments are not used.
    void ShowBanner(int gravity, const std::string& eventType);
    void StartShowBanner(int gravity, const std::string& eventType);
    void ShowBannerAction(int gravity, const std::string& eventType);
    void HideBanner();

    void ShowNative(int width, int height, int x, int y, const std::string& page);
    void HideNative();
    bool HasNativeAd(const std::string& type);

    void ShowInterstitial(const std::string& type);
    void ShowVideo(const std::string& type);
    // Shows a rewarded video whose reward `onReward` belongs to `asker`: it runs at most once, and
    // never after the video failed or the asker dropped it (a panel does when it closes).
    void ShowRewardVideo(const std::string& placement, const framework::VLogic* asker, Action onReward);
    void HideVideo();
    bool HasRewardAd(const std::string& type);
    bool SwitchState(const std::string& switchType);
    // A rewarded video is ready and the publisher's switch for it is on.
    bool HasIncentiveVideo(const std::string& type);

    void Pay(const std::string& productId);
    void UseRedemptionCode(const std::string& redemptionCode);
    void CheckPay();
    float GetPayAmount();
    bool ShowAdTip();
    void GotoMarket();
    void Share();
    void ShowExit();
    void ShowPrivatePolicy();
    void GetStandardTime();
    bool CanRate();
    void StartLevel(const std::string& level);
    void FailLevel(const std::string& level);
    void FinishLevel(const std::string& level);
    void RunOnUIThread(std::function<void()> runnable);

    // A short toast with this text; an empty text shows "error".
    void ShowAndroidToast(const std::string& data);

    // Makes the scripted stand-in host current, from a script file relative to the package
    // folder; empty: the device without an activity. A host chosen on the command line stays.
    static void UsePlatformScript(const std::string& path);

    // One-shot callbacks by key (kept by the result receiver).
    void AddAction(const std::string& key, Action action);
    void RemoveAction(const std::string& key);

    bool isBannerShow = false;
    int bannerShowTime = 25;
    int bannerRelaxTime = 5;
    bool bannerRelax = false;
    bool isShowNative = false;

  private:
    static engine::PlatformHost& Host() { return engine::PlatformHost::Current(); }
    bool activity() const { return Host().hasActivity(); }
    void Call(const std::string& method, const engine::BoxedArgs& args = {});
    bool AdFree() const;
    DravikCallbackManager* Requests() const;

    std::optional<framework::VTimer> bannerTimer;
};

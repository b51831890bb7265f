#pragma once
#include <optional>
#include <string>

#include "engine/android/PlatformHost.h"
#include "framework/core/TolvicSingleton.h"

// The bridge to the maker's SDK: static calls on four of its classes, found by name on the
// platform side. Calls that show or hide something are posted to the platform's UI thread; the
// questions, online parameters, offer wall and analytics run on the calling (main) thread. A class
// the platform does not have is skipped and answers the type's default.
class TolvicSdk : public framework::TolvicSingleton<TolvicSdk> {
    ENGINE_TYPE(TolvicSdk, framework::TolvicSingleton<TolvicSdk>)
  public:
    // The maker SDK's classes on the platform side.
    static constexpr const char* SDK_CLASS = "tolvic.android.sdk.TolvicSDK";
    static constexpr const char* UMENG_CLASS = "tolvic.android.sdk.TolvicAnalytics";
    static constexpr const char* UMENG_EVENT_CLASS = "tolvic.android.sdk.TolvicAnalyticsEvent";
    static constexpr const char* FACEBOOK_LIKE_CLASS = "tolvic.android.sdk.TolvicLike";
    static constexpr const char* EXIT_LISTENER_CLASS = "tolvic.android.sdk.QSDKExitListener";

    void InitSDKPlanformAD();
    void ShowExit();
    void ShowInterstitial();
    void ShowInterstitial(int type);
    void BeginShowInterstitial();
    void SetHomeShowInterstitial(int type);
    void ShowNative(int width, int height, int x, int y, const std::string& page);
    void HideNative();
    void ShowBanner();
    void ShowBannerTop();
    void HideBanner();
    void ShowVideo();
    void Exit();

    bool HasVideo();
    // Empty without an activity; none when the platform lacks the SDK class.
    std::optional<std::string> GetOnlineParam(const std::string& key);
    bool HasTaskList();
    void ShowTaskOffer(const std::string& enterType);
    void StatisticalWindowEvent(const std::string& type);
    bool GetCheckCtrl();

    void startLevel(const std::string& eventId);
    void finishLevel(const std::string& eventId);
    void failLevel(const std::string& eventId);
    void UMAnalayzForPaySuccess(double money, const std::string& itemID, int number, double gameMoney,
                                int source);
    void UMAnalayzForPay(double cash, double coin);
    void UMSetPlayerLevel(int level);
    void UMUse(const std::string& item, int amount, double price);
    void onEvent(const std::string& eventId);
    void onEvent(const std::string& eventId, const std::string& param);
    void OpenFacebook(const std::string& url);

    // A short toast with this text; an empty text shows "error".
    void ShowAndroidToast(const std::string& data);

    int _nativeWidth = 0, _nativeHeight = 0, _nativeX = 0, _nativeY = 0;
    static inline bool _isInitPlanformAD = false;

  private:
    static engine::PlatformHost& Host() { return engine::PlatformHost::Current(); }
    static bool activity() { return Host().hasActivity(); }
    // Posts a static call of the SDK class to the UI thread; nothing without an activity.
    void Post(const std::string& method, engine::BoxedArgs args);
    // A static call now; none when the class is missing.
    static engine::Boxed SafeCall(const char* className, const std::string& method,
                                  const engine::BoxedArgs& args);
    static bool SafeCallBool(const char* className, const std::string& method, const engine::BoxedArgs& args);
};

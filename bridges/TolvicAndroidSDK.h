#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/android/PlatformHost.h"
#include "framework/core/TolvicSingleton.h"
#include "framework/core/VCallBackModule.h"

// Receiver of the maker SDK's messages, which the platform sends by method name to the object
// "(singleton) TolvicAndroidSDK" on the main thread. It raises six events the game binds.
class TolvicAndroidSDK : public framework::TolvicSingleton<TolvicAndroidSDK>,
                         public engine::PlatformMessageReceiver {
    ENGINE_TYPE(TolvicAndroidSDK, framework::TolvicSingleton<TolvicAndroidSDK>)
  public:
    using Action = std::function<void()>;
    using AdEvent = framework::VMulticast<const std::string&, const std::string&>;
    static inline framework::VMulticast<const std::string&, int> OnGetTaskRewardsCallBack;
    static inline AdEvent OnClickInterstitialADCallBack;
    static inline AdEvent OnCloseInterstitialADCallBack;
    static inline AdEvent OnClickVideoADCallBack;
    static inline AdEvent OnRewardVideoADCallBack;
    static inline AdEvent OnCloseVideoADCallBack;

    // Makes the receiver where the platform side can send messages (a device with an activity).
    static void EnsureReceiver();

    void SetVideoCallBack(Action rewardedAction, Action closedAciton);
    void SetIntertialADClosedCallback(Action action);

    void GetSDKMessage(const std::string& text);
    void GetExitListenerCallBack(const std::string& text);
    void GetGDRPListenerCallBack(const std::string& text);
    void GetTaskRewardsCallBack(const std::string& text);

    bool ReceivePlatformMessage(const std::string& method, const std::string& arg) override;

  private:
    std::map<std::string, Action> _dict2VideoCallBack;
    std::map<std::string, Action> _dict2IsAdCallBack;
};

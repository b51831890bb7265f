#pragma once
#include <string>

#include "framework/core/VCallBackModule.h"

// Receiver of the maker SDK's messages. Its Android class handles are never set, so no message
// arrives; the events exist so the game can bind its handlers.
class TolvicAndroidSDK {
  public:
    using AdEvent = framework::VMulticast<const std::string&, const std::string&>;
    static inline framework::VMulticast<const std::string&, int> OnGetTaskRewardsCallBack;
    static inline AdEvent OnClickInterstitialADCallBack;
    static inline AdEvent OnCloseInterstitialADCallBack;
    static inline AdEvent OnClickVideoADCallBack;
    static inline AdEvent OnRewardVideoADCallBack;
    static inline AdEvent OnCloseVideoADCallBack;
};

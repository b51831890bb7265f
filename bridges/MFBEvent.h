#pragma once
#include <string>

// Analytics hooks. Least form: the parameters are kept in memory, nothing is sent.
class MFBEvent {
  public:
    static void LogLoginEvent(const std::string& level, int coin);
    static void InterClickCallBack(const std::string& adType, const std::string& eventName);
    static void InterCloseCallBack(const std::string& adType, const std::string& eventName);
    static void VideoClickCallBack(const std::string& adType, const std::string& eventName);
    static void VideoRewardCallBack(const std::string& adType, const std::string& eventName);
    static void VideoCloseCallBack(const std::string& adType, const std::string& eventName);
    // The origin reported with the next purchase.
    static void SetLogPurchaseMSG(const std::string& position, int state);

    // The "Clicking" parameters of the interstitial and the video events.
    static inline std::string interClicking;
    static inline std::string videoClicking;
    static inline std::string PurchaseMSGPos;
    static inline std::string PurchaseMSGstate;
};

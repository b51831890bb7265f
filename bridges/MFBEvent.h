/*
 * Keeps its state in static members, so callers need no instance and the values outlast any one
 * screen. Two maps hold the interstitial and the video parameters under the same three keys, and
 * two strings hold the purchase prompt's place and state. The hooks with empty bodies leave all of
 * this untouched.
 */
#pragma once
#include <map>
#include <string>

// Named points at which the screens report ad, purchase and design events. Nothing is sent; the
// last ad click outcomes and the last purchase prompt's place and state are kept.
class MFBEvent {
  public:
    // These are the keys of both maps below. Use the constants rather than literals, because
    // operator[] on a std::map quietly adds an entry for a misspelt key.
    static constexpr const char* ImpressionPosition = "ImpressionPosition";
    static constexpr const char* ImpressionDate = "ImpressionDate";
    static constexpr const char* Clicking = "Clicking";

    // All three keys are filled from the start, so a lookup made before any ad still finds a
    // value.
    static inline std::map<std::string, std::string> InTerstitialParams = {
        {ImpressionPosition, "GameStart"}, {Clicking, "close"}, {ImpressionDate, "-1thDay"}};
    static inline std::map<std::string, std::string> VideoParams = {
        {ImpressionPosition, "GameStart"}, {Clicking, "close"}, {ImpressionDate, "-1thDay"}};
    static inline bool _InterIsReady2Send = false;
    static inline bool _VideoIsReady2Send = false;
    static inline int _preLoginDay = -1;
    static inline std::string PurchaseMSGPos = "Shop";
    // Kept as text although SetLogPurchaseMSG takes the state as an int, so compare it with "0"
    // and not with 0.
    static inline std::string PurchaseMSGstate = "0";

    static void InterClickCallBack(const std::string& type, const std::string& event);
    static void InterCloseCallBack(const std::string& type, const std::string& event);
    static void VideoClickCallBack(const std::string& type, const std::string& event);
    static void VideoRewardCallBack(const std::string& type, const std::string& event);
    static void VideoCloseCallBack(const std::string& type, const std::string& event);
    static void setInterClicking(const std::string& result);
    static void setVideoClicking(const std::string& result);
    static void SetLogPurchaseMSG(const std::string& position, int state);

    // Hooks without effect.
    static void LogInterstitalStartLevel() {}
    // Takes and returns nothing, so that its address fits the hook field of an ad placement row.
    static void LogInterstitalGameOver() {}
    static void LogInterstitalGameOverNext() {}
    static void LogInterstitalInGameQuit() {}
    static void LogInterstitalGameReplay() {}
    static void LogInterstitalPause() {}
    static void LogBannerFight() {}
    static void LogVideoOver() {}
    static void LogVideoHome() {}
    static void LogVideoBoxAgain() {}
    // The parameters are unnamed because the body ignores them; callers still have to build the
    // strings.
    static void LogSubPopEvent(const std::string&, const std::string&) {}
    static void LogLoginEvent(const std::string&, int) {}
    static void LogInterstitalGameResultAuit() {}
    static void LogNativePause() {}
    static void LogNativeOver() {}
    static void LogVideoStart() {}
    static void LogVideoLogin() {}
    static void LogVideoRevive() {}
    static void LogVideoShop() {}
    static void SendInterEvent() {}
    static void SendVideoEvent() {}
    static void LogPurchaseMSGEvent(int, const std::string&, const std::string&) {}
};

// Design-event hooks; they build their event text and send nothing.
class MGAEvent {
  public:
    static void DesignSuperAim_new(const std::string& second);
    static void DesignSuperAim(const std::string& second, const std::string& third);
    static void DesignRevive(const std::string&) {}
};

#pragma once
#include <functional>
#include <optional>
#include <string>

// The one way into the maker's SDK: forwards to TolvicSdk, reads online parameters (groups of
// {key=value} entries), holds the banner and icon rules and builds the support mail.
class TolvicSDKUtil {
  public:
    static constexpr const char* IN_APP_OPTS = "in_app_opts";
    static constexpr const char* RATE_POP = "rate_pop";
    static constexpr const char* RATE_POP_TYPE = "rate_pop_type";
    static constexpr const char* GUIDE_ICON_SWT = "guide_icon_swt";
    static constexpr const char* RESULT_ICON_SWT = "result_icon_swt";
    static constexpr const char* GUIDE_ICON_TYPE = "guide_icon_type";
    static constexpr const char* IN_APP_AD_OPTS = "in_app_ad_opts";
    static constexpr const char* INTERSTITIAL_START = "interstitial_start";
    static constexpr const char* AD_INTERSTITIAL = "ad_interstitial";
    static constexpr const char* BANNER_START = "banner_start";
    static constexpr const char* AD_BANNER = "ad_banner";
    static constexpr const char* AD_NATIVE = "ad_native";
    static constexpr const char* NATIVE_START = "native_start";

    // A group's text ("" without an activity or when the platform has no such group).
    static std::string TolvicGetOnlineParam(const std::string& key);
    // The value of keyStr in a group's text, or "".
    static std::string ParseUMengOnlineConfig(const std::string& str, const std::string& keyStr);
    // The whole number of a key in a group; none when the key is missing or does not parse.
    static std::optional<int> ParseOnlineInt(const std::string& group, const char* key);

    static void TolvicShowInterstitial();
    static void TolvicShowInterstitial(int type);
    static bool TolvicHasVideo();
    static void TolvicShowVideo();
    static void TolvicShowBanner(int type);
    static void TolvicShowNative(int width, int height, int x, int y);
    static void TolvicHideNative();
    static void TolvicHideBanner();
    static void TolvicSetShowHomeAD(int need2show);
    static bool HasTaskOffer();
    static void ShowTaskOffer(const std::string& enterType);
    static void TolvicShowExit();
    static void TolvicOnEvent(const std::string& id);
    static void TolvicOnEvent(const std::string& id, const std::string& param);
    static void TolvicStartLevel(const std::string& level);
    static void TolvicFinishLevel(const std::string& level);
    static void TolvicFailLevel(const std::string& level);
    static void TolvicUMSetPlayerLevel(int level);
    static void TolvicUMUse(const std::string& item, int amount, double price);
    static void TolvicUMAnalayzForPaySuccess(double money, const std::string& itemID, int number,
                                             double gameMoney, int source);
    static void TolvicUMAnalysisForPay(double cash, double coin);
    static bool TolvicGetCheckCtrl();
    static void OpenFaceboolURL(const std::string& url);

    // The banner rule of "in_app_ad_opts"; true when it showed the banner.
    static bool ShowBannerAD(int playTrack, bool isShowOrRate, int bannerType);
    // The interstitial and native rules of "in_app_ad_opts" (no screen uses them); true when the
    // ad was asked for. With a key, that key replaces "ad_interstitial" / "ad_banner".
    static bool ShowInterstialAD(int playTrack, bool isShowOrRate, int type);
    static bool ShowInterstialAD(int playTrack, bool isShowOrRate, int type, const std::string& key);
    static bool ShowNativeAD(int playTrack, bool isShowOrRate, int width, int height, int x, int y);
    static void ShowBannerAD(int playTrack, bool isShowOrRate, int bannerType, const std::string& key);
    // The rating rule of "in_app_opts" (no screen uses it).
    static bool ShowRateBoard(int playTrack, bool isShowOrRate, bool& isShow5StarPanel);
    // The cross-promotion icon type of "in_app_opts" for home and the level end; -1: none.
    static int GetInfo2HomeIcon();
    static int GetInfo2OverIcon();

    // Opens a mail to the support address with the product, version, device and system in the
    // subject. Nothing opens without a support address; false when no mail program took the link.
    static bool SendEmailToUS();
    static bool SendEmailToUS(const std::string& content);
    // "mailto:" link of a support mail; empty without a support address.
    static std::string SupportMailLink(const std::string& body);

    // Opens a link through the link opener; false when nothing took it.
    static bool OpenLink(const std::string& url);

    using LinkOpener = std::function<bool(const std::string& url)>;
    // Where links go; the desktop's handler unless a test sets another. Null restores it.
    static void SetLinkOpener(LinkOpener opener);

  private:
    static bool BannerRule(int playTrack, bool isShowOrRate, int bannerType, const char* key);
};

/*
 * Holds names and numbers as compile-time constants, with no state and no logic. As inline
 * constants they can be included by many source files without clashing definitions. The values are
 * a contract with the host side, so changing a text or number here needs the same change there.
 * Names are char pointers, so compare their text: == would compare addresses.
 */
#pragma once

// Names and codes shared with the publisher's SDK on the host activity.
namespace AdConstants {

// Ad types
inline constexpr const char* TYPE_INTERSTITIAL = "interstitial";
inline constexpr const char* TYPE_VIDEO = "video";

// Ad event method names
inline constexpr const char* MT_onAdError = "onAdError";
inline constexpr const char* MT_onAdShow = "onAdShow";
inline constexpr const char* MT_onAdClicked = "onAdClicked";
inline constexpr const char* MT_onAdClosed = "onAdClosed";
inline constexpr const char* MT_onRewarded = "onRewarded";

// Keys of the one-shot callbacks
inline constexpr const char* KEY_ACTION_VIDEO = "video";
// The video and interstitial keys repeat the texts of TYPE_VIDEO and TYPE_INTERSTITIAL but are
// separate constants, so editing one leaves its twin unchanged.
inline constexpr const char* KEY_ACTION_INTERSTITIAL = "interstitial";
inline constexpr const char* KEY_ACTION_RATE = "rate";
inline constexpr const char* KEY_ACTION_STANDARDTIME = "standardTime";
inline constexpr const char* KEY_ACTION_FAILED = "failed";
inline constexpr const char* KEY_ACTION_PAY_COINS = "payCoins";
inline constexpr const char* KEY_ACTION_REDEEM = "redeem";
inline constexpr const char* KEY_ACTION_NATIVEAD = "native_ad";

// Placement (page) names
inline constexpr const char* PAGE_GIFT = "gift";
inline constexpr const char* PAGE_HOME = "home";
inline constexpr const char* PAGE_MAIN = "main";
inline constexpr const char* PAGE_SUCCESS = "success";
// Same text as KEY_ACTION_FAILED, so "failed" alone does not tell a page from a callback key.
inline constexpr const char* PAGE_FAIL = "failed";
inline constexpr const char* PAGE_PAUSE = "pause";
inline constexpr const char* PAGE_EXIT = "exit";
inline constexpr const char* PAGE_LOADING = "loading";
inline constexpr const char* PAGE_OTHER = "other";
inline constexpr const char* PAGE_PASS = "pass";
inline constexpr const char* PAGE_SWITCHIN = "switchin";
inline constexpr const char* PAGE_APPOUT = "appout";
inline constexpr const char* PAGE_FREE = "free";
inline constexpr const char* PAGE_ADDBALL = "addball";
inline constexpr const char* PAGE_RELIVE = "relive";
inline constexpr const char* PAGE_NOACTION = "noaction";
inline constexpr const char* PAGE_INCENTIVE_AD = "incentive_ad_2";
inline constexpr const char* PAGE_END = "end";
inline constexpr const char* PAGE_TRYOUT = "tryout";
inline constexpr const char* PAGE_ITEMS = "items";
inline constexpr const char* PAGE_SIGNIN = "signin";

// Switch names
inline constexpr const char* SWITCH_KEFU = "kefu";
// The text differs from KEY_ACTION_RATE, which is "rate"; the two are not interchangeable.
inline constexpr const char* SWITCH_RATE = "showMarket";

// Banner gravity
inline constexpr int GRAVITY_BOTTOM = 1;
// Own numbering, not that of android.view.Gravity, where TOP is 48 and BOTTOM is 80.
inline constexpr int GRAVITY_TOP = 2;

// Result codes
inline constexpr int RESULT_CODE_INTERSTITIAL = 3;
// The codes have gaps (6 is followed by 11), so each is written out and adding one shifts no
// other.
inline constexpr int RESULT_CODE_VIDEO = 5;
inline constexpr int RESULT_CODE_CLOSE_BANNER = 6;
inline constexpr int RESULT_CODE_GOTOMSRKET = 11;
inline constexpr int RESULT_CODE_SHARE = 12;
inline constexpr int RESULT_CODE_STANDARDTIME = 13;
inline constexpr int RESULT_CODE_SHOWNATIVEAD = 14;
inline constexpr int RESULT_CODE_REDEEMED = 1000;
inline constexpr int RESULT_CODE_PAID = 2001;

// Error codes
inline constexpr int ERROR_CODE_FAILED = 1001;
// Error codes lie between RESULT_CODE_REDEEMED (1000) and RESULT_CODE_PAID (2001), so a range test
// cannot separate errors from results; compare exact values.
inline constexpr int ERROR_CODE_REDEEM_REFUSED = 1003;

}  // namespace AdConstants

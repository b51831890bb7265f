/*
 * Gives the game static calls into TolvicSdk and decides from online parameters when ads, the
 * rating board and icons may appear. A rule fetches its group text once with TolvicGetOnlineParam,
 * reads single keys out of it with ParseUMengOnlineConfig, and passes the ad rules through
 * PassesStart before the key that controls the ad. Without an SDK object the forwards do nothing
 * and the group text is empty, so the ad rules show nothing. Support mail is built as a link and
 * leaves through OpenLink, whose replaceable opener is the one piece of state kept here.
 */
#include "bridges/TolvicSDKUtil.h"

#include <cmath>
#include <optional>

#include "bridges/BridgeText.h"
#include "bridges/TolvicSdk.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "game/data/MConfig.h"

namespace {

// The static is built at first use, so it is ready even if another static's constructor asks for
// it. Callers get a reference, which lets SetLinkOpener assign through it.
TolvicSDKUtil::LinkOpener& Opener() {
    static TolvicSDKUtil::LinkOpener opener;
    return opener;
}

// Runs f only when the SDK object exists. Functions that return a value set their default before
// the call, and that default is the answer without an SDK.
template <class F>
void WithSdk(F&& f) {
    if (TolvicSdk* sdk = TolvicSdk::Instance()) f(*sdk);
}

// Dropped everywhere in an entry, not just at its ends: a value written "a b" is read as "ab".
bool IsDropped(char c) { return c == ' ' || c == '\n' || c == '\t'; }

std::optional<int> IntOf(const std::string& group, const char* key) {
    return TolvicSDKUtil::ParseOnlineInt(group, key);
}

// Form-style escaping (letters, digits and -_.!*() kept, a space as "+"), then every "+" as
// "%20", so mail programs show spaces.
std::string MailEscape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string form;
    for (char ch : text) {
        // Unsigned, so that bytes from 0x80 up pass the shift below as 8 to 15 and index kHex
        // correctly; a negative char would not.
        const auto b = static_cast<unsigned char>(ch);
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                          b == '-' || b == '_' || b == '.' || b == '!' || b == '*' || b == '(' || b == ')';
        if (kept) {
            form += ch;
        } else if (b == ' ') {
            form += '+';
        } else {
            // Each byte becomes two hex digits: a line feed, 0x0A, gives "%0A", and a UTF-8
            // character gives one group per byte.
            form += '%';
            form += kHex[b >> 4];
            form += kHex[b & 0x0F];
        }
    }
    std::string out;
    // Each "+" left here stands for a space, because a plus sign in the text has already become
    // "%2B".
    for (char ch : form) out += ch == '+' ? std::string("%20") : std::string(1, ch);
    return out;
}

}  // namespace

// ---- online parameters ----

std::string TolvicSDKUtil::TolvicGetOnlineParam(const std::string& key) {
    std::optional<std::string> text;
    WithSdk([&](TolvicSdk& sdk) { text = sdk.GetOnlineParam(key); });
    // A missing SDK object and a platform answer that is not text both end as "", so callers see
    // one "no parameters" case.
    return text.value_or("");
}

std::optional<int> TolvicSDKUtil::ParseOnlineInt(const std::string& group, const char* key) {
    int value = 0;
    // A missing key arrives here as empty text. Keeping "none" apart from 0 matters to the rules:
    // a missing start key lets an ad through, while a start of 0 can hold it back.
    if (!bridge_text::ParseWhole(ParseUMengOnlineConfig(group, key), value)) return std::nullopt;
    return value;
}

// Walks the text once, collecting a key up to the first "=" of an entry and a value after it, and
// compares the whole key at "}". For "{rate_pop=3}{rate_pop_type=1}" and "rate_pop_type", the
// first entry is discarded at its "}" and the second returns "1".
std::string TolvicSDKUtil::ParseUMengOnlineConfig(const std::string& str, const std::string& keyStr) {
    if (str.empty() || keyStr.empty()) {
        engine::Log::Info("PandrelOnlineConfigSTR is unable !");
    } else {
        bool inEntry = false, inValue = false;
        std::string key, value;
        for (char c : str) {
            if (c == '{') {
                inEntry = true;
            } else if (c == '}') {
                // The first matching entry wins when a key is repeated. An entry is judged only at
                // its "}", so one that is never closed is not found.
                if (key == keyStr) return value;
                key.clear();
                value.clear();
                inEntry = inValue = false;
            } else if (c == '=' && inEntry && !inValue) {
                inValue = true;
            } else if (!IsDropped(c) && inEntry && !inValue) {
                key += c;
            } else if (!IsDropped(c) && inValue) {
                // Later "=" signs land here and belong to the value: "{a=b=c}" gives "b=c" for
                // "a".
                value += c;
            }
        }
    }
    // Reached for empty input as well as for a key that no entry has.
    engine::Log::Info("Can't Get " + keyStr + " OnlineSTR");
    return "";
}

// ---- forwards ----

void TolvicSDKUtil::TolvicShowInterstitial() {
    WithSdk([](TolvicSdk& s) { s.ShowInterstitial(); });
}
void TolvicSDKUtil::TolvicShowInterstitial(int type) {
    WithSdk([type](TolvicSdk& s) { s.ShowInterstitial(type); });
}
bool TolvicSDKUtil::TolvicHasVideo() {
    bool has = false;
    WithSdk([&](TolvicSdk& s) { has = s.HasVideo(); });
    return has;
}
void TolvicSDKUtil::TolvicShowVideo() {
    WithSdk([](TolvicSdk& s) { s.ShowVideo(); });
}
void TolvicSDKUtil::TolvicShowBanner(int type) {
    // Only type 1 asks for the top banner; any other number takes the default position.
    WithSdk([type](TolvicSdk& s) { type == 1 ? s.ShowBannerTop() : s.ShowBanner(); });
}
void TolvicSDKUtil::TolvicShowNative(int width, int height, int x, int y) {
    // TolvicSdk::ShowNative ignores its last argument, so the text passed here has no effect.
    WithSdk([&](TolvicSdk& s) { s.ShowNative(width, height, x, y, ""); });
}
void TolvicSDKUtil::TolvicHideNative() {
    WithSdk([](TolvicSdk& s) { s.HideNative(); });
}
void TolvicSDKUtil::TolvicHideBanner() {
    WithSdk([](TolvicSdk& s) { s.HideBanner(); });
}
void TolvicSDKUtil::TolvicSetShowHomeAD(int need2show) {
    WithSdk([need2show](TolvicSdk& s) { s.SetHomeShowInterstitial(need2show); });
}
bool TolvicSDKUtil::HasTaskOffer() {
    bool has = false;
    WithSdk([&](TolvicSdk& s) { has = s.HasTaskList(); });
    return has;
}
void TolvicSDKUtil::ShowTaskOffer(const std::string& enterType) {
    WithSdk([&](TolvicSdk& s) { s.ShowTaskOffer(enterType); });
}
void TolvicSDKUtil::TolvicShowExit() {
    WithSdk([](TolvicSdk& s) { s.ShowExit(); });
}
void TolvicSDKUtil::TolvicOnEvent(const std::string& id) {
    WithSdk([&](TolvicSdk& s) { s.onEvent(id); });
}
void TolvicSDKUtil::TolvicOnEvent(const std::string& id, const std::string& param) {
    WithSdk([&](TolvicSdk& s) { s.onEvent(id, param); });
}
void TolvicSDKUtil::TolvicStartLevel(const std::string& level) {
    WithSdk([&](TolvicSdk& s) { s.startLevel(level); });
}
void TolvicSDKUtil::TolvicFinishLevel(const std::string& level) {
    WithSdk([&](TolvicSdk& s) { s.finishLevel(level); });
}
void TolvicSDKUtil::TolvicFailLevel(const std::string& level) {
    WithSdk([&](TolvicSdk& s) { s.failLevel(level); });
}
void TolvicSDKUtil::TolvicUMSetPlayerLevel(int level) {
    WithSdk([level](TolvicSdk& s) { s.UMSetPlayerLevel(level); });
}
void TolvicSDKUtil::TolvicUMUse(const std::string& item, int amount, double price) {
    WithSdk([&](TolvicSdk& s) { s.UMUse(item, amount, price); });
}
void TolvicSDKUtil::TolvicUMAnalayzForPaySuccess(double money, const std::string& itemID, int number,
                                                 double gameMoney, int source) {
    WithSdk([&](TolvicSdk& s) { s.UMAnalayzForPaySuccess(money, itemID, number, gameMoney, source); });
}
void TolvicSDKUtil::TolvicUMAnalysisForPay(double cash, double coin) {
    WithSdk([&](TolvicSdk& s) { s.UMAnalayzForPay(cash, coin); });
}
bool TolvicSDKUtil::TolvicGetCheckCtrl() {
    // True without an SDK object, the same answer TolvicSdk gives without an activity.
    // ShowRateBoard then leaves the five-star panel off.
    bool check = true;
    WithSdk([&](TolvicSdk& s) { check = s.GetCheckCtrl(); });
    return check;
}
void TolvicSDKUtil::OpenFaceboolURL(const std::string& url) {
    WithSdk([&](TolvicSdk& s) { s.OpenFacebook(url); });
}

// ---- rules ----

namespace {

// The start gate of the ad rules: false when the rule must not run yet.
bool PassesStart(const std::string& group, const char* startKey, int playTrack, bool isShowOrRate) {
    const auto start = IntOf(group, startKey);
    // A missing start key passes. A start of 3 blocks playTrack 2 and passes 3, and a start of 0
    // passes only when isShowOrRate is true.
    return !start || !(*start > playTrack || (*start == 0 && !isShowOrRate));
}

// The share rule of "ad_interstitial" and "ad_native": below 1 a chance, from 1 on an interval.
bool ShareSays(const std::string& group, const std::string& key, int playTrack) {
    double x = 0;
    if (!bridge_text::ParseWhole(TolvicSDKUtil::ParseUMengOnlineConfig(group, key), x) || x <= 0)
        return false;
    // 0.3 passes when the random draw is 0.3 or lower, so a larger share shows the ad more often.
    if (x < 1) return x >= engine::Random::Value();
    // Rounding up keeps the interval whole and at least 1, so the remainder below never divides by
    // zero. For 2.5 the interval is 3, and playTrack 0, 3 and 6 pass.
    const int every = static_cast<int>(std::ceil(x));
    return playTrack % every == 0;
}

}  // namespace

bool TolvicSDKUtil::ShowInterstialAD(int playTrack, bool isShowOrRate, int type) {
    return ShowInterstialAD(playTrack, isShowOrRate, type, AD_INTERSTITIAL);
}

bool TolvicSDKUtil::ShowInterstialAD(int playTrack, bool isShowOrRate, int type, const std::string& key) {
    const std::string group = TolvicGetOnlineParam(IN_APP_AD_OPTS);
    // The start gate comes first, so no random number is drawn while the ad is still held back.
    if (!PassesStart(group, INTERSTITIAL_START, playTrack, isShowOrRate) || !ShareSays(group, key, playTrack))
        return false;
    TolvicShowInterstitial(type);
    return true;
}

bool TolvicSDKUtil::ShowNativeAD(int playTrack, bool isShowOrRate, int width, int height, int x, int y) {
    const std::string group = TolvicGetOnlineParam(IN_APP_AD_OPTS);
    if (!PassesStart(group, NATIVE_START, playTrack, isShowOrRate) || !ShareSays(group, AD_NATIVE, playTrack))
        return false;
    TolvicShowNative(width, height, x, y);
    return true;
}

bool TolvicSDKUtil::ShowRateBoard(int playTrack, bool isShowOrRate, bool& isShow5StarPanel) {
    // Written before the early returns, so the caller reads false whenever the board is not shown.
    isShow5StarPanel = false;
    if (isShowOrRate) return false;
    const std::string group = TolvicGetOnlineParam(IN_APP_OPTS);
    const auto r = IntOf(group, RATE_POP);
    // A rate_pop of 5 refuses playTrack 4 and accepts 5 and every later one; 0 turns the board
    // off.
    if (!r || *r == 0 || *r > playTrack) return false;
    // An empty optional does not equal 1, so a missing type means no five-star panel. The platform
    // is asked for its check switch only when the type is 1.
    isShow5StarPanel = IntOf(group, RATE_POP_TYPE) == 1 && !TolvicGetCheckCtrl();
    return true;
}

void TolvicSDKUtil::ShowBannerAD(int playTrack, bool isShowOrRate, int bannerType, const std::string& key) {
    // Same rule with the caller's key in place of "ad_banner"; whether a banner was shown is not
    // reported.
    BannerRule(playTrack, isShowOrRate, bannerType, key.c_str());
}

bool TolvicSDKUtil::ShowBannerAD(int playTrack, bool isShowOrRate, int bannerType) {
    return BannerRule(playTrack, isShowOrRate, bannerType, AD_BANNER);
}

// The value of the key picks the action: 0 hides the banner, 2 shows it only when isShowOrRate is
// true, and any other number shows it. A closed start gate or a missing key returns before that,
// so a banner already on screen is left alone.
bool TolvicSDKUtil::BannerRule(int playTrack, bool isShowOrRate, int bannerType, const char* key) {
    const std::string group = TolvicGetOnlineParam(IN_APP_AD_OPTS);
    engine::Log::Info(std::string(IN_APP_AD_OPTS) + " = " + group);
    if (!PassesStart(group, BANNER_START, playTrack, isShowOrRate)) return false;
    const auto v = IntOf(group, key);
    if (!v) return false;
    if (*v == 0) {
        TolvicHideBanner();
        return false;
    }
    if (*v == 2 && !isShowOrRate) return false;
    TolvicShowBanner(bannerType);
    return true;
}

namespace {
// Home and level end have their own switches but share guide_icon_type. A switch that is missing
// or not above 0 gives -1, and so does a missing type.
int IconType(const char* switchKey) {
    const std::string group = TolvicSDKUtil::TolvicGetOnlineParam(TolvicSDKUtil::IN_APP_OPTS);
    const auto on = IntOf(group, switchKey);
    if (!on || *on <= 0) return -1;
    return IntOf(group, TolvicSDKUtil::GUIDE_ICON_TYPE).value_or(-1);
}
}  // namespace

int TolvicSDKUtil::GetInfo2HomeIcon() { return IconType(GUIDE_ICON_SWT); }
int TolvicSDKUtil::GetInfo2OverIcon() { return IconType(RESULT_ICON_SWT); }

// ---- support mail ----

std::string TolvicSDKUtil::SupportMailLink(const std::string& body) {
    const MConfig* config = MConfig::Get();
    if (!config || config->support_mail.empty()) return {};
    const std::string subject = config->product_name + "(" + engine::Application::version() + " ," +
                                engine::Application::deviceModel() + " ," +
                                engine::Application::operatingSystem() + ")";
    // Only the subject and body are escaped; the address goes in as configured, so it must already
    // be valid in a link.
    return "mailto:" + config->support_mail + "?subject=" + MailEscape(subject) + "&body=" + MailEscape(body);
}

bool TolvicSDKUtil::SendEmailToUS() { return SendEmailToUS("Please write down your idea\nThanks! "); }

bool TolvicSDKUtil::SendEmailToUS(const std::string& content) {
    const std::string link = SupportMailLink(content);
    if (link.empty()) {
        engine::Log::Warning("SendEmailToUS: no support address is configured");
        return false;
    }
    return OpenLink(link);
}

bool TolvicSDKUtil::OpenLink(const std::string& url) {
    // An empty opener means the system handler, which is why setting null restores it.
    return Opener() ? Opener()(url) : engine::Application::OpenURL(url);
}

void TolvicSDKUtil::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

/*
 * Carries the game's SDK requests to static Java methods through the platform host. Requests for
 * banners, native ads, videos and other screens go through Post, which runs them later on the UI
 * thread and returns nothing. Queries, statistics and a few others use SafeCall directly, because
 * the caller needs the answer or no UI thread hop is made. Both paths look the class up before
 * calling it, so a build without that class skips the call.
 */
#include "bridges/TolvicSdk.h"

#include "engine/runtime/Log.h"

using engine::ActivityArg;
using engine::Boxed;
using engine::BoxedArgs;

// A missing class gives a default Boxed, so callers must test which type the answer holds before
// using it.
Boxed TolvicSdk::SafeCall(const char* className, const std::string& method, const BoxedArgs& args) {
    if (!Host().HasClass(className)) return {};
    return Host().CallStatic(className, method, args);
}

bool TolvicSdk::SafeCallBool(const char* className, const std::string& method, const BoxedArgs& args) {
    const Boxed answer = SafeCall(className, method, args);
    // An answer of another type counts as false, just like a real false.
    const bool* b = std::get_if<bool>(&answer);
    return b && *b;
}

// The activity is checked now, but the class only when the work runs on the UI thread. The lambda
// owns its copies of method and args because the caller's may be gone by then, and it captures the
// host rather than this object.
void TolvicSdk::Post(const std::string& method, BoxedArgs args) {
    if (!activity()) return;
    engine::PlatformHost* host = &Host();  // it outlives what it runs on its UI thread
    host->RunOnUiThread([host, method, args = std::move(args)] {
        if (host->HasClass(SDK_CLASS)) host->CallStatic(SDK_CLASS, method, args);
    });
}

void TolvicSdk::InitSDKPlanformAD() {
    // Later calls stop at this flag, so "onCreate" is not posted twice.
    if (_isInitPlanformAD) return;
    _isInitPlanformAD = true;
    Post("onCreate", {ActivityArg{}, 2});
}

void TolvicSdk::ShowExit() { Post("showExit", {ActivityArg{}, std::string(EXIT_LISTENER_CLASS)}); }
// Literals are wrapped in std::string so the box holds text; under older std::variant rules a bare
// const char* could be stored as a bool.
void TolvicSdk::ShowInterstitial() { Post("showInterstitial", {std::string("main")}); }

void TolvicSdk::ShowInterstitial(int type) {
    // Types 1 and 2 use the longer argument list that carries the type. Any other number makes the
    // same call as the overload without a type.
    if (type == 1 || type == 2)
        Post("showInterstitial", {true, type, std::string("main")});
    else
        Post("showInterstitial", {std::string("main")});
}

void TolvicSdk::BeginShowInterstitial() { Post("showInterstitial", {std::string("home")}); }
void TolvicSdk::SetHomeShowInterstitial(int type) { Post("setHomeShowInterstitial", {type == 1}); }

void TolvicSdk::ShowNative(int width, int height, int x, int y, const std::string&) {
    // Checked before the fields are written, so without an activity they keep the size and place
    // of the last native ad that was asked for.
    if (!activity()) return;
    _nativeWidth = width;
    _nativeHeight = height;
    _nativeX = x;
    _nativeY = y;
    Post("showNative", {ActivityArg{}, width, height, x, y, std::string("main")});
}

void TolvicSdk::HideNative() { Post("hideNative", {ActivityArg{}}); }
void TolvicSdk::ShowBanner() { Post("showBanner", {ActivityArg{}}); }
// 48: the platform's top gravity.
void TolvicSdk::ShowBannerTop() { Post("showBanner", {ActivityArg{}, 48}); }
void TolvicSdk::HideBanner() { Post("hideBanner", {ActivityArg{}}); }
void TolvicSdk::ShowVideo() { Post("showVideo", {std::string("main")}); }
// Quits without asking; TolvicAndroidSDK calls it once the platform has reported "onExit".
// ShowExit above is the request that comes before.
void TolvicSdk::Exit() { Post("exit", {ActivityArg{}}); }

bool TolvicSdk::HasVideo() {
    return activity() && SafeCallBool(SDK_CLASS, "hasVideo", {std::string("main")});
}

// Three outcomes: empty text without an activity, the platform's text, or nullopt when the answer
// is not text.
std::optional<std::string> TolvicSdk::GetOnlineParam(const std::string& key) {
    if (!activity()) return std::string();
    const Boxed answer = SafeCall(SDK_CLASS, "getOnlineParam", {key});
    if (const auto* text = std::get_if<std::string>(&answer)) return *text;
    return std::nullopt;
}

bool TolvicSdk::HasTaskList() { return activity() && SafeCallBool(SDK_CLASS, "hasOffer", {0, true}); }

void TolvicSdk::ShowTaskOffer(const std::string& enterType) {
    engine::Log::Info("调用JAVA端API--ShowTaskOffer--enterType=" + enterType);
    if (activity()) SafeCall(SDK_CLASS, "showOffer", {0, enterType});
}

void TolvicSdk::StatisticalWindowEvent(const std::string& type) {
    engine::Log::Info("调用JAVA端API--statisticalWindowEvent--type=" + type);
    if (activity()) SafeCall(SDK_CLASS, "statisticalWindowEvent", {type});
}

bool TolvicSdk::GetCheckCtrl() {
    // Without an activity the answer is true. With one, a missing class or an answer that is not a
    // bool gives false.
    const bool result = !activity() || SafeCallBool(SDK_CLASS, "getCheckCtrl", {});
    engine::Log::Info(std::string("getCheckCtrl = ") + (result ? "true" : "false"));
    return result;
}

// The level, payment and player calls pass no ActivityArg, so they need only the class and do not
// check for an activity.
void TolvicSdk::startLevel(const std::string& eventId) {
    engine::Log::Info("startLevel " + eventId);
    SafeCall(UMENG_CLASS, "startLevel", {eventId});
}
void TolvicSdk::finishLevel(const std::string& eventId) {
    engine::Log::Info("finishLevel " + eventId);
    SafeCall(UMENG_CLASS, "finishLevel", {eventId});
}
void TolvicSdk::failLevel(const std::string& eventId) {
    engine::Log::Info("failLevel " + eventId);
    SafeCall(UMENG_CLASS, "failLevel", {eventId});
}
void TolvicSdk::UMAnalayzForPaySuccess(double money, const std::string& itemID, int number, double gameMoney,
                                       int source) {
    SafeCall(UMENG_CLASS, "pay", {money, itemID, number, gameMoney, source});
}
// Shares the Java name "pay" with the call above; the shorter argument list is what tells the two
// apart.
void TolvicSdk::UMAnalayzForPay(double cash, double coin) { SafeCall(UMENG_CLASS, "pay", {cash, coin, 1}); }
void TolvicSdk::UMSetPlayerLevel(int level) { SafeCall(UMENG_CLASS, "setPlayerLevel", {level}); }
void TolvicSdk::UMUse(const std::string& item, int amount, double price) {
    SafeCall(UMENG_CLASS, "use", {item, amount, price});
}

void TolvicSdk::onEvent(const std::string& eventId) {
    engine::Log::Info("onEvent " + eventId);
    // The activity is the first argument here, so the call is skipped without one; the log line is
    // written either way.
    if (activity()) SafeCall(UMENG_EVENT_CLASS, "onEvent", {ActivityArg{}, eventId});
}
void TolvicSdk::onEvent(const std::string& eventId, const std::string& param) {
    engine::Log::Info("onEvent " + eventId + " " + param);
    if (activity()) SafeCall(UMENG_EVENT_CLASS, "onEvent", {ActivityArg{}, eventId, param});
}

void TolvicSdk::OpenFacebook(const std::string& url) {
    if (activity()) SafeCall(FACEBOOK_LIKE_CLASS, "openFacebook", {ActivityArg{}, url});
}

void TolvicSdk::ShowAndroidToast(const std::string& data) {
    if (!activity()) return;
    // An empty message is shown as "error" rather than as a blank toast.
    Host().PostToast(data.empty() ? "error" : data);
}

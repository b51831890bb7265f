/*
 * Carries the game's ad, payment and level events to the current platform host, and hands the
 * host's answers to DravikCallbackManager through the ICallBack proxy set in Awake. Operations go
 * through Call, while queries test for an activity themselves before asking the host. Requests
 * that expect an answer are noted with the receiver before the call goes out. The banner has its
 * own cycle, driven by repeated ShowBanner calls and a timer.
 */
#include "bridges/SDKManager.h"

#include <filesystem>

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "engine/android/ScriptedHost.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"

using engine::BoxedArgs;

// Without a receiver the result is dropped; the pointer is not owned by the proxy.
void ICallBack::onFailed(int errCode, const std::string& msg) {
    if (adCallback) adCallback->OnFaild(errCode, msg);
}
void ICallBack::onSuccess(int resultCode, const std::string& msg) {
    if (adCallback) adCallback->OnSuccess(resultCode, msg);
}
// The activity's messages are handled as results of the same code.
void ICallBack::onMessage(int code, const std::string& msg) {
    if (adCallback) adCallback->OnSuccess(code, msg);
}

void SDKManager::Awake() {
    // The proxy stays with the process, so a platform host installed later (from the run's
    // settings) answers through it as well.
    SetAdCallBack(std::make_shared<ICallBack>(DravikCallbackManager::Instance()));
}

void SDKManager::Start() {
    engine::Log::Info("----->SDKManager::Start()");
    Init();
}

void SDKManager::UsePlatformScript(const std::string& path) {
    if (engine::PlatformHost::InstalledFromCommandLine()) return;
    static std::string current;  // the configuration is read again at every start of the entry
    // The same path again leaves the installed host alone, along with whatever state it has built
    // up.
    if (path == current) return;
    // Remembered before loading, so a script that fails is not tried again until a different path
    // is given; the host in place then stays current.
    current = path;
    if (path.empty()) {
        engine::PlatformHost::Install(nullptr);
        return;
    }
    std::filesystem::path file(path);
    // An absolute path is used as it stands.
    if (file.is_relative()) file = std::filesystem::path(engine::Application::packagePath()) / file;
    std::string error;
    auto host = engine::ScriptedHost::FromFile(file.string(), error);
    if (!host) {
        engine::Log::Error("PLATFORM_SCRIPT " + file.string() + ": " + error);
        return;
    }
    engine::Log::Info("platform: scripted host from " + file.string());
    engine::PlatformHost::Install(std::move(host));
}

void SDKManager::Init() { engine::Log::Info("----->SDKManager::Init()"); }

void SDKManager::SetAdCallBack(std::shared_ptr<ICallBack> callback) {
    Host().SetAdCallBack(std::move(callback));
}

void SDKManager::Call(const std::string& method, const BoxedArgs& args) {
    if (activity()) Host().CallActivity(method, args);
}

// Only a request that reached the platform can be answered, so only those are noted.
DravikCallbackManager* SDKManager::Requests() const {
    // Null tells the callers to skip the note, as nothing would ever answer it.
    return activity() ? DravikCallbackManager::Instance() : nullptr;
}

bool SDKManager::AdFree() const {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    // While the archive is not available the player counts as one who sees ads.
    return archive && (archive->IsRemovedAd() || archive->IsInSubscriptionState());
}

// ---- banner ----

void SDKManager::ShowBanner(int, const std::string&) {
    // A player who bought ad removal or a subscription sees no banner.
    if (AdFree()) {
        // Tested because this runs every frame: the platform is told to hide once, not over and
        // over.
        if (isBannerShow) HideBanner();
        return;
    }
    // After a third close the rotation stops here, before the timer is looked at.
    if (DataRecord::CloseBannerCount > 2) return;
    // The first banner is held back for one full show interval.
    if (!bannerTimer) bannerTimer.emplace(static_cast<float>(bannerShowTime));
    if (DataRecord::IsCloseBannerAD) {
        // Cleared at once so the longer wait is set up once per close and not restarted each
        // frame. The wait grows with the count: 60 after the first close, 120 after the second.
        DataRecord::IsCloseBannerAD = false;
        bannerTimer.emplace(static_cast<float>(DataRecord::CloseBannerCount * 60));
    }
    if (!bannerTimer->IsExpired(false)) return;
    int next = 0;
    // Set while the banner is up, meaning that the pause comes next. With the default times the
    // cycle is show, wait 25, hide, wait 5, show again.
    if (bannerRelax) {
        HideBanner();
        bannerRelax = false;
        next = bannerRelaxTime;
    } else {
        StartShowBanner(AdConstants::GRAVITY_BOTTOM, AdConstants::PAGE_MAIN);
        bannerRelax = true;
        next = bannerShowTime;
    }
    bannerTimer->SetTimer(static_cast<float>(next));
}

void SDKManager::StartShowBanner(int gravity, const std::string& eventType) {
    engine::Log::Info("----->SDKManager::ShowBanner()");
    // The flag records what was asked for, not what the platform displays, and it is set even when
    // there is no activity.
    if (isBannerShow) return;
    ShowBannerAction(gravity, eventType);
    isBannerShow = true;
}

void SDKManager::ShowBannerAction(int gravity, const std::string& eventType) {
    engine::Log::Info("----->dravik sdk showbanner Gravity : " + std::to_string(gravity));
    Call("showBanner", {gravity, eventType});
}

// Sends the call whatever the flag says, so it can be used without checking first.
void SDKManager::HideBanner() {
    isBannerShow = false;
    Call("hideBanner");
}

// ---- native, interstitial, video ----

void SDKManager::ShowNative(int width, int height, int x, int y, const std::string& page) {
    // While one is showing, a new size, position or page is ignored; call HideNative first to
    // change them.
    if (isShowNative) return;
    Call("showNative", {width, height, x, y, page});
    isShowNative = true;
}

void SDKManager::HideNative() {
    Call("hideNative");
    isShowNative = false;
}

bool SDKManager::HasNativeAd(const std::string& type) {
    // The activity test must stay on the left, so that the host is not queried without one. The
    // other yes/no queries follow the same pattern.
    return activity() && Host().CallActivityBool("hasNativeAd", {type});
}

void SDKManager::ShowInterstitial(const std::string& type) {
    // Noted before the call, so the receiver already knows of the request if the answer comes
    // while the call is still running.
    if (auto* receiver = Requests()) receiver->NoteInterstitialRequest();
    Call("showInterstitial", {type});
}

void SDKManager::ShowVideo(const std::string& type) {
    if (auto* receiver = Requests()) receiver->NoteVideoRequest();
    Call("showVideo", {type});
}

void SDKManager::ShowRewardVideo(const std::string& placement, const framework::VLogic* asker,
                                 Action onReward) {
    // The reward is stored first, then the request is noted with its placement and asker, and the
    // platform is asked last, so an answer finds both in place.
    AddAction(AdConstants::KEY_ACTION_VIDEO, std::move(onReward));
    if (auto* receiver = Requests()) receiver->NoteVideoRequest(placement, asker);
    Call("showVideo", {placement});
}

void SDKManager::HideVideo() { Call("hideVideo"); }

bool SDKManager::HasRewardAd(const std::string& type) {
    return activity() && Host().CallActivityBool("hasRewardAd", {type});
}

bool SDKManager::SwitchState(const std::string& switchType) {
    return activity() && Host().CallActivityBool("switchState", {switchType});
}

bool SDKManager::HasIncentiveVideo(const std::string& type) {
    // The switch is asked only when an ad is ready, and it is the same switch for every type.
    return HasRewardAd(type) && SwitchState(AdConstants::PAGE_INCENTIVE_AD);
}

// ---- payments and the rest ----

void SDKManager::Pay(const std::string& productId) {
    engine::Log::Info("----->DravikSDK::Pay,productId = " + productId);
    // The product id goes into the note as well as the call, so the receiver knows which purchase
    // an answer is about.
    if (auto* receiver = Requests()) receiver->NotePayRequest(productId);
    Call("pay", {productId});
}

void SDKManager::UseRedemptionCode(const std::string& redemptionCode) {
    if (auto* receiver = Requests()) receiver->NoteRedeemRequest();
    Call("useRedemptionCode", {redemptionCode});
}

void SDKManager::CheckPay() { Call("checkPay"); }
float SDKManager::GetPayAmount() { return activity() ? Host().CallActivityFloat("getPayAmount", {}) : 0.f; }
bool SDKManager::ShowAdTip() { return activity() && Host().CallActivityBool("showAdTip", {}); }
void SDKManager::GotoMarket() { Call("gotoMarket"); }
void SDKManager::Share() {
    if (auto* receiver = Requests()) receiver->NoteShareRequest();
    Call("share");
}
void SDKManager::ShowExit() { Call("showExit"); }
void SDKManager::ShowPrivatePolicy() { Call("showPrivatePolicy"); }
void SDKManager::GetStandardTime() { Call("getStandardTime"); }
bool SDKManager::CanRate() { return activity() && Host().CallActivityBool("canRate", {}); }
void SDKManager::StartLevel(const std::string& level) { Call("startLevel", {level}); }
void SDKManager::FailLevel(const std::string& level) { Call("failLevel", {level}); }
void SDKManager::FinishLevel(const std::string& level) { Call("finishLevel", {level}); }

void SDKManager::RunOnUIThread(std::function<void()> runnable) {
    // Without an activity the runnable is dropped, not run on the calling thread; work that has to
    // happen must not depend on it.
    if (activity()) Host().RunOnUiThread(std::move(runnable));
}

void SDKManager::ShowAndroidToast(const std::string& data) {
    if (!activity()) return;
    Host().PostToast(data.empty() ? "error" : data);
}

void SDKManager::AddAction(const std::string& key, Action action) {
    // Goes to the receiver directly and not through Requests(), so a callback is stored even when
    // there is no activity.
    if (auto* receiver = DravikCallbackManager::Instance()) receiver->AddAction(key, std::move(action));
}

void SDKManager::RemoveAction(const std::string& key) {
    if (auto* receiver = DravikCallbackManager::Instance()) receiver->RemoveAction(key);
}

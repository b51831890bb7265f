/*
 * Turns text messages from the platform into stored actions and events. ReceivePlatformMessage
 * picks the handler by method name, and the handler splits the comma-separated text and checks its
 * field count. For ads, GetSDKMessage first runs the action stored by SetVideoCallBack or
 * SetIntertialADClosedCallback, then raises the matching event, so listeners hear of the ad after
 * the action has run. Video and interstitial actions live in separate maps because both use the
 * key MT_onAdClosed.
 */
#include "bridges/TolvicAndroidSDK.h"

#include "bridges/AdConstants.h"
#include "bridges/BridgeText.h"
#include "bridges/TolvicSdk.h"
#include "engine/runtime/Log.h"

namespace {

using bridge_text::Split;

// Runs the stored action when one is there; true when it ran.
bool RunStored(std::map<std::string, TolvicAndroidSDK::Action>& actions, const std::string& key) {
    // An entry that holds an empty action counts as missing, so callers may store null to switch
    // one off.
    auto it = actions.find(key);
    if (it == actions.end() || !it->second) return false;
    TolvicAndroidSDK::Action action = it->second;  // a copy: the action may replace itself
    action();
    return true;
}

}  // namespace

void TolvicAndroidSDK::EnsureReceiver() {
    // The returned pointer is dropped: the call is made for its side effect of bringing the
    // receiver into being.
    if (engine::PlatformHost::Current().hasActivity()) Instance();
}

void TolvicAndroidSDK::SetVideoCallBack(Action rewardedAction, Action closedAciton) {
    // Both entries are replaced together. They stay stored after they run, except that a reward
    // clears the closed action, so set the pair again before each video that needs both.
    _dict2VideoCallBack[AdConstants::MT_onRewarded] = std::move(rewardedAction);
    _dict2VideoCallBack[AdConstants::MT_onAdClosed] = std::move(closedAciton);
}

void TolvicAndroidSDK::SetIntertialADClosedCallback(Action action) {
    _dict2IsAdCallBack[AdConstants::MT_onAdClosed] = std::move(action);
}

void TolvicAndroidSDK::GetSDKMessage(const std::string& text) {
    const auto fields = Split(text, ',');
    // The fields are event, ad type, a third that is only logged, and at least one more that is
    // not read here. Shorter messages are dropped without a log line.
    if (fields.size() < 4) return;
    const std::string& event = fields[0];
    const std::string& adType = fields[1];
    if (adType == AdConstants::TYPE_INTERSTITIAL) {
        if (event == AdConstants::MT_onAdClosed) {
            RunStored(_dict2IsAdCallBack, AdConstants::MT_onAdClosed);
            OnCloseInterstitialADCallBack(adType, event);
        } else if (event == AdConstants::MT_onAdClicked) {
            OnClickInterstitialADCallBack(adType, event);
        }
    } else if (adType == AdConstants::TYPE_VIDEO) {
        if (event == AdConstants::MT_onRewarded) {
            if (RunStored(_dict2VideoCallBack, AdConstants::MT_onRewarded)) {
                auto closed = _dict2VideoCallBack.find(AdConstants::MT_onAdClosed);
                // A video that paid its reward usually reports its closing as well. Clearing the
                // closed action makes the two exclusive: for "rewarded" then "closed", the first
                // message runs the rewarded action and the second only raises the close event.
                if (closed != _dict2VideoCallBack.end()) closed->second = nullptr;
                engine::Log::Info("广告视频回调，成功获取奖励");
            }
            OnRewardVideoADCallBack(adType, event);
        } else if (event == AdConstants::MT_onAdClosed) {
            if (RunStored(_dict2VideoCallBack, AdConstants::MT_onAdClosed))
                engine::Log::Info("广告视频回调，中途关闭视频");
            OnCloseVideoADCallBack(adType, event);
        } else if (event == AdConstants::MT_onAdClicked) {
            OnClickVideoADCallBack(adType, event);
        }
    }
    // Reached for unknown events and ad types too, so the log shows messages that no branch
    // handled.
    engine::Log::Info("广告回调" + event + "," + adType + "," + fields[2]);
}

void TolvicAndroidSDK::GetExitListenerCallBack(const std::string& text) {
    // Only this exact text quits, and only while an SDK object exists. Any other text is just
    // logged.
    if (text == "onExit")
        if (TolvicSdk* sdk = TolvicSdk::Instance()) sdk->Exit();
    engine::Log::Info("退出回调 ： " + text);
}

void TolvicAndroidSDK::GetGDRPListenerCallBack(const std::string& text) {
    engine::Log::Info("欧盟监听回调 ： " + text);
}

void TolvicAndroidSDK::GetTaskRewardsCallBack(const std::string& text) {
    if (text.empty()) return;
    const auto fields = Split(text, ',');
    // Exactly a name and a count: "coins,5" raises the event with "coins" and 5, while a name that
    // contains a comma makes three fields and is dropped.
    if (fields.size() != 2) return;
    engine::Log::Info("Reward Name = " + fields[0]);
    engine::Log::Info("Reward Count = " + fields[1]);
    // The count comes from outside: anything but a whole int is logged and dropped.
    int count = 0;
    if (!bridge_text::ParseWhole(fields[1], count)) {
        engine::Log::Warning("任务奖励数量无法解析,已忽略: " + fields[1]);
        return;
    }
    OnGetTaskRewardsCallBack(fields[0], count);
}

// True means that the method name was known, not that the text was accepted: a handler may still
// have dropped it. The names are compared exactly, so they must match what the platform side
// sends.
bool TolvicAndroidSDK::ReceivePlatformMessage(const std::string& method, const std::string& arg) {
    if (method == "GetSDKMessage")
        GetSDKMessage(arg);
    else if (method == "GetExitListenerCallBack")
        GetExitListenerCallBack(arg);
    else if (method == "GetGDRPListenerCallBack")
        GetGDRPListenerCallBack(arg);
    else if (method == "GetTaskRewardsCallBack")
        GetTaskRewardsCallBack(arg);
    else
        return false;
    return true;
}

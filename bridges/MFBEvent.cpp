/*
 * Keeps the latest ad interaction and the latest purchase position as text. Interstitial and video
 * callbacks write to separate parameter sets, but each set has one Clicking entry, so a later
 * event replaces the earlier one: a close after a reward leaves "close".
 */
#include "bridges/MFBEvent.h"

void MFBEvent::InterClickCallBack(const std::string&, const std::string&) { setInterClicking("clicked"); }
void MFBEvent::InterCloseCallBack(const std::string&, const std::string&) { setInterClicking("close"); }
void MFBEvent::VideoClickCallBack(const std::string&, const std::string&) { setVideoClicking("clicked"); }
void MFBEvent::VideoRewardCallBack(const std::string&, const std::string&) { setVideoClicking("rewarded"); }
void MFBEvent::VideoCloseCallBack(const std::string&, const std::string&) { setVideoClicking("close"); }
void MFBEvent::setInterClicking(const std::string& result) { InTerstitialParams[Clicking] = result; }
void MFBEvent::setVideoClicking(const std::string& result) { VideoParams[Clicking] = result; }

// Both values are overwritten together, so they describe the same purchase; the state is kept as
// decimal text.
void MFBEvent::SetLogPurchaseMSG(const std::string& position, int state) {
    PurchaseMSGPos = position;
    PurchaseMSGstate = std::to_string(state);
}

void MGAEvent::DesignSuperAim_new(const std::string& second) {
    (void)(std::string("SuperAim") + ":" + second);
}

void MGAEvent::DesignSuperAim(const std::string& second, const std::string& third) {
    (void)(std::string("SuperAim") + ":" + second + ":" + third);
}

#include "bridges/MFBEvent.h"

void MFBEvent::LogLoginEvent(const std::string&, int) {}
void MFBEvent::InterClickCallBack(const std::string&, const std::string&) { interClicking = "clicked"; }
void MFBEvent::InterCloseCallBack(const std::string&, const std::string&) { interClicking = "close"; }
void MFBEvent::VideoClickCallBack(const std::string&, const std::string&) { videoClicking = "clicked"; }
void MFBEvent::VideoRewardCallBack(const std::string&, const std::string&) { videoClicking = "rewarded"; }
void MFBEvent::VideoCloseCallBack(const std::string&, const std::string&) { videoClicking = "close"; }

void MFBEvent::SetLogPurchaseMSG(const std::string& position, int state) {
    PurchaseMSGPos = position;
    PurchaseMSGstate = std::to_string(state);
}

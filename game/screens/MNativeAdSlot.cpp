/*
 * Sizes and centres a native ad and swaps it with a logo image. CheckAndSetNativePosition must run
 * before Show, which passes on the stored width and height. Show falls back to the logo when no ad
 * can be shown, and Hide brings the logo back.
 */
#include "game/screens/MNativeAdSlot.h"

#include <cmath>

#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/render/Display.h"
#include "framework/core/VLogSwitch.h"
#include "game/screens/MScreenFlow.h"

MNativeAdSlot::MNativeAdSlot(std::string page, float widthRate, float heightRate, std::string hideLog)
    : _page(std::move(page)), _widthRate(widthRate), _heightRate(heightRate), _hideLog(std::move(hideLog)) {}

// Sizes come first because the centring uses them. A width of 1081 at rate 0.5 gives 541 after
// rounding up, and a left edge of 270.
void MNativeAdSlot::CheckAndSetNativePosition() {
    const double W = engine::Display::width(), H = engine::Display::height();
    NWidth = static_cast<int>(std::ceil(W * _widthRate));
    NXpos = static_cast<int>(std::ceil((W - NWidth) * 0.5));
    NHeight = static_cast<int>(std::ceil(H * _heightRate));
    NYpos = static_cast<int>(std::ceil((H - NHeight) * 0.5));
    framework::LogInfo("NWidth = " + std::to_string(NWidth) + " NHeight = " + std::to_string(NHeight) +
                       " NXpos = " + std::to_string(NXpos) + " NYpos = " + std::to_string(NYpos));
}

bool MNativeAdSlot::Available() const {
    SDKManager* sdk = SDKManager::Instance();
    return screens::PlayerSeesAds() && sdk && sdk->HasNativeAd(_page);
}

void MNativeAdSlot::Show(engine::Image* logo, engine::Component* anchor, const framework::VPanel& panel,
                         const std::function<void(int sx, int sy, int& x, int& y)>& place) const {
    SDKManager* sdk = SDKManager::Instance();
    // Hides a native ad that may still be up from an earlier call, so it does not cover the logo.
    if (!Available()) {
        screens::SetActive(logo, true);
        if (sdk) sdk->HideNative();
        return;
    }
    screens::SetActive(logo, false);
    // Without an anchor or camera the callback receives 0, 0 as the screen position.
    int sx = 0, sy = 0;
    if (anchor && panel.camera()) {
        const engine::Vec2 p =
            engine::Display::WorldToScreen(*panel.camera(), anchor->transform().position());
        sx = static_cast<int>(p.x);
        sy = static_cast<int>(p.y);
    }
    framework::LogInfo("sx = " + std::to_string(sx) + " sy = " + std::to_string(sy));
    int x = 0, y = 0;
    // The caller turns the anchor's position into the ad's position; place must hold a function,
    // since calling an empty std::function throws.
    place(sx, sy, x, y);
    if (sdk) sdk->ShowNative(NWidth, NHeight, x, y, _page);
}

void MNativeAdSlot::Hide(engine::Image* logo) const {
    framework::LogInfo(_hideLog);
    TolvicSDKUtil::TolvicHideNative();
    screens::SetActive(logo, true);
    if (SDKManager* sdk = SDKManager::Instance()) sdk->HideNative();
}

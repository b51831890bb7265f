#include "game/screens/MFirstLoadingPanel.h"

#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/ui_data/VUIModule.h"

void MFirstLoadingPanel::Open(bool direct, const framework::ObjectArray& args) {
    _fullSince = -1;
    _closeAsked = false;
    framework::VFirstLoadingPanel::Open(direct, args);
}

void MFirstLoadingPanel::DoUpdate() {
    framework::VFirstLoadingPanel::DoUpdate();
    if (_closeAsked || !isOpened() || showRate() <= 0.999f) return;
    const double now = engine::Time::unscaledTime();
    if (_fullSince < 0) _fullSince = now;
    if (now - _fullSince < CLOSE_DELAY) return;
    _closeAsked = true;
    if (auto ui = framework::V::UIModule())
        ui->ClosePanel(std::static_pointer_cast<framework::VPanel>(shared_from_this()), false);
}

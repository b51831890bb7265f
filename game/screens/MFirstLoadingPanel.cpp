/*
 * Runs the launch screen from the first splash picture to the slide that ends it. Open puts the
 * parts in their starting places, DoUpdate counts time and swaps the splash, and EndLoading closes
 * the panel and starts the animation. The end needs two things at once: the second splash has had
 * its time and the load rate is complete.
 */
#include "game/screens/MFirstLoadingPanel.h"

#include "bridges/SDKManager.h"
#include "engine/anim/Tween.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MScreenFlow.h"

void MFirstLoadingPanel::RegisterComponents() {
    framework::VUIView::RegisterViewType<MFirstLoadingView>("MFirstLoadingView");
}

MFirstLoadingPanel::MFirstLoadingPanel() { RegisterComponents(); }

void MFirstLoadingPanel::DoStart() {
    framework::VFirstLoadingPanel::DoStart();
    if (engine::GameObject* root = gameobject())
        MV = engine::Ref<MFirstLoadingView>(root->GetComponentInChildren<MFirstLoadingView>(true));
}

void MFirstLoadingPanel::Open(bool direct, const framework::ObjectArray& args) {
    framework::VFirstLoadingPanel::Open(direct, args);
    _isLoadingEnd = false;
    if (!MV && gameobject())
        MV = engine::Ref<MFirstLoadingView>(gameobject()->GetComponentInChildren<MFirstLoadingView>(true));
    if (!MV) return;
    // Starting places for the closing animation: the picture later slides from 0 down to -30, and
    // the confirmation area rises from -70 to 0.
    if (auto* rt = MV->imgRect()) rt->setAnchoredPosition({-220, 270});
    if (auto* rt = MV->image()) rt->setAnchoredPosition({0, 0});
    if (auto* rt = MV->okRect()) rt->setAnchoredPosition({0, -70});
    if (engine::Text* num = MV->numText()) {
        screens::SetActive(num, false);
        num->text.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict) on that
    }
}

void MFirstLoadingPanel::DoUpdate() {
    framework::VFirstLoadingPanel::DoUpdate();
    if (_isLoadingEnd) return;
    delayTime += engine::Time::deltaTime();
    if (delayTime < _splashTime) return;
    if (!_isShowSplash2) {
        if (MV && MV->splashImage() && MV->splash2()) MV->splashImage()->sprite = MV->splash2()->sprite;
        _isShowSplash2 = true;
        // The count restarts so the second splash gets its own full time. With 3 s each, loading
        // done at 4 s ends the screen at about 6 s; loading done at 10 s ends it at about 10 s.
        delayTime = 0;
        return;
    }
    // Compared with a little room, since a float rate may stop just short of 1.
    if (showRate() > 0.999f) EndLoading();
}

void MFirstLoadingPanel::EndLoading() {
    // Set first, so that DoUpdate cannot start the ending a second time while the panel is
    // closing.
    _isLoadingEnd = true;
    if (auto ui = framework::V::UIModule())
        ui->ClosePanel(std::static_pointer_cast<framework::VPanel>(shared_from_this()), false);
    engine::RectTransform* image = MV ? MV->image() : nullptr;
    if (!image) return;
    // The callback runs after the slide, when the panel may be gone. It captures only this
    // reference, not the panel, and tests it before moving the area.
    engine::Ref<engine::RectTransform> ok(MV->okRect());
    engine::Tweens::AnchorPos(*image, {0, -30}, SLIDE_TIME)->OnComplete([ok] {
        if (SDKManager* sdk = SDKManager::Instance()) sdk->ShowPrivatePolicy();
        if (ok) engine::Tweens::AnchorPos(*ok, {0, 0}, SLIDE_TIME);
    });
}

void MFirstLoadingPanel::Close(bool direct) {
    framework::VFirstLoadingPanel::Close(direct);
    // Releases the callback together with whatever it captured.
    onLoadingFinished = nullptr;
}

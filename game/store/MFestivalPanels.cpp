/*
 * Shows a picture handed over by the caller, with fixed gift texts and a button that closes the
 * panel. DoStart has to bind the view before Open can place the picture.
 */
#include "game/store/MFestivalPanels.h"

#include "engine/render/Texture.h"
#include "engine/runtime/Log.h"

using namespace framework;

MSpecialFestivalRewardPanel::MSpecialFestivalRewardPanel() : MPanel("hlwreward_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MHLWRewardPanelView>("MHLWRewardPanelView");
}

void MSpecialFestivalRewardPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MHLWRewardPanelView>(GetView<MHLWRewardPanelView>());
    if (MV) store::Bind(MV->ok_button(), this, &MSpecialFestivalRewardPanel::OnClose);
}

void MSpecialFestivalRewardPanel::UpdateLanguage() {
    if (!MV) return;
    store::SetLanguageText(MV->title_text(), store::GIFT_TITLE_TEXT);
    store::SetLanguageText(MV->content_text(), store::GIFT_CONTENT_TEXT);
    store::SetLanguageText(MV->nopic_text(), 110003);
}

void MSpecialFestivalRewardPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    const auto* sprite =
        args.empty() ? nullptr : std::any_cast<std::shared_ptr<engine::Sprite>>(&args.front());
    // Covers both a missing argument and an empty shared pointer. The base Open has already run,
    // so the panel still appears, with its previous picture.
    if (!sprite || !*sprite) {
        engine::Log::Warning("MSpecialFestivalRewardPanel opened without a sprite; the picture stays");
        return;
    }
    if (MV && MV->content_image()) MV->content_image()->sprite = *sprite;
}

void MSpecialFestivalRewardPanel::OnClose() { CloseSelfPanel(true); }

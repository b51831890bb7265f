/*
 * Runs the update prompt: DoStart finds the view and wires its two buttons, and each Open fills in
 * the texts for the current language. The close button only closes the panel, while the OK button
 * closes it and then opens the store link built by MPandrelModule.
 */
#include "bridges/MPandrelVersonPanel.h"

#include "bridges/MPandrelModule.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"

using framework::VTools;

namespace {

// The listener holds a weak reference, so a click that arrives after the panel is gone or
// destroyed does nothing. Old listeners are removed first, so binding again does not make one
// click run the handler twice.
void Bind(engine::Button* button, const std::weak_ptr<framework::VLogic>& weak,
          void (MPandrelVersonPanel::*f)()) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([weak, f] {
        if (auto self = framework::LogicCast<MPandrelVersonPanel>(weak.lock()); self && !self->isDestroyed())
            ((*self).*f)();
    });
}

void SetText(engine::Text* text, int key) {
    if (text) text->text = VTools::GetLanguageText(key);
}

}  // namespace

MPandrelVersonPanel::MPandrelVersonPanel() : MPanel("verson_panel", MPanelType::Full) {
    framework::VUIView::RegisterViewType<MVersonTipPanelView>("MVersonTipPanelView");
}

void MPandrelVersonPanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MVersonTipPanelView>();
    if (!MV) return;
    Bind(MV->close_button(), weak_from_this(), &MPandrelVersonPanel::OnClickClose);
    Bind(MV->ok_button(), weak_from_this(), &MPandrelVersonPanel::OnClickDownLoad);
}

void MPandrelVersonPanel::UpdateLanguage() {
    // The texts may be asked for before DoStart has found the view, so it is looked up here too.
    if (!MV) MV = GetView<MVersonTipPanelView>();
    if (!MV) return;
    SetText(MV->title_text(), TITLE_TEXT);
    SetText(MV->ok_text(), OK_TEXT);
    SetText(MV->content_text(), CONTENT_TEXT);
    SetText(MV->nopic_text(), NOPIC_TEXT);
}

void MPandrelVersonPanel::Open(bool direct, const framework::ObjectArray& args) {
    MPanel::Open(direct, args);
    UpdateLanguage();
}

void MPandrelVersonPanel::OnClickClose() {
    if (auto ui = framework::V::UIModule()) ui->ClosePanel<MPandrelVersonPanel>(true);
}

void MPandrelVersonPanel::OnClickDownLoad() {
    // Closing comes first, so the prompt goes away even when there is no usable link. Nothing
    // after this uses the panel's members.
    OnClickClose();
    const std::string link = MPandrelModule::StoreDetailsLink();
    if (link.empty()) {
        engine::Log::Warning("STORE_URL is not an http or https address: the store page is not opened");
        return;
    }
    engine::Log::Info("open store page " + link);
    TolvicSDKUtil::OpenLink(link);
}

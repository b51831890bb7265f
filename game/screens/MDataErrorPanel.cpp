/*
 * Turns a save-error code into a message and decides whether the player may close the dialog or
 * has to quit. Open stores the code, picks the text by range and binds the right button anew each
 * time, while DoStart binds the contact button once. The stored code is read again when the player
 * asks for support, so the mail carries the code of the latest opening. Handlers hold the panel
 * weakly.
 */
#include "game/screens/MDataErrorPanel.h"

#include <any>

#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"

using framework::VTools;

namespace {

// A handler that reaches the panel only while it lives.
template <class F>
std::function<void()> Guarded(const std::weak_ptr<framework::VLogic>& weak, F f) {
    // The locked pointer keeps the panel alive while f runs, even if f closes it. A dead or
    // destroyed panel makes the click do nothing.
    return [weak, f] {
        if (auto self = framework::LogicCast<MDataErrorPanel>(weak.lock()); self && !self->isDestroyed())
            f(*self);
    };
}

}  // namespace

MDataErrorPanel::MDataErrorPanel() : MPanel("dataerror_panel", MPanelType::Middle, 100) {
    framework::VUIView::RegisterViewType<MDataErrorPanelView>("MDataErrorPanelView");
}

// Code 12, for example, gives "ErrorCode: 12 ." in the first line of the mail.
std::string MDataErrorPanel::MailBody(int code) {
    return "(Please Don't Delete)DataError Commit. ErrorCode: " + std::to_string(code) +
           " .\n\nThanks for your help!";
}

void MDataErrorPanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MDataErrorPanelView>();
    if (MV && MV->left_button()) {
        // Clearing first keeps a single handler on the button, so one click opens one mail.
        MV->left_button()->onClick.RemoveAllListeners();
        MV->left_button()->onClick.AddListener(
            Guarded(weak_from_this(), [](MDataErrorPanel& p) { p.OnContactUs(); }));
    }
}

void MDataErrorPanel::UpdateLanguage() {
    // The view may be asked for before DoStart has stored it, so it is fetched on demand here and
    // in Open.
    if (!MV) MV = GetView<MDataErrorPanelView>();
    if (!MV) return;
    if (engine::Text* title = MV->title_text()) title->text = VTools::GetLanguageText(TITLE_TEXT);
    if (engine::Text* left = MV->left_text()) left->text = VTools::GetLanguageText(CONTACT_TEXT);
}

void MDataErrorPanel::Open(bool direct, const framework::ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty() && args.front().type() == typeid(ErrorCode)) {
        _errorCode = std::any_cast<ErrorCode>(args.front());
    } else {
        // A caller's mistake: still a dialog the player can close.
        engine::Log::Error("MDataErrorPanel 需要一个 ErrorCode 参数");
        // Code 0 lies in none of the ranges below, so the message is empty and the right button
        // closes the dialog.
        _errorCode = ErrorCode(0);
    }
    if (!MV) MV = GetView<MDataErrorPanelView>();
    if (!MV) return;

    const int code = _errorCode.error;
    std::string message;
    bool quits = false;
    // The ranges include both ends. Code 12 gets the cloud text and a close button; code 25 gets
    // the fatal text and sets quits, which changes both the right button's label and its action.
    if (code >= 1 && code <= 9) {
        message = VTools::GetLanguageText(OPEN_ERROR_TEXT);
    } else if (code >= 10 && code <= 19) {
        message = VTools::GetLanguageText(CLOUD_ERROR_TEXT);
    } else if (code >= 20 && code <= 29) {
        message = VTools::GetLanguageText(FATAL_ERROR_TEXT);
        quits = true;
    } else if (code >= 31 && code <= 33) {
        message = VTools::GetLanguageText(PLAY_SAVE_ERROR_TEXT);
    }
    if (engine::Text* content = MV->content_text()) content->text = message;
    if (engine::Text* right = MV->right_text())
        right->text = VTools::GetLanguageText(quits ? QUIT_TEXT : CLOSE_TEXT);
    if (engine::Button* right = MV->right_button()) {
        // The button's role depends on the code of this opening. Without the removal, a handler
        // from an earlier opening would run as well, and closing could also quit the game.
        right->onClick.RemoveAllListeners();
        if (quits)
            right->onClick.AddListener(
                Guarded(weak_from_this(), [](MDataErrorPanel& p) { p.OnQuiteGame(); }));
        else
            right->onClick.AddListener(
                Guarded(weak_from_this(), [](MDataErrorPanel& p) { p.OnClosePanel(); }));
    }
}

void MDataErrorPanel::OnContactUs() { TolvicSDKUtil::SendEmailToUS(MailBody(_errorCode.error)); }

void MDataErrorPanel::OnQuiteGame() { engine::Application::Quit(); }

void MDataErrorPanel::OnClosePanel() {
    if (auto ui = framework::V::UIModule()) ui->ClosePanel<MDataErrorPanel>(true);
}

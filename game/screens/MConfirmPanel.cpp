/*
 * Shows a two-button question whose texts and actions come from the caller. Open stores the
 * argument and writes the texts; the button handlers bound in DoStart later read the stored
 * actions, run the chosen one and close the panel.
 */
#include "game/screens/MConfirmPanel.h"

#include "framework/core/V.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MScreenFlow.h"

using namespace framework;

MConfirmPanel::MConfirmPanel() : MPanel("confirm_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MConfirmPanelView>("MConfirmPanelView");
}

void MConfirmPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MConfirmPanelView>(GetView<MConfirmPanelView>());
    if (!MV) return;
    screens::Bind(MV->left_button(), shared_from_this(), &MConfirmPanel::OnLeftAction);
    screens::Bind(MV->right_button(), shared_from_this(), &MConfirmPanel::OnRightAction);
}

void MConfirmPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV) MV = engine::Ref<MConfirmPanelView>(GetView<MConfirmPanelView>());
    // Forgets the previous question first, so that a missing or wrong argument cannot leave an old
    // action behind a button.
    _args.reset();
    // Only the first argument counts, and its type must be exactly MConfirmArgs.
    if (!args.empty() && args.front().type() == typeid(MConfirmArgs))
        _args = std::any_cast<MConfirmArgs>(args.front());
    if (!MV || !_args) return;
    if (engine::Text* t = MV->title_text()) t->text = _args->titleStr;
    if (engine::Text* t = MV->content_text()) t->text = _args->contentStr;
    if (engine::Text* t = MV->left_text()) t->text = _args->leftStr;
    if (engine::Text* t = MV->right_text()) t->text = _args->rightStr;
}

void MConfirmPanel::OnLeftAction() {
    // The action runs before the close request. An empty action is skipped, since calling an empty
    // std::function throws, and the button then only closes the dialog.
    if (_args && _args->leftAct) _args->leftAct();
    if (auto ui = V::UIModule()) ui->ClosePanel<MConfirmPanel>(false);
}

void MConfirmPanel::OnRightAction() {
    if (_args && _args->rightAct) _args->rightAct();
    if (auto ui = V::UIModule()) ui->ClosePanel<MConfirmPanel>(false);
}

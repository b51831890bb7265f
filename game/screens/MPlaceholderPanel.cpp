/*
 * Opens the least-form panel and binds its OK button on the first opening that finds one, so a tap
 * closes the panel.
 */
#include "game/screens/MPlaceholderPanel.h"

void MPlaceholderPanelView::RegisterComponent() {
    RegisterViewType<MPlaceholderPanelView>("MPlaceholderPanelView");
}

void MPlaceholderPanel::Open(bool direct, const framework::ObjectArray& args) {
    MPanel::Open(direct, args);
    // A second listener on reopening would close the panel twice for one tap.
    if (_okBound) return;
    if (engine::Button* ok = view() ? view()->ok_button() : nullptr) {
        // Held weakly, so the button does not keep the panel alive.
        std::weak_ptr<framework::VLogic> weak = weak_from_this();
        ok->onClick.AddListener([weak] {
            if (auto self = framework::LogicCast<MPlaceholderPanel>(weak.lock());
                self && !self->isDestroyed())
                self->CloseSelfPanel(false);
        });
        _okBound = true;
    }
}

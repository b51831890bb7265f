/*
 * Shows a short message with an icon and closes it when a timer runs out or the player presses the
 * close button. Open fills in the content and starts the timer, DoUpdate watches it, and both ways
 * out end in OnClose.
 */
#include "game/screens/MErrorTipPanel.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MScreenFlow.h"

using namespace framework;

MErrorTipPanel::MErrorTipPanel() : MPanel("error_tips_panel", MPanelType::Middle) {
    VUIView::RegisterViewType<MErrorTipPanelView>("MErrorTipPanelView");
}

std::vector<std::string> MErrorTipPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {screens::GAME_ATLAS};
}

void MErrorTipPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MErrorTipPanelView>(GetView<MErrorTipPanelView>());
    _normal_sprite = screens::GameSprite(DEFAULT_ICON);
    if (MV) screens::Bind(MV->close_button(), shared_from_this(), &MErrorTipPanel::OnClose);
}

void MErrorTipPanel::Open(bool direct, const ObjectArray& args) {
    if (!MV) MV = engine::Ref<MErrorTipPanelView>(GetView<MErrorTipPanelView>());
    // The short time applies unless a valid argument is found below, so a tip opened wrongly
    // disappears quickly.
    float closeTime = BAD_ARGS_CLOSE_TIME;
    if (!args.empty() && args.front().type() == typeid(ErrorTipArgs)) {
        _errorTipsArgs = std::any_cast<ErrorTipArgs>(args.front());
        closeTime = CLOSE_TIME;
        if (MV && MV->content_text()) MV->content_text()->text = _errorTipsArgs->content;
        if (engine::Image* icon = MV ? MV->icon_image() : nullptr) {
            // The sprite must be set before the size, because SetNativeSize takes its measure from
            // the current sprite.
            icon->sprite = _errorTipsArgs->tipSprite ? _errorTipsArgs->tipSprite : _normal_sprite;
            // One non-zero side is enough to use the given size; only (0, 0) selects the sprite's
            // own.
            if (_errorTipsArgs->size.x != 0 || _errorTipsArgs->size.y != 0) {
                if (auto* rt = icon->gameObject()->GetComponent<engine::RectTransform>())
                    rt->setSizeDelta(_errorTipsArgs->size);
            } else {
                icon->SetNativeSize();
            }
        }
    } else {
        _errorTipsArgs.reset();
        engine::Log::Error("打开 ErrorTipPanel 的参数有误，无法获取 ErrorTipArgs!");
    }
    // A new timer for each opening: a tip opened again gets its full time, not the rest of the
    // earlier one.
    _closeTimeCounter = std::make_unique<VTimer>(closeTime);
    MPanel::Open(direct, args);
}

void MErrorTipPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (_closeTimeCounter && _closeTimeCounter->IsExpired(false)) {
        // Dropped before closing, so that later updates do not request the close again.
        _closeTimeCounter.reset();
        OnClose();
    }
}

void MErrorTipPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MErrorTipPanel>(false);
}

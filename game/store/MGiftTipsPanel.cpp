/*
 * A reward pop-up shows one coin amount, ball skin or prop and then closes itself. Open copies the
 * caller's record, writes its texts, lets ShowGiftInfo pick the matching group and starts a timer,
 * which DoUpdate polls until it runs out. The buttons and the timer end in the same OnClose, and
 * Close drops the timer. Nothing is credited here.
 */
#include "game/store/MGiftTipsPanel.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VUIModule.h"
#include "game/store/MRewardTools.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

MGiftTipsPanel::MGiftTipsPanel() : MPanel("giftTips_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MGiftPanelView>("MGiftPanelView");
}

void MGiftTipsPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MGiftPanelView>(GetView<MGiftPanelView>());
    if (!MV) return;
    // The share button only closes the panel, exactly as the close button does.
    store::Bind(MV->share_button(), this, &MGiftTipsPanel::OnClose);
    store::Bind(MV->close_button(), this, &MGiftTipsPanel::OnClose);
}

// DoStart bound both buttons to this object, so their listeners are removed before the base class
// tears the panel down.
void MGiftTipsPanel::DoDestroy() {
    if (MV) {
        if (engine::Button* b = MV->share_button()) b->onClick.RemoveAllListeners();
        if (engine::Button* b = MV->close_button()) b->onClick.RemoveAllListeners();
    }
    MPanel::DoDestroy();
}

void MGiftTipsPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->content_text(), 113001);
    SetLanguageText(MV->nopic_text(), 110003);
}

void MGiftTipsPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (args.empty()) {
        // With nothing to show, the panel goes away after 0.1 s. It is closed by the timer in a
        // later update, not from inside its own opening.
        _closeTimeCounter.emplace(EMPTY_CLOSE_TIME);
        return;
    }
    const auto* record = std::any_cast<GiftTipsArgs>(&args.front());
    if (!record) {
        // Stays up with its template until a button closes it.
        _itemGiftArgs.reset();
        return;
    }
    // Copied, because args() is still read after the caller's array is gone.
    _itemGiftArgs = *record;
    if (MV) {
        SetText(MV->content_text(), record->content_text);
        SetText(MV->title_text(), record->title_text);
    }
    ShowGiftInfo(record->giftType, record->number);
    // Replaces a timer that is still running, so a reward opened over another gets its full 10 s.
    _closeTimeCounter.emplace(CLOSE_TIME);
}

// Exactly one of the three groups is left visible, so each case also hides the other two. The
// meaning of number depends on the type: 50 with Coin prints "+50", while with Ball or Prop it
// selects the skin or the icon to show.
void MGiftTipsPanel::ShowGiftInfo(EGiftType type, int number) {
    if (!MV) return;
    switch (type) {
        case EGiftType::Coin:
            SetActive(MV->gift_recttransform(), true);
            SetActive(MV->ball_recttransform(), false);
            SetActive(MV->Prop_recttransform(), false);
            SetText(MV->num_text(), framework::VTools::Prefixed("+", number));
            return;
        case EGiftType::Ball:
            SetActive(MV->ball_recttransform(), true);
            SetActive(MV->gift_recttransform(), false);
            SetActive(MV->Prop_recttransform(), false);
            // A skin has no amount; an earlier coin amount must not stay under it.
            SetText(MV->num_text(), "");
            rewards::ShowBallSkin(MV->ball_image(), number);
            return;
        case EGiftType::Prop:
            SetActive(MV->Prop_recttransform(), true);
            SetActive(MV->gift_recttransform(), false);
            SetActive(MV->ball_recttransform(), false);
            // The amount is fixed at one, since number already tells which prop it is.
            SetText(MV->num_text(), "x 1");
            rewards::ShowPropIcon(MV->Prop_image(), number);
            return;
    }
}

void MGiftTipsPanel::DoUpdate() {
    MPanel::DoUpdate();
    // An empty counter means no countdown is running, as after a wrong argument, and then only the
    // player closes the panel.
    if (_closeTimeCounter && _closeTimeCounter->IsExpired(false)) OnClose();
}

void MGiftTipsPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MGiftTipsPanel>(false);
}

void MGiftTipsPanel::Close(bool direct) {
    // Without this the old countdown would outlive the closing and could shut the next opening
    // early.
    _closeTimeCounter.reset();
    MPanel::Close(direct);
}

// Skins and prop pictures are looked up by name.
std::vector<std::string> MGiftTipsPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {store::GAME_ATLAS, store::BALL_ATLAS};
}

/*
 * Runs two store panels: a reward offer whose content comes from the opener's argument record, and
 * a daily share prompt with fixed texts. Both take their view and bind their buttons in DoStart,
 * and their buttons close them through the UI module. The offer copies its record into _Args on
 * Open, fills the view from it and drops it on Close, so the share callback can run only while a
 * record is held. The daily prompt holds no record and hands the share to the SDK manager.
 */
#include "game/store/MRewardPanels.h"

#include "bridges/SDKManager.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/store/MRewardTools.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

// --- Reward offer -------------------------------------------------------------------------------

MGotFBRewardPanel::MGotFBRewardPanel() : MPanel("reward_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MRewardPanelView>("MRewardPanelView");
}

void MGotFBRewardPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MRewardPanelView>(GetView<MRewardPanelView>());
    if (!MV) return;
    // The button's own Image is cached here for ChangeButtonStyle, which skips the tint when it is
    // null.
    if (engine::Button* share = MV->share_button())
        _img_share = engine::Ref<engine::Image>(share->gameObject()->GetComponent<engine::Image>());
    store::Bind(MV->close_button(), this, &MGotFBRewardPanel::OnClickClose);
    store::Bind(MV->share_button(), this, &MGotFBRewardPanel::OnShareButton);
}

void MGotFBRewardPanel::DoDestroy() {
    // The listeners bound in DoStart call into this object, so they go before the base teardown.
    if (MV) {
        if (engine::Button* b = MV->close_button()) b->onClick.RemoveAllListeners();
        if (engine::Button* b = MV->share_button()) b->onClick.RemoveAllListeners();
    }
    MPanel::DoDestroy();
}

void MGotFBRewardPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // The pointer form of any_cast gives null on another type instead of throwing, so an empty
    // list and a wrong first argument share one error path.
    const auto* record = args.empty() ? nullptr : std::any_cast<RewardPanelArgs>(&args.front());
    if (!record) {
        // A record left from an earlier Open must go, or the share button would run its old
        // callback.
        _Args.reset();
        engine::Log::Error("Celebration_panel 打开参数不正确");
        return;
    }
    // Stored before the view test, so hasArgs() holds even when there is no view to fill.
    _Args = *record;
    if (!MV) return;
    SetText(MV->title_text(), record->title_text);
    SetText(MV->content_text(), record->content_text);
    ShowGiftInfo(record->giftType, record->number);
    ChangeButtonStyle(record->buttonStyle);
}

void MGotFBRewardPanel::ShowGiftInfo(EGiftType type, int number) {
    // For Coin the number is an amount; for Ball it is a key of the ball table. Another type
    // leaves both boxes as they were.
    if (type == EGiftType::Coin) {
        SetActive(MV->gift_recttransform(), true);
        SetActive(MV->ball_recttransform(), false);
        SetText(MV->num_text(), framework::VTools::Prefixed("+", number));
    } else if (type == EGiftType::Ball) {
        SetActive(MV->gift_recttransform(), false);
        SetActive(MV->ball_recttransform(), true);
        rewards::ShowBallSkin(MV->ball_image(), number);
    }
}

void MGotFBRewardPanel::ChangeButtonStyle(const ButtonStyle& style) {
    // The sprite picks one of two labels, and only the label that is shown gets the text.
    if (style.sprite) {
        SetActive(MV->nopic_text(), false);
        SetActive(MV->pic_recttransform(), true);
        if (engine::Image* pic = MV->pic_image()) pic->sprite = style.sprite;
        SetText(MV->pic_text(), style.button_text);
    } else {
        SetActive(MV->nopic_text(), true);
        SetText(MV->nopic_text(), style.button_text);
        SetActive(MV->pic_recttransform(), false);
    }
    if (_img_share) _img_share->color = style.button_color;
}

void MGotFBRewardPanel::OnShareButton() {
    if (_Args && _Args->share_callback) {
        // Taken first: the callback may open this panel again.
        auto callback = _Args->share_callback;
        callback();
    }
    if (auto ui = V::UIModule()) ui->ClosePanel<MGotFBRewardPanel>(false);
}

void MGotFBRewardPanel::OnClickClose() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MGotFBRewardPanel>(false);
}

void MGotFBRewardPanel::OnPressBack() {
    MPanel::OnPressBack();
    if (auto ui = V::UIModule()) ui->ClosePanel<MGotFBRewardPanel>(false);
}

void MGotFBRewardPanel::Close(bool direct) {
    // Dropping the record also frees whatever its callbacks captured.
    _Args.reset();
    MPanel::Close(direct);
}

// --- Daily share --------------------------------------------------------------------------------

MDailySharePanel::MDailySharePanel() : MPanel("dailyshare_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MDailySharePanelView>("MDailySharePanelView");
}

void MDailySharePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MDailySharePanelView>(GetView<MDailySharePanelView>());
    if (!MV) return;
    store::Bind(MV->close_button(), this, &MDailySharePanel::ClosePanel);
    store::Bind(MV->share_button(), this, &MDailySharePanel::OnShareButtonClick);
}

void MDailySharePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 170001);
    SetLanguageText(MV->sharedesc_text(), 170002);
    SetLanguageText(MV->share_text(), 170003);
    // A fixed label: a change to the granted amount has to be repeated here.
    SetText(MV->diamonds_text(), "x200");
}

void MDailySharePanel::ClosePanel() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MDailySharePanel>(true);
}

void MDailySharePanel::OnShareButtonClick() {
    store::PlaySound(store::CLICK_SOUND);
    // Closing comes first, so the prompt goes away even when there is no SDK manager to take the
    // share.
    if (auto ui = V::UIModule()) ui->ClosePanel<MDailySharePanel>(true);
    // The share result grants the day's reward (the result receiver), not this panel.
    if (SDKManager* sdk = SDKManager::Instance()) sdk->Share();
}

// The arguments are ignored, so the ball atlas is listed even for an offer of coins.
std::vector<std::string> MGotFBRewardPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {store::GAME_ATLAS, store::BALL_ATLAS};
}

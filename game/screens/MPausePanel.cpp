/*
 * Freezes the game clock while the pause menu is open and gives it back when the menu closes. Open
 * saves the time scale and sets it to 0; RestoreClock, called from both Close and Closed, puts it
 * back once, guarded by _holdsClock. The buttons continue, restart or leave the level, and toggle
 * sound and ball control. A native ad is shown from Opened on and follows whether this panel is on
 * top, through a listener that lives from Open to Close.
 */
#include "game/screens/MPausePanel.h"

#include "bridges/MFBEvent.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/SDKManager.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GamingScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MPropTipsPanel.h"
#include "game/screens/MScreenFlow.h"
#include "game/store/MPayRequest.h"
#include "game/store/MShopPanel.h"

using namespace framework;
using screens::Bind;

MPausePanel::MPausePanel()
    : MPanel("pause_panel", MPanelType::Full),
      _nativeAd("pause", float(BaseNWidth) / BaseScreenWidth, float(BaseNHeight) / BaseScreenHeight,
                "隐藏Pause 原生广告") {
    VUIView::RegisterViewType<MPausePanelView>("MPausePanelView");
}

std::vector<std::string> MPausePanel::PreLoadUGUIAtlas(const ObjectArray&) { return {screens::GAME_ATLAS}; }

void MPausePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MPausePanelView>(GetView<MPausePanelView>());
    _sound_on = screens::GameSprite("btn_sound_on");
    _sound_off = screens::GameSprite("btn_sound_off");
    _spPoint = screens::GameSprite("img_hand_a");
    _spLine = screens::GameSprite("img_hand_b");
    if (!MV) return;
    // The sound button's own image is kept, because Open and OnSound swap its sprite.
    if (engine::Button* sound = MV->sound_button())
        _sound = engine::Ref<engine::Image>(sound->gameObject()->GetComponent<engine::Image>());
    auto self = shared_from_this();
    Bind(MV->right_button(), self, &MPausePanel::OnContinue);
    Bind(MV->left_button(), self, &MPausePanel::OnRestart);
    Bind(MV->sound_button(), self, &MPausePanel::OnSound);
    Bind(MV->back_button(), self, &MPausePanel::OnBackHome);
    Bind(MV->removead_button(), self, &MPausePanel::OnRemoveAdClick);
    Bind(MV->superaim_button(), self, &MPausePanel::OnBuySuperAim);
    MPayRequest::MarkBuyButton(MV->superaim_button());
    if (engine::Image* ctrl = MV->ballctrl_image())
        Bind(ctrl->gameObject()->GetComponent<engine::Button>(), self, &MPausePanel::OnChangeBallCtrl);
    Bind(MV->help_button(), self, &MPausePanel::OnOpenHelpPanel);
}

void MPausePanel::UpdateLanguage() {
    if (!MV) MV = engine::Ref<MPausePanelView>(GetView<MPausePanelView>());
    if (!MV) return;
    if (engine::Text* t = MV->title_text()) t->text = VTools::GetLanguageText(TITLE_TEXT);
    if (engine::Text* t = MV->superaim_text()) t->text = VTools::GetLanguageText(SUPERAIM_TEXT);
    if (engine::Text* t = MV->removead_text()) t->text = VTools::GetLanguageText(REMOVEAD_TEXT);
    if (engine::Text* t = MV->supermoney_text()) t->text = SUPER_MONEY;
}

void MPausePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    auto audio = V::AudioModule();
    if (_sound) _sound->sprite = audio && audio->effect_volume() > 0 ? _sound_on : _sound_off;
    // Saved only when the clock is not held yet. Were Open to run again before a close, the
    // current scale would be 0, and saving that would leave the game frozen after RestoreClock.
    if (!_holdsClock) _gameTimeScale = engine::Time::timeScale();
    _holdsClock = true;
    engine::Time::setTimeScale(0);
    if (auto ui = V::UIModule(); ui && _stateHandle == 0) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        _stateHandle = ui->onPanelStateChange.Add([weak](const VPanelPtr&, EPanelState) {
            if (auto self = LogicCast<MPausePanel>(weak.lock()); self && !self->isDestroyed())
                self->OnPanelStateChange();
        });
    }
    if (MV) screens::SetActive(MV->logo_image(), false);
    // Done at each opening and before Opened, because ShowNativeAD reads the computed NWidth and
    // NYpos.
    _nativeAd.CheckAndSetNativePosition();
    auto archive = V::ArchiveModule<MArchiveModule>();
    SDKManager* sdk = SDKManager::Instance();
    if (MV && archive) {
        // Super aim is offered until it is owned; ad removal can appear only afterwards, when
        // ShowAdTip also agrees.
        const bool owned = archive->IsSuperAimPlayer();
        screens::SetActive(MV->removead_button(), owned && sdk && sdk->ShowAdTip());
        screens::SetActive(MV->superaim_button(), !owned);
    }
}

void MPausePanel::Opened() {
    MPanel::Opened();
    ShowNativeAD();
    // Held weakly, so the pause menu does not keep the game panel alive; OnChangeBallCtrl uses it.
    if (auto ui = V::UIModule()) mGamePanel = ui->GetPanel<MGamePanel>();
    MADClickPauseModule::CheckAndShowAD();
}

void MPausePanel::ShowNativeAD() {
    if (!MV) return;
    // The logo_image, hidden in Open, gives the anchor point, and logo_layout_image is the picture
    // that stands in for the ad. Half the width centres the ad: with NWidth 560 and an anchor at
    // 360, x is 80.
    const int width = _nativeAd.NWidth, yPos = _nativeAd.NYpos;
    _nativeAd.Show(MV->logo_layout_image(), MV->logo_image(), *this,
                   [width, yPos](int sx, int sy, int& x, int& y) {
                       x = sx - width / 2;
                       y = sy - yPos;
                   });
}

void MPausePanel::HideNativeAD() { _nativeAd.Hide(MV ? MV->logo_layout_image() : nullptr); }

void MPausePanel::OnPanelStateChange() {
    auto ui = V::UIModule();
    if (!ui) return;
    if (ui->IsPanelOnTop(std::static_pointer_cast<VPanel>(shared_from_this()), false, nullptr, false))
        ShowNativeAD();
    else
        HideNativeAD();
}

// Does nothing unless the clock is held, so the call from Closed after Close cannot overwrite a
// time scale set in the meantime.
void MPausePanel::RestoreClock() {
    if (!_holdsClock) return;
    engine::Time::setTimeScale(_gameTimeScale);
    _gameTimeScale = 1;
    _holdsClock = false;
}

void MPausePanel::Close(bool direct) {
    // The panel's close completes through the timed callbacks, which run on the game clock: the
    // clock must run again before the close can finish.
    RestoreClock();
    MPanel::Close(direct);
    // Hiding comes after the listener is removed, so a state change raised by the close cannot
    // show the ad again afterwards.
    if (auto ui = V::UIModule(); ui && _stateHandle != 0) ui->onPanelStateChange.Remove(_stateHandle);
    _stateHandle = 0;
    HideNativeAD();
}

void MPausePanel::Closed() {
    RestoreClock();
    MPanel::Closed();
}

void MPausePanel::OnPressBack() {
    MPanel::OnPressBack();
    OnContinue();
}

void MPausePanel::OnContinue() {
    screens::PlayClick();
    CloseSelfPanel(true);
}

void MPausePanel::OnRestart() {
    screens::PlayClick();
    MADInGameReplayModule::CheckAndShowAD();
    if (auto archive = V::ArchiveModule<MArchiveModule>())
        archive->MDailyReplayTimes(counters::Add(archive->MDailyReplayTimes(), 1));
    auto ui = V::UIModule();
    if (!ui) return;
    // The restart waits for the close callback, by which time Close has restored the clock, so the
    // level does not restart with time standing still.
    ui->ClosePanel<MPausePanel>(false, [](const VPanelPtr&) {
        if (auto scene = screens::CurrentGamingScene()) scene->RestartGame();
    });
}

void MPausePanel::OnBackHome() {
    screens::PlayClick();
    // Closing this panel first restores the clock, which the game panel's close needs for its own
    // timed callbacks; the home panel opens once that close is done.
    CloseSelfPanel(true);
    DataRecord::IsFirstOpenHome = counters::Add(DataRecord::IsFirstOpenHome, 1);
    if (auto scene = screens::CurrentGamingScene()) scene->CloseGameAndToHomePanel(false);
    if (auto ui = V::UIModule())
        ui->ClosePanel<MGamePanel>(false, [](const VPanelPtr&) {
            if (auto ui = V::UIModule()) ui->OpenPanel<MHomePanel>(true);
        });
    MADInGameLeaveModule::CheckAndShowAD();
}

void MPausePanel::OnSound() {
    screens::PlayClick();
    auto audio = V::AudioModule();
    if (!audio) return;
    // Read once, before the change, so icon and volume agree. Turning sound back on sets full
    // volume: a level of 0.5 goes to 0 and then to 1. The click above plays while the old volume
    // still holds.
    const bool on = audio->effect_volume() > 0;
    if (_sound) _sound->sprite = on ? _sound_off : _sound_on;
    audio->effect_volume(on ? 0.f : 1.f);
}

void MPausePanel::OnChangeBallCtrl() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive) return;
    // Flips between 0 and 1; a value other than 1 becomes 1. The new value goes to the archive,
    // then to the game panel if it still exists, then to the icon: 0 shows _spPoint, 1 shows
    // _spLine.
    const int value = archive->BallMgrCtrl() == 1 ? 0 : 1;
    archive->BallMgrCtrl(value);
    if (auto bar = mGamePanel.lock()) bar->OnBallMgrCtrlChange(value);
    if (MV && MV->ballctrl_image()) MV->ballctrl_image()->sprite = value == 0 ? _spPoint : _spLine;
}

void MPausePanel::OnRemoveAdClick() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true);
}

void MPausePanel::OnBuySuperAim() {
    MPayRequest::Pay(SUPER_AIM_PRODUCT, nullptr);
    MGAEvent::DesignSuperAim_new("Pause");
}

void MPausePanel::OnOpenHelpPanel() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MPropTipsPanel>(true);
}

void MPausePanel::DoDestroy() {
    if (MV) {
        for (engine::Button* b :
             {MV->right_button(), MV->left_button(), MV->sound_button(), MV->back_button()})
            if (b) b->onClick.RemoveAllListeners();
    }
    // Covers a panel destroyed without a Close; after a Close the handle is 0 and nothing is
    // removed.
    if (auto ui = V::UIModule(); ui && _stateHandle != 0) ui->onPanelStateChange.Remove(_stateHandle);
    _stateHandle = 0;
    MPanel::DoDestroy();
}

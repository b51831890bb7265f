/*
 * Declares the pause panel and the view that gives it typed access to its template's widgets. The
 * panel works through that view and keeps what must outlast a single call: the stopped clock, the
 * sound sprites, the native ad slot and a link to the game panel. The open and close overrides
 * frame one pause, while the On... handlers are the actions a player can start during it.
 */
#pragma once
#include <memory>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MNativeAdSlot.h"
#include "game/screens/MPanel.h"

// A forward declaration is enough because the header holds the game panel only through a weak_ptr;
// code that locks and uses it needs the full class.
class MGamePanel;

class MPausePanelView : public framework::VUIView {
    ENGINE_TYPE(MPausePanelView, framework::VUIView)
  public:
    // The string is the lookup key for the field, so it has to stay equal to the name bound in the
    // template, whatever the getter is called.
    engine::Image* logo_layout_image() const { return GetField<engine::Image>("logo_layout_image"); }
    engine::Image* logo_image() const { return GetField<engine::Image>("logo_image"); }
    engine::Button* sound_button() const { return GetField<engine::Button>("sound_button"); }
    engine::Button* back_button() const { return GetField<engine::Button>("back_button"); }
    engine::Button* help_button() const { return GetField<engine::Button>("help_button"); }
    engine::Button* left_button() const { return GetField<engine::Button>("left_button"); }
    engine::Button* right_button() const { return GetField<engine::Button>("right_button"); }
    engine::Button* superaim_button() const { return GetField<engine::Button>("superaim_button"); }
    engine::Text* superaim_text() const { return GetField<engine::Text>("superaim_text"); }
    engine::Text* supermoney_text() const { return GetField<engine::Text>("supermoney_text"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Image* ballctrl_image() const { return GetField<engine::Image>("ballctrl_image"); }
    engine::Button* removead_button() const { return GetField<engine::Button>("removead_button"); }
    engine::Text* removead_text() const { return GetField<engine::Text>("removead_text"); }
};

// Pause: the game clock stands still while it is open (time scale 0, the saved scale back once
// it has closed). Continue, Restart and Home, the sound switch, the aiming control, prop help,
// remove-ads or super aim, the pause, replay and leave-level interstitial rules and a native ad.
class MPausePanel : public MPanel {
    ENGINE_TYPE(MPausePanel, MPanel)
  public:
    static constexpr int BaseNWidth = 720, BaseNHeight = 405, BaseScreenWidth = 720, BaseScreenHeight = 1280;
    static constexpr int TITLE_TEXT = 103001, SUPERAIM_TEXT = 102019, REMOVEAD_TEXT = 102028;
    // A ready text with its currency sign, not a number to calculate with. The sign is not ASCII,
    // so the encoding of the file matters when it is saved.
    static constexpr const char* SUPER_MONEY = "￥12.00";
    static constexpr const char* SUPER_AIM_PRODUCT = "7";

    MPausePanel();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Opened() override;
    void Close(bool direct) override;
    void Closed() override;
    void UpdateLanguage() override;
    void OnPressBack() override;

    // Plain handlers without arguments, so each can be bound to a click or called directly.
    void OnContinue();
    void OnRestart();
    void OnBackHome();
    void OnSound();
    void OnChangeBallCtrl();
    void OnRemoveAdClick();
    void OnBuySuperAim();
    void OnOpenHelpPanel();

    float gameTimeScale() const { return _gameTimeScale; }
    const MNativeAdSlot& nativeAd() const { return _nativeAd; }
    MPausePanelView* view() const { return MV.get(); }

  private:
    void ShowNativeAD();
    void HideNativeAD();
    void OnPanelStateChange();
    void RestoreClock();

    std::shared_ptr<engine::Sprite> _sound_on, _sound_off, _spPoint, _spLine;
    engine::Ref<engine::Image> _sound;
    engine::Ref<MPausePanelView> MV;
    // Held weakly, so the pause panel never keeps the game panel alive; lock it and test the
    // result at each use.
    std::weak_ptr<MGamePanel> mGamePanel;
    // Starts at 1, normal speed, so a read before the first opening does not give a stopped clock.
    // The flag below is needed beside it, since a time scale of 0 alone does not tell who stopped
    // the clock.
    float _gameTimeScale = 1;
    // The time scale is 0 because of this panel.
    bool _holdsClock = false;
    MNativeAdSlot _nativeAd;
    int _stateHandle = 0;
};

/*
 * Pairs widget bindings with the panels that drive them: settings, about, redemption code,
 * profile, login wait, save comparison and a two-picture message. The view types hold just named
 * widgets, while the panel types hold the behaviour and, apart from the waiting panel, a reference
 * to their view. The two settings panels share a base that works on the common sound and close
 * widgets and leaves start-up and texts to the derived classes. Two small structs carry arguments
 * for the comparison and the message. The view() accessors hand out a plain pointer from the
 * stored reference, so a caller must neither delete it nor assume it is set before the panel has
 * started.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

// The bindings both settings panels share.
class MSoundSettingView : public framework::VUIView {
    ENGINE_TYPE(MSoundSettingView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Button, sound_button)
    STORE_VIEW_FIELD(engine::Text, sound_text)
};

// Derives from the shared bindings so that the same view object can be passed to StartSound, which
// takes a MSoundSettingView pointer, while the panel still reaches its own extra buttons.
class MNewSettingPanelView : public MSoundSettingView {
    ENGINE_TYPE(MNewSettingPanelView, MSoundSettingView)
  public:
    STORE_VIEW_FIELD(engine::Button, about_button)
    STORE_VIEW_FIELD(engine::Text, about_text)
    STORE_VIEW_FIELD(engine::Button, redemption_button)
    STORE_VIEW_FIELD(engine::Text, redemption_text)
};

class MSettingPanelView : public MSoundSettingView {
    // The base named here is the intermediate view, as in the class head; the two have to change
    // together.
    ENGINE_TYPE(MSettingPanelView, MSoundSettingView)
  public:
    STORE_VIEW_FIELD(engine::Button, rate_button)
    STORE_VIEW_FIELD(engine::Text, rate_a_text)
    STORE_VIEW_FIELD(engine::Text, rate_b_text)
    STORE_VIEW_FIELD(engine::Button, restore_button)
    STORE_VIEW_FIELD(engine::Text, restore_a_text)
    STORE_VIEW_FIELD(engine::Text, restore_b_text)
};

// The sound toggle and close both settings panels have. Music is switched off by every tap of
// the toggle, whatever the toggle shows.
class MSoundSettingPanel : public MPanel {
    ENGINE_TYPE(MSoundSettingPanel, MPanel)
  public:
    using MPanel::MPanel;
    // Neither derived settings panel overrides this or Open, so a change here reaches both of
    // them.
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnSound();
    // The toggle's picture: "btn_on" while sound effects play.
    engine::Sprite* soundSprite() const;
    // Tells what the toggle displays, which is a separate question from whether music plays, since
    // a tap switches music off in either state.
    bool soundShowsOn() const;

  protected:
    // The derived panel passes in its view, because this base cannot know which concrete view type
    // belongs to the panel.
    void StartSound(MSoundSettingView* view);
    void UpdateAudioButtonState();
    void ClosePanel();
    // Typed as the shared base, so code that goes through it can reach the title, close and sound
    // widgets but not the rating, about or redemption ones.
    MSoundSettingView* soundView() const { return _soundView.get(); }

  private:
    engine::Ref<MSoundSettingView> _soundView;
    // Shared ownership keeps both pictures alive as long as the panel holds them. soundSprite()
    // returns a plain pointer, which must not outlive that ownership.
    std::shared_ptr<engine::Sprite> sound_on, sound_off;
};

// The settings opened from home: sound, about and the redemption code.
class MNewSettingpanel : public MSoundSettingPanel {
    ENGINE_TYPE(MNewSettingpanel, MSoundSettingPanel)
  public:
    MNewSettingpanel();
    // The sound base declares no DoStart or UpdateLanguage of its own, so this class has to supply
    // both for the shared widgets as well as its own.
    void DoStart() override;
    void UpdateLanguage() override;
    MNewSettingPanelView* view() const { return MV.get(); }

  private:
    void OnAboutUsClick();
    void OnRedemptionClick();
    // Kept beside the base's _soundView because that one is typed too generally to reach
    // about_button or redemption_button.
    engine::Ref<MNewSettingPanelView> MV;
};

// The older settings: sound, rating and a restore button that does nothing.
class MSettingpanel : public MSoundSettingPanel {
    ENGINE_TYPE(MSettingpanel, MSoundSettingPanel)
  public:
    MSettingpanel();
    void DoStart() override;
    void UpdateLanguage() override;
    MSettingPanelView* view() const { return MV.get(); }

  private:
    void OnRate();
    void OnRestore() {}
    engine::Ref<MSettingPanelView> MV;
};

class MAboutUsView : public framework::VUIView {
    ENGINE_TYPE(MAboutUsView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, weixin_button)
    STORE_VIEW_FIELD(engine::Text, weixin_name_text)
    STORE_VIEW_FIELD(engine::Text, wexin_text)
    STORE_VIEW_FIELD(engine::Text, qq_text)
    STORE_VIEW_FIELD(engine::Text, qq_num_text)
    STORE_VIEW_FIELD(engine::Text, qq_num_line_text)
    STORE_VIEW_FIELD(engine::Text, phone_text)
    STORE_VIEW_FIELD(engine::Text, phone_num_text)
    STORE_VIEW_FIELD(engine::Text, phone_num_line_text)
    STORE_VIEW_FIELD(engine::Text, email_text)
    STORE_VIEW_FIELD(engine::Text, version_text)
    STORE_VIEW_FIELD(engine::Text, email_address_text)
    STORE_VIEW_FIELD(engine::Text, email_address_line_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
};

// The publisher's support contacts and the app version, all from the run configuration.
class MAboutUsPanel : public MPanel {
    ENGINE_TYPE(MAboutUsPanel, MPanel)
  public:
    MAboutUsPanel();
    void DoStart() override;
    void UpdateLanguage() override;
    MAboutUsView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MAboutUsView> MV;
};

class MRedemptionView : public framework::VUIView {
    ENGINE_TYPE(MRedemptionView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, redemption_button)
    STORE_VIEW_FIELD(engine::Text, redemption_text)
    STORE_VIEW_FIELD(engine::InputField, code_inputfield)
    STORE_VIEW_FIELD(engine::Text, redemption_desc_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
};

// Sends a redemption code to the publisher's SDK; the delivery of the code's product grants it.
class MRedemptionPanel : public MPanel {
    ENGINE_TYPE(MRedemptionPanel, MPanel)
  public:
    static constexpr int EMPTY_CODE_TEXT = 420008;
    MRedemptionPanel();
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    MRedemptionView* view() const { return MV.get(); }
    void OnUseRedemptionCode();

  private:
    void OnClose();
    engine::Ref<MRedemptionView> MV;
};

class MPlayerPanelView : public framework::VUIView {
    ENGINE_TYPE(MPlayerPanelView, framework::VUIView)
  public:
    // The msg texts come in pairs whose names end in 0 and 1, and they are declared in the order
    // 5, 1, 2, 4, 3. Go by the name, not by the position in this list.
    STORE_VIEW_FIELD(engine::Button, back_button)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Image, player_image)
    STORE_VIEW_FIELD(engine::Text, player_text)
    STORE_VIEW_FIELD(engine::ScrollRect, scroll_scrollrect)
    STORE_VIEW_FIELD(engine::Text, msg50_text)
    STORE_VIEW_FIELD(engine::Text, msg51_text)
    STORE_VIEW_FIELD(engine::Text, msg10_text)
    STORE_VIEW_FIELD(engine::Text, msg11_text)
    STORE_VIEW_FIELD(engine::Text, msg20_text)
    STORE_VIEW_FIELD(engine::Text, msg21_text)
    STORE_VIEW_FIELD(engine::Text, msg40_text)
    STORE_VIEW_FIELD(engine::Text, msg41_text)
    STORE_VIEW_FIELD(engine::Text, msg30_text)
    STORE_VIEW_FIELD(engine::Text, msg31_text)
    STORE_VIEW_FIELD(engine::Button, login_button)
    STORE_VIEW_FIELD(engine::Text, login_text)
    STORE_VIEW_FIELD(engine::Button, restore_button)
    STORE_VIEW_FIELD(engine::Text, restore_text)
};

// The profile: progress lines and the social account.
class MPlayerPanel : public MPanel {
    ENGINE_TYPE(MPlayerPanel, MPanel)
  public:
    MPlayerPanel();
    void DoStart() override;
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    // Of the panels declared here, this is the one that replaces the inherited back-press
    // handling.
    void OnPressBack() override;
    MPlayerPanelView* view() const { return MV.get(); }
    // Public, unlike the click handlers, so code outside the panel can ask for the account part to
    // be redrawn.
    void UpdateUserInfo();

  private:
    void OnLogin();
    void OnRestore() {}
    void OnClose();
    // One picture for each login state, held by shared pointer so that switching between them
    // needs no new load while the panel exists.
    std::shared_ptr<engine::Sprite> _loginedSp, _loginOutSp;
    engine::Ref<MPlayerPanelView> MV;
};

// Has no bindings, and the waiting panel accordingly keeps no view reference.
class MWatingPanelView : public framework::VUIView {
    ENGINE_TYPE(MWatingPanelView, framework::VUIView)
};

// Covers the screen while the social login waits; gives up after 30 s of real time. Opened with
// no arguments.
class MWaitingPanel : public MPanel {
    ENGINE_TYPE(MWaitingPanel, MPanel)
  public:
    static constexpr float LimitTime = 30.0f;
    MWaitingPanel();
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    float openedTime() const { return _openedTime; }

  private:
    // openedTime() returns -1 until a real time has been stored, so a negative value must not be
    // used as the start of the 30-second limit.
    float _openedTime = -1;
};

// One save state as the old-to-new comparison shows it.
struct MOldToNewData {
    // The parameters are four ints in a row, so swapped arguments compile without complaint. The
    // order is level, stars, skins, coins: (12, 30, 4, 500) means level 12 with 500 coins.
    MOldToNewData(int level, int stars, int skins, int coin)
        : Level(level), Stars(stars), Skins(skins), Coin(coin) {}
    int Level, Stars, Skins, Coin;
};

class MoldtonewPanelView : public framework::VUIView {
    ENGINE_TYPE(MoldtonewPanelView, framework::VUIView)
  public:
    // Rows are numbered 1, 2, 4 and 5 with three columns each; there is no row 3, so a loop over
    // the row numbers has to skip it.
    STORE_VIEW_FIELD(engine::Text, line11_text)
    STORE_VIEW_FIELD(engine::Text, line12_text)
    STORE_VIEW_FIELD(engine::Text, line13_text)
    STORE_VIEW_FIELD(engine::Text, line21_text)
    STORE_VIEW_FIELD(engine::Text, line22_text)
    STORE_VIEW_FIELD(engine::Text, line23_text)
    STORE_VIEW_FIELD(engine::Text, line41_text)
    STORE_VIEW_FIELD(engine::Text, line42_text)
    STORE_VIEW_FIELD(engine::Text, line43_text)
    STORE_VIEW_FIELD(engine::Text, line51_text)
    STORE_VIEW_FIELD(engine::Text, line52_text)
    STORE_VIEW_FIELD(engine::Text, line53_text)
    STORE_VIEW_FIELD(engine::Text, old_text)
    STORE_VIEW_FIELD(engine::Text, pre_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, close_text)
};

// The recovered older save beside the state before the recovery; its fixed depth keeps it above
// everything.
class MOldToNewPanel : public MPanel {
    ENGINE_TYPE(MOldToNewPanel, MPanel)
  public:
    MOldToNewPanel();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    MoldtonewPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MoldtonewPanelView> MV;
};

// Arguments of the two-picture message.
struct MUPanelArgs {
    // Takes its parameters by value and moves them into the members, so a caller that passes
    // temporaries pays for no string copy. The action may be an empty std::function, and calling
    // an empty one throws, so test it before the call.
    MUPanelArgs(std::shared_ptr<engine::Sprite> left, std::shared_ptr<engine::Sprite> right,
                std::string title, std::string content, std::function<void()> action)
        : leftSprite(std::move(left)),
          rightSprite(std::move(right)),
          titleStr(std::move(title)),
          contentStr(std::move(content)),
          getAction(std::move(action)) {}
    std::shared_ptr<engine::Sprite> leftSprite, rightSprite;
    std::string titleStr, contentStr;
    std::function<void()> getAction;
};

class MUploadPanelView : public framework::VUIView {
    ENGINE_TYPE(MUploadPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Image, left_image)
    STORE_VIEW_FIELD(engine::Image, right_image)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, share_button)
    STORE_VIEW_FIELD(engine::Text, nopic_text)
};

// A message with two pictures. No button is bound to its close.
class MUploadPanel : public MPanel {
    ENGINE_TYPE(MUploadPanel, MPanel)
  public:
    MUploadPanel();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    MUploadPanelView* view() const { return MV.get(); }
    // Runs the caller's action, then closes.
    void OnClose();

  private:
    engine::Ref<MUploadPanelView> MV;
    // Optional because MUPanelArgs has no default constructor: the panel is built before it has
    // any arguments, and the value stays empty until some are stored.
    std::optional<MUPanelArgs> _args;
};

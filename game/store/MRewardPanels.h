/*
 * Declares the reward offer, the record that drives it, and the daily share prompt. A caller fills
 * a RewardPanelArgs, with a ButtonStyle inside, and passes it as the first open argument. The
 * offer copies it, draws it through its view and runs the share callback when the action button is
 * pressed. The daily prompt needs no record. The view classes only name widgets, while the panels
 * hold the state and reach the widgets through MV, which is null until DoStart has found a view.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/EGiftType.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MStoreTools.h"

// The look of the reward offer's action button.
struct ButtonStyle {
    // The default colour is an opaque green with channels scaled to the range 0 to 1: 93 / 255 is
    // about 0.365 and 193 / 255 about 0.757.
    ButtonStyle(std::shared_ptr<engine::Sprite> sprite_, std::string text)
        : ButtonStyle(engine::Color{93 / 255.f, 193 / 255.f, 0, 1}, std::move(sprite_), std::move(text)) {}
    ButtonStyle(engine::Color color, std::shared_ptr<engine::Sprite> sprite_, std::string text)
        : button_color(color), sprite(std::move(sprite_)), button_text(std::move(text)) {}
    engine::Color button_color;
    // Null selects the plain label; otherwise the picture is shown with its own label.
    std::shared_ptr<engine::Sprite> sprite;
    std::string button_text;
};

// Arguments of the reward offer; only coins and ball skins are shown.
struct RewardPanelArgs {
    using Callback = std::function<void()>;
    // Leaves close_callback empty. The panel looks for exactly this type in the argument list, so
    // pass the record itself and not a pointer to it.
    RewardPanelArgs(EGiftType type, int number_, std::string title, std::string content, ButtonStyle style,
                    Callback share)
        : giftType(type),
          number(number_),
          title_text(std::move(title)),
          content_text(std::move(content)),
          buttonStyle(std::move(style)),
          share_callback(std::move(share)) {}
    RewardPanelArgs(EGiftType type, int number_, std::string title, std::string content, ButtonStyle style,
                    Callback share, Callback close)
        : RewardPanelArgs(type, number_, std::move(title), std::move(content), std::move(style),
                          std::move(share)) {
        close_callback = std::move(close);
    }
    EGiftType giftType;
    // An amount for coins, a ball-table key for a ball skin.
    int number;
    std::string title_text, content_text;
    ButtonStyle buttonStyle;
    // May be empty: the action button then only closes the panel.
    Callback share_callback;
    Callback close_callback;  // kept for its callers; the panel never runs it
};

// Adds the action button with its two alternative labels, and the close button, to the gift
// widgets inherited from MRewardShowView.
class MRewardPanelView : public MRewardShowView {
    ENGINE_TYPE(MRewardPanelView, MRewardShowView)
  public:
    STORE_VIEW_FIELD(engine::Button, share_button)
    STORE_VIEW_FIELD(engine::RectTransform, pic_recttransform)
    STORE_VIEW_FIELD(engine::Image, pic_image)
    STORE_VIEW_FIELD(engine::Text, pic_text)
    STORE_VIEW_FIELD(engine::Text, nopic_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
};

// A reward the player gets for an action; the action button runs the caller's callback.
class MGotFBRewardPanel : public MPanel {
    ENGINE_TYPE(MGotFBRewardPanel, MPanel)
  public:
    MGotFBRewardPanel();
    void DoStart() override;
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void OnPressBack() override;
    MRewardPanelView* view() const { return MV.get(); }
    // True after an Open with a valid record, until Close or an Open without one.
    bool hasArgs() const { return _Args.has_value(); }

  private:
    // Reads MV without a test, as ChangeButtonStyle does, so Open calls both only after it has
    // checked the view.
    void ShowGiftInfo(EGiftType type, int number);
    void ChangeButtonStyle(const ButtonStyle& style);
    void OnShareButton();
    void OnClickClose();

    std::optional<RewardPanelArgs> _Args;
    engine::Ref<MRewardPanelView> MV;
    // The Image on the share button, which takes the style's colour; null if the button has none.
    engine::Ref<engine::Image> _img_share;
};

class MDailySharePanelView : public framework::VUIView {
    ENGINE_TYPE(MDailySharePanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Image, prop_image)
    STORE_VIEW_FIELD(engine::Button, share_button)
    STORE_VIEW_FIELD(engine::Text, share_text)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, diamonds_text)
    STORE_VIEW_FIELD(engine::Text, sharedesc_text)
};

// The daily share prompt; the share result grants the day's reward.
class MDailySharePanel : public MPanel {
    ENGINE_TYPE(MDailySharePanel, MPanel)
  public:
    MDailySharePanel();
    void DoStart() override;
    void UpdateLanguage() override;
    MDailySharePanelView* view() const { return MV.get(); }

  private:
    void ClosePanel();
    void OnShareButtonClick();
    engine::Ref<MDailySharePanelView> MV;
};

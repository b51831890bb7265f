#pragma once
#include <optional>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VTimer.h"
#include "game/screens/MPanel.h"
#include "game/store/EGiftType.h"
#include "game/store/MStoreTools.h"

// Arguments of the reward pop-up; the texts come translated.
struct GiftTipsArgs {
    EGiftType giftType = EGiftType::Coin;
    int number = 0;
    std::string title_text;
    std::string content_text;
};

// The reward's texts, amount and coin and skin groups both reward panels show.
class MRewardShowView : public framework::VUIView {
    ENGINE_TYPE(MRewardShowView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::RectTransform, gift_recttransform)
    STORE_VIEW_FIELD(engine::Text, num_text)
    STORE_VIEW_FIELD(engine::RectTransform, ball_recttransform)
    STORE_VIEW_FIELD(engine::Image, ball_image)
};

class MGiftPanelView : public MRewardShowView {
    ENGINE_TYPE(MGiftPanelView, MRewardShowView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::RectTransform, Prop_recttransform)
    STORE_VIEW_FIELD(engine::Image, Prop_image)
    STORE_VIEW_FIELD(engine::Button, share_button)
    STORE_VIEW_FIELD(engine::Text, nopic_text)
};

// The reward pop-up every reward site opens after crediting the reward; it only shows it and
// closes itself after 10 s of game time.
class MGiftTipsPanel : public MPanel {
    ENGINE_TYPE(MGiftTipsPanel, MPanel)
  public:
    static constexpr float CLOSE_TIME = 10.f;
    static constexpr float EMPTY_CLOSE_TIME = 0.1f;

    MGiftTipsPanel();
    void DoStart() override;
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoUpdate() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;

    MGiftPanelView* view() const { return MV.get(); }
    // The record of the current opening; a blank one after a wrong argument.
    const GiftTipsArgs& args() const {
        static const GiftTipsArgs none;
        return _itemGiftArgs ? *_itemGiftArgs : none;
    }
    bool hasArgs() const { return _itemGiftArgs.has_value(); }
    bool isCounting() const { return _closeTimeCounter.has_value(); }

  private:
    void ShowGiftInfo(EGiftType type, int number);
    void OnClose();

    engine::Ref<MGiftPanelView> MV;
    std::optional<GiftTipsArgs> _itemGiftArgs;
    std::optional<framework::VTimer> _closeTimeCounter;
};

#pragma once
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

class MPromotionPanelView : public framework::VUIView {
    ENGINE_TYPE(MPromotionPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Image, bg_image)
    STORE_VIEW_FIELD(engine::Text, onSale_text)
    STORE_VIEW_FIELD(engine::Image, box_image)
    STORE_VIEW_FIELD(engine::Image, diamond_image)
    STORE_VIEW_FIELD(engine::Button, buy_button)
    STORE_VIEW_FIELD(engine::Text, new_text)
    STORE_VIEW_FIELD(engine::Image, prop1_image)
    STORE_VIEW_FIELD(engine::Image, prop2_image)
    STORE_VIEW_FIELD(engine::Image, prop3_image)
    STORE_VIEW_FIELD(engine::Image, prop4_image)
    STORE_VIEW_FIELD(engine::Image, prop5_image)
    STORE_VIEW_FIELD(engine::Image, prop6_image)
    STORE_VIEW_FIELD(engine::Text, prop1_text)
    STORE_VIEW_FIELD(engine::Text, prop2_text)
    STORE_VIEW_FIELD(engine::Text, prop3_text)
    STORE_VIEW_FIELD(engine::Text, prop4_text)
    STORE_VIEW_FIELD(engine::Text, prop5_text)
    STORE_VIEW_FIELD(engine::Text, prop6_text)
    STORE_VIEW_FIELD(engine::Image, tips_image)
    STORE_VIEW_FIELD(engine::Text, tip_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, buy499_button)
    STORE_VIEW_FIELD(engine::Text, time_text)
    STORE_VIEW_FIELD(engine::Text, saletip_text)
    STORE_VIEW_FIELD(engine::RectTransform, props_recttransform)
};

class MNewPlayerGiftPanelView : public framework::VUIView {
    ENGINE_TYPE(MNewPlayerGiftPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Image, prop_image)
    STORE_VIEW_FIELD(engine::Button, collect_button)
    STORE_VIEW_FIELD(engine::Text, collect_text)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, desc_text)
};

class MLimitSaleCompView : public framework::VUIView {
    ENGINE_TYPE(MLimitSaleCompView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, click_button)
    STORE_VIEW_FIELD(engine::Text, time_text)
};

// The value-pack sale: one layout per promotion row, with the sale's countdown.
class MPromotionPanel : public MPanel {
    ENGINE_TYPE(MPromotionPanel, MPanel)
  public:
    MPromotionPanel();
    static void RegisterComponents();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;

    void BuyItem();
    void OnClose();
    void BuyValueGiftCallback();
    void OnCheckLimitProm(bool showing, const std::string& time);

    const std::shared_ptr<framework::PromotionRowData>& mdata() const { return _mdata; }
    MPromotionPanelView* view() const { return MV.get(); }

  private:
    void Layout();
    engine::RectTransform* CardRect() const;

    engine::Ref<MPromotionPanelView> MV;
    std::shared_ptr<framework::PromotionRowData> _mdata;
    std::shared_ptr<engine::Sprite> Coins, Pack_blue, Pack_red, BG_1, BG_2, coin_1000, coin_2000;
    std::array<engine::Image*, 6> images{};
    std::array<std::shared_ptr<engine::Sprite>, 6> sprites;
    int _saleHandle = 0;
    float _cardHeight = 0;  // the template's card, without the prop slots
};

// The free new-player gift: a countdown, then 500 coins collected once.
class MNewPlayerGiftPanel : public MPanel {
    ENGINE_TYPE(MNewPlayerGiftPanel, MPanel)
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr int GIFT_COINS = 500;

    MNewPlayerGiftPanel();
    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;

    void OnCollectButtonClick();
    void ClosePanel();
    // Due: network time has given the first-open time and the gift time has passed.
    bool IsDue() const;

    TimePoint endTime{};
    MNewPlayerGiftPanelView* view() const { return MV.get(); }

  private:
    void ShowState();
    engine::Ref<MNewPlayerGiftPanelView> MV;
};

// The countdown badge of the sale on the home and level-end panels.
class MLimitSaleComp : public framework::VPoolUIComponent {
    ENGINE_TYPE(MLimitSaleComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "limitsale_comp";
    static constexpr float BADGE_SCALE = 0.7f;
    MLimitSaleComp(engine::RectTransform* parent, const std::shared_ptr<MPanel>& host);
    void DoDestroy() override;
    int key = -1;
    MLimitSaleCompView* view() const { return MV.get(); }

  protected:
    struct Unsubscribed {};
    MLimitSaleComp(engine::RectTransform* parent, Unsubscribed);
    // The module's event this badge follows, and how it answers.
    virtual void Subscribe();
    virtual void OnEvent(bool showing, const std::string& time);
    virtual void OnClick();
    void Set(engine::RectTransform* parent);

    std::shared_ptr<char> _alive = std::make_shared<char>();
    engine::Ref<MLimitSaleCompView> MV;
    int _handle = 0;
};

// The new-player gift's badge on the home panel.
class MNewPlayerGiftComp : public MLimitSaleComp {
    ENGINE_TYPE(MNewPlayerGiftComp, MLimitSaleComp)
  public:
    MNewPlayerGiftComp(engine::RectTransform* parent, const std::shared_ptr<MPanel>& host);
    void DoDestroy() override;

  protected:
    void Subscribe() override;
    void OnEvent(bool showing, const std::string& time) override;
    void OnClick() override;
};

// How the home and level-end panels hang the badges: under the panel's own rect, both anchors at
// its lower-left corner.
namespace MPromotionBadge {
// Inside the value-gift day: a first-open time is known, the value pack is not bought and the day
// after the first opening has not ended.
bool InValueGiftWindow();
// A badge that exists and has not gone away.
bool Alive(const std::shared_ptr<MLimitSaleComp>& badge);
// `like`'s pivot measured from `host`'s lower-left corner; mirrored about the host's middle.
engine::Vec2 PositionOf(const engine::RectTransform& host, const engine::RectTransform& like, bool mirrorX);
// A point given from `content`'s lower-left corner in its own units, measured as above.
engine::Vec2 FromContent(const engine::RectTransform& host, const engine::RectTransform& content,
                         engine::Vec2 p);
// How much larger one unit of `content` is drawn than one unit of `host`.
float ScaleOf(const engine::RectTransform& host, const engine::RectTransform& content);
// The panel's content laid out at the design size ("Frame"); the panel's own rect without one.
const engine::RectTransform& Content(const engine::RectTransform& host);
// Badges are drawn at the content's scale, so they match the buttons beside them on any screen.
void Place(MLimitSaleComp& badge, engine::Vec2 anchoredPosition, float scale);
// Destroys a live badge and forgets it.
void Drop(std::shared_ptr<MLimitSaleComp>& badge);

template <class Badge>
std::shared_ptr<MLimitSaleComp> Make(MPanel& host, engine::Vec2 anchoredPosition, float scale) {
    auto badge =
        std::make_shared<Badge>(host.rectTransform(), framework::LogicCast<MPanel>(host.shared_from_this()));
    Place(*badge, anchoredPosition, scale);
    return badge;
}
}  // namespace MPromotionBadge

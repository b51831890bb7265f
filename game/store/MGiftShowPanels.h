/*
 * These store panels each pair a view class, which names the widgets of a layout, with a panel
 * class that fills it and answers its buttons. The gift show is driven by a product number and
 * remembers the template's state so that one view can serve many packs. The sale offers one fixed
 * product, and the tip prints the two strings it is given. Each panel holds its view in MV and
 * lends it out through view().
 */
#pragma once
#include <optional>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "game/screens/MPanel.h"
#include "game/store/MShowGiftPanelArgs.h"
#include "game/store/MStoreTools.h"

// Arguments of the super-aim tip.
struct SuperAimTipPanelArgs {
    // Both strings are put on the panel as they are, with no language lookup, so the caller passes
    // text ready to show.
    std::string title;
    std::string content;
};

// Several fields belong together: propnum_text is the amount beside propall_image, while
// propnum2_text and propnum3_text are the amounts used with propitems_image.
class MShowGiftPanelView : public framework::VUIView {
    ENGINE_TYPE(MShowGiftPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, vipdesc_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Image, propall_image)
    STORE_VIEW_FIELD(engine::Text, propnum_text)
    STORE_VIEW_FIELD(engine::Image, propitems_image)
    STORE_VIEW_FIELD(engine::Text, propnum2_text)
    STORE_VIEW_FIELD(engine::Text, propnum3_text)
    STORE_VIEW_FIELD(engine::Image, viplayout_image)
    STORE_VIEW_FIELD(engine::Text, vipsuperaim_text)
    STORE_VIEW_FIELD(engine::Text, vipnum_text)
    STORE_VIEW_FIELD(engine::Image, diamonds_image)
    STORE_VIEW_FIELD(engine::RectTransform, gift_recttransform)
    STORE_VIEW_FIELD(engine::Text, num_text)
    STORE_VIEW_FIELD(engine::Image, superaimlayout_image)
    STORE_VIEW_FIELD(engine::Text, superaim_text)
};

class MSuperAimBuyPanellView : public framework::VUIView {
    ENGINE_TYPE(MSuperAimBuyPanellView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, item_giftbag_499_button)
    STORE_VIEW_FIELD(engine::Button, buy_button)
    STORE_VIEW_FIELD(engine::Text, nopic_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
};

class MSuperAimTipPanelView : public framework::VUIView {
    ENGINE_TYPE(MSuperAimTipPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, close_text)
};

// What a delivered pack or subscription contained.
class MShowGiftPanel : public MPanel {
    ENGINE_TYPE(MShowGiftPanel, MPanel)
  public:
    MShowGiftPanel();
    // Static because the sale and tip panels call it from their own constructors, without a gift
    // panel existing.
    static void RegisterComponents();
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    // The value picks the case in Layout. The initial -1 matches none, so a panel opened without a
    // product keeps its template look.
    int produceId = -1;
    MShowGiftPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    void Layout();
    // The parts the products switch, as the template has them.
    std::vector<engine::Component*> LayoutParts() const;
    // Needs the state DoStart saved and a non-null MV.
    void ResetLayout();
    engine::Ref<MShowGiftPanelView> MV;
    std::optional<MShowGiftPanelArgs> _openArgs;
    // One flag for each entry of LayoutParts, at the same index.
    std::vector<bool> _templateShown;
    // Where the template puts propall_image, kept because one product moves it.
    engine::Vec3 _propallPlace{};
};

// The super-aim offer when the trial ends.
class MSuperaimSalePanel : public MPanel {
    ENGINE_TYPE(MSuperaimSalePanel, MPanel)
  public:
    static constexpr int SUPER_AIM_ROW = 20002;
    // This is the id sent to the payment, separate from SUPER_AIM_ROW, which is only the key of
    // the row in the product sheet. Changing one does not change the other.
    static constexpr const char* SUPER_AIM_PRODUCT = "7";
    MSuperaimSalePanel();
    void DoStart() override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    void OnBuy();
    // Filled by OnBuy from the sheet row; empty until a tap finds that row.
    std::string ProductID;
    MSuperAimBuyPanellView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MSuperAimBuyPanellView> MV;
};

// A title and a text about super aim.
class MSuperAimTipPanel : public MPanel {
    ENGINE_TYPE(MSuperAimTipPanel, MPanel)
  public:
    MSuperAimTipPanel();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    MSuperAimTipPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MSuperAimTipPanelView> MV;
};

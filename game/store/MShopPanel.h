/*
 * Declares a three-page shop of gift packs, ball skins and currency, together with the row
 * components and widget views it draws with. The panel owns one endless scroll view for skins and
 * one for currency, and each scroll template pairs a component type with its row pointer type, so
 * rows reach RefleshCompMessage in the form the panel's vectors hold them. The views find widgets
 * by field name at run time. Taps arrive through handlers without arguments, which change the page
 * or call RequestPack with a fixed product number. The row components precede the panel because
 * the scroll aliases need them.
 */
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/UGUIEndlessScrollV.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

using ProductRowPtr = std::shared_ptr<framework::ProductRowData>;
using BallRowPtr = std::shared_ptr<framework::BallRowData>;

// Each accessor passes its own name as a string to GetField on every call, so the name must equal
// the binding exactly, odd spellings such as play_diamons_text included. The compiler cannot
// notice a mismatch in name or widget type. The store helpers SetActive, SetText and Bind accept a
// null widget, so a lookup result can go straight into them, while a direct member call on it has
// no such guard.
class MShopPanelView : public framework::VUIView {
    ENGINE_TYPE(MShopPanelView, framework::VUIView)
  public:
    // Frame
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, back_button)
    STORE_VIEW_FIELD(engine::Text, diamond_text)
    STORE_VIEW_FIELD(engine::Image, tagbg_image)
    STORE_VIEW_FIELD(engine::Button, skinshop_button)
    STORE_VIEW_FIELD(engine::Text, skinshop_text)
    STORE_VIEW_FIELD(engine::Button, moneyshop_button)
    STORE_VIEW_FIELD(engine::Text, moneyshop_text)
    STORE_VIEW_FIELD(engine::Button, giftbag_button)
    STORE_VIEW_FIELD(engine::Text, giftbag_text)
    STORE_VIEW_FIELD(engine::Image, newPack_image)
    STORE_VIEW_FIELD(engine::Text, newPack_text)
    STORE_VIEW_FIELD(engine::ScrollRect, skin_scrollrect)
    STORE_VIEW_FIELD(engine::ScrollRect, money_scrollrect)
    STORE_VIEW_FIELD(engine::ScrollRect, giftbag_scrollrect)
    STORE_VIEW_FIELD(engine::RectTransform, selectskin_recttransform)
    // The scroll views' content areas, bound by path since templates cannot link them.
    STORE_VIEW_FIELD(engine::RectTransform, skin_content)
    STORE_VIEW_FIELD(engine::RectTransform, money_content)
    STORE_VIEW_FIELD(engine::RectTransform, giftbag_content)
    // Ad-removal bar
    STORE_VIEW_FIELD(engine::Image, removelayout_image)
    STORE_VIEW_FIELD(engine::Slider, progressbar_slider)
    STORE_VIEW_FIELD(engine::Text, amount_text)
    STORE_VIEW_FIELD(engine::Text, removetitle_text)
    // Value pack
    STORE_VIEW_FIELD(engine::Button, Pack_button)
    STORE_VIEW_FIELD(engine::Image, Pack_image)
    STORE_VIEW_FIELD(engine::Text, PackTime_text)
    STORE_VIEW_FIELD(engine::Image, packremovead_image)
    STORE_VIEW_FIELD(engine::Text, value_price_text)
    STORE_VIEW_FIELD(engine::Text, value_scale_text)
    // Super aim
    STORE_VIEW_FIELD(engine::Button, item_superaim_button)
    STORE_VIEW_FIELD(engine::Text, superaim_price_text)
    STORE_VIEW_FIELD(engine::Text, superaim_tag_text)
    STORE_VIEW_FIELD(engine::Text, superaim_title_text)
    STORE_VIEW_FIELD(engine::Image, superremove_image)
    // Offer without a product
    STORE_VIEW_FIELD(engine::Button, item_giftbag_499_button)
    STORE_VIEW_FIELD(engine::Text, Price_499_text)
    STORE_VIEW_FIELD(engine::Text, onsale_a_text)
    STORE_VIEW_FIELD(engine::Text, onsale_b_text)
    // New-player pack
    STORE_VIEW_FIELD(engine::Button, new_gift_button)
    STORE_VIEW_FIELD(engine::Text, new_price_text)
    STORE_VIEW_FIELD(engine::Text, new_gift_tag_text)
    STORE_VIEW_FIELD(engine::Text, new_gift_3_text)
    STORE_VIEW_FIELD(engine::Text, new_count_text)
    STORE_VIEW_FIELD(engine::Image, newremove_image)
    // Low pack
    STORE_VIEW_FIELD(engine::Button, low_gift_button)
    STORE_VIEW_FIELD(engine::Text, low_gift_price_text)
    STORE_VIEW_FIELD(engine::Text, low_count_text)
    STORE_VIEW_FIELD(engine::Text, low_gift_text)
    STORE_VIEW_FIELD(engine::Text, low_gift_diamonds_text)
    STORE_VIEW_FIELD(engine::Image, lowremove_image)
    // Play pack
    STORE_VIEW_FIELD(engine::Button, play_button)
    STORE_VIEW_FIELD(engine::Text, play_superaim_title_text)
    STORE_VIEW_FIELD(engine::Text, play_price_text)
    STORE_VIEW_FIELD(engine::Text, play_tag_text)
    STORE_VIEW_FIELD(engine::Text, play_diamons_text)
    STORE_VIEW_FIELD(engine::Image, playremove_image)
    // High pack
    STORE_VIEW_FIELD(engine::Button, high_gift_button)
    STORE_VIEW_FIELD(engine::Text, high_gift_price_text)
    STORE_VIEW_FIELD(engine::Text, high_count_text)
    STORE_VIEW_FIELD(engine::Text, high_gift_tag_text)
    STORE_VIEW_FIELD(engine::Text, high_gift_diamonds_text)
    STORE_VIEW_FIELD(engine::Image, highremove_image)
    // Luxury pack
    STORE_VIEW_FIELD(engine::Button, luxury_button)
    STORE_VIEW_FIELD(engine::Text, luxury_price_text)
    STORE_VIEW_FIELD(engine::Text, luxury_tag_text)
    STORE_VIEW_FIELD(engine::Text, luxury_1_text)
    STORE_VIEW_FIELD(engine::Text, luxury_2_text)
    STORE_VIEW_FIELD(engine::Text, luxury_diamonds_text)
    STORE_VIEW_FIELD(engine::Image, luxuryremove_image)
    // Luxury-super pack
    STORE_VIEW_FIELD(engine::Button, luxury_super_button)
    STORE_VIEW_FIELD(engine::Text, luxury_super_price_text)
    STORE_VIEW_FIELD(engine::Text, luxury_super_count_text)
    STORE_VIEW_FIELD(engine::Text, luxury_super_tag_text)
    STORE_VIEW_FIELD(engine::Text, luxury_super_3_text)
    STORE_VIEW_FIELD(engine::Image, luxurysuperremove_image)
};

// One widget set serves all the kinds of currency row, so the free, sale and price widgets exist
// side by side, and the component has to choose which of them show for its row.
class MStorePurchaseCompView : public framework::VUIView {
    ENGINE_TYPE(MStorePurchaseCompView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, bg_button)
    STORE_VIEW_FIELD(engine::Image, icon_image)
    STORE_VIEW_FIELD(engine::Button, price_button)
    STORE_VIEW_FIELD(engine::Image, select_image)
    STORE_VIEW_FIELD(engine::Text, itemprice_text)
    STORE_VIEW_FIELD(engine::Image, itemImage_image)
    STORE_VIEW_FIELD(engine::RectTransform, BPrice_recttransform)
    STORE_VIEW_FIELD(engine::Text, BPrice_text)
    STORE_VIEW_FIELD(engine::Image, free_image)
    STORE_VIEW_FIELD(engine::Text, free_text)
    STORE_VIEW_FIELD(engine::Image, sale_image)
    STORE_VIEW_FIELD(engine::Text, sale_text)
    STORE_VIEW_FIELD(engine::Image, removead_image)
};

// The locked and unlocked looks share this set, so a change of state switches widgets on the same
// card instead of swapping the card.
class MShopItemCompView : public framework::VUIView {
    ENGINE_TYPE(MShopItemCompView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Image, tip_image)
    STORE_VIEW_FIELD(engine::RectTransform, lock_recttransform)
    STORE_VIEW_FIELD(engine::Text, num_text)
    STORE_VIEW_FIELD(engine::Image, ball_image)
    STORE_VIEW_FIELD(engine::Button, select_button)
};

// One row of the currency page: a coin pack, the free-video box, remove ads or super aim.
class MItemPurchaseComp : public framework::VPoolUIComponent,
                          public framework::IEndlessScrollComp<ProductRowPtr> {
    // Names the component base alone; the scroll interface is a second base that the macro is not
    // told about.
    ENGINE_TYPE(MItemPurchaseComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "store_purchase_comp";

    MItemPurchaseComp(ProductRowPtr row, engine::Transform* parent);
    void DoDestroy() override;
    void HideCompSelf() override;
    // Gives an existing component a row, possibly a different one from before, so anything the
    // previous row left on the widgets, such as a sale tag or a listener, has to be overwritten or
    // hidden.
    void RefleshCompMessage(const ProductRowPtr& row) override;
    // Takes no row, so it depends on state the component already holds.
    void RefleshMessageSelf() override;

    // "¥" and the price in yuan in its shortest form (600 -> "¥6", 599 -> "¥5.99").
    static std::string PriceText(int hundredths);
    // The coin-pack icon for an amount.
    static const char* CoinPackIcon(int productCount);

    // Returns a reference to the member itself, so it follows the component when its row changes.
    // Copy the pointer to keep hold of one particular row.
    const ProductRowPtr& data() const { return _data; }
    MStorePurchaseCompView* view() const { return MV.get(); }

  private:
    // The handler has the shape store::Bind takes. Bind clears the old listeners before adding
    // one; without that step, a row refreshed three times would react three times to a single tap.
    void Listen(void (MItemPurchaseComp::*handler)());
    void ShowDisabled();
    // Remove ads and super aim: disabled once owned or without a product id, else priced.
    void ShowOwnable(const char* iconName, bool owned, void (MItemPurchaseComp::*handler)());
    void OnFreeBox();
    void OnTrackClick();
    void OnSuperAim();
    void OnBuyCoins();
    void OnCoinsDelivered();

    // The character has no meaning. A weak_ptr taken from this token expires when the component is
    // destroyed or resets it, which lets a late callback find out that its row is gone.
    std::shared_ptr<char> _alive = std::make_shared<char>();
    // Shared ownership keeps this row valid even if the panel clears or refills its own vector.
    ProductRowPtr _data;
    engine::Ref<MStorePurchaseCompView> MV;
};

enum class MShopState : int { isLocked = 0, unLocked = 1 };

// One ball skin of the skin page: locked with its price, or unlocked and selectable.
class MItemShopComponent : public framework::VPoolUIComponent,
                           public framework::IEndlessScrollComp<BallRowPtr> {
    ENGINE_TYPE(MItemShopComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "item_shop_component";
    // This and the next constant are table keys, of the kind store::OpenErrorTip and
    // store::PlaySound take, and not amounts.
    static constexpr int SHORT_OF_COINS_TEXT = 102003;
    static constexpr int UNLOCKED_SOUND = 10017;

    MItemShopComponent(BallRowPtr row, engine::Transform* parent);
    void DoDestroy() override;
    void HideCompSelf() override;
    void RefleshCompMessage(const BallRowPtr& row) override;
    void RefleshMessageSelf() override;
    void OnClick();

    // Starts locked, so a card whose row has not been read yet does not count as owned.
    MShopState itemShopState = MShopState::isLocked;
    int key() const { return _key; }
    MShopItemCompView* view() const { return MV.get(); }

  private:
    void ShowState();

    std::shared_ptr<char> _alive = std::make_shared<char>();
    BallRowPtr _ballRowData;
    // Weak because the panel owns the scroll view these cards belong to; a strong pointer back
    // could form a cycle that keeps both alive. Lock it and test for null before each use. The
    // word class also declares the panel's name here, ahead of its definition below.
    std::weak_ptr<class MShopPanel> _shopPanel;
    engine::Ref<MShopItemCompView> MV;
    int _key = 0;
    int _price = 0;
};

using MSkinScroll = framework::UGUIEndlessScrollV<MItemShopComponent, BallRowPtr>;
using MMoneyScroll = framework::UGUIEndlessScrollV<MItemPurchaseComp, ProductRowPtr>;

// The shop: gift packs for money, ball skins for coins and the currency page.
class MShopPanel : public MPanel {
    ENGINE_TYPE(MShopPanel, MPanel)
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr int _ballscolumnMax = 3;
    static constexpr int _moneycolumnMax = 3;
    static constexpr int GIFT_ROW = 50001;
    static constexpr int SALE_PROMOTION_ROW = 10000;
    static constexpr float AD_FREE_AMOUNT = 6.f;
    // Space between two cards of the gift page, in the template's units.
    static constexpr float GIFT_CARD_GAP = 20.f;

    MShopPanel();
    // Static, so it can run before any panel exists.
    static void RegisterComponents();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoUpdate() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;
    void OnPressBack() override;

    void SelectedItem(engine::RectTransform* item);
    void OnUpdateCoins(int coins);
    // Receives no product number, so what was paid for has to be known from state kept elsewhere.
    void OnPayCallback();

    // The remove-ads bar for an amount paid: its text and slider value.
    static std::string RemainText(float paid);
    // Static like RemainText, so the caller supplies the amount paid and no open panel is needed.
    static float RemainRate(float paid);

    enum class Page { Gift, Skin, Money };
    void ShowPage(Page page);
    Page page() const { return _page; }

    // -1 means no product, the same default as produceId in MShowGiftPanelArgs; the pack numbers
    // below run from 7 to 14.
    int currentProduceId = -1;
    // The minimum lies before any real time, so a comparison with now reads as already ended.
    // Compare before subtracting, since the minimum minus now overflows the clock's count. This is
    // wall-clock time and moves when the device clock is changed.
    TimePoint endTime = TimePoint::min();
    MShopPanelView* view() const { return MV.get(); }
    // A borrowed pointer, null while no scroll view is held; the panel keeps ownership, as it does
    // for moneyScroll.
    MSkinScroll* skinScroll() const { return _ballsEndlessScrollV.get(); }
    MMoneyScroll* moneyScroll() const { return _moneyEndlessScrollV.get(); }
    // Dereferences without a check, so _productRowDatas must never be reset to null.
    const std::vector<ProductRowPtr>& productRows() const { return *_productRowDatas; }

  private:
    void BuildMoneyList();
    void BuildSkinList();
    void FillGiftPage();
    void FillRemoveAdBar();
    void LayoutGiftCards();
    void BindGiftButtons();
    void RequestPack(int productId);
    void OnGiftSkin() { ShowPage(Page::Skin); }
    void OnGiftMoney() { ShowPage(Page::Money); }
    void OnGiftPage() { ShowPage(Page::Gift); }
    void OnBack();
    void OnBuy499();
    // store::Bind cannot pass arguments, so each pack needs its own wrapper that fixes its number.
    // The numbers do not follow the order of the functions: this one requests 8 and OnSuperAim
    // requests 7.
    void OnValuePack() { RequestPack(8); }
    void OnSuperAim() { RequestPack(7); }
    void OnNewGift() { RequestPack(9); }
    void OnLowGift() { RequestPack(10); }
    void OnPlayGift() { RequestPack(11); }
    void OnHighGift() { RequestPack(12); }
    void OnLuxuryGift() { RequestPack(13); }
    void OnLuxurySuperGift() { RequestPack(14); }

    engine::Ref<MShopPanelView> MV;
    // Members are destroyed from the bottom up, so both scroll views go before the view reference
    // declared above them.
    std::unique_ptr<MSkinScroll> _ballsEndlessScrollV;
    std::unique_ptr<MMoneyScroll> _moneyEndlessScrollV;
    // Starts as an empty vector, so productRows() works before the money list is built.
    std::shared_ptr<std::vector<ProductRowPtr>> _productRowDatas =
        std::make_shared<std::vector<ProductRowPtr>>();
    // Starts null, unlike the product rows, so test it before use until the skin list is built.
    std::shared_ptr<std::vector<BallRowPtr>> _ballRows;
    engine::Ref<engine::RectTransform> moneyView;
    // Holding shared pointers keeps the sprites alive with the panel. store::Sprite returns null
    // when there is no atlas pool.
    std::shared_ptr<engine::Sprite> _storebg_a, _storebg_b, _storebg_c;
    int _coinHandle = 0;
    Page _page = Page::Gift;
};

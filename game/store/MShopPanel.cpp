/*
 * Runs the shop: a gift page, a skin page and a currency page, with the pooled items that fill the
 * two scrolling lists. DoStart binds the buttons and builds the currency list once; Open rebuilds
 * the skin list, refills the gift page and shows it first. Purchases go through MPayRequest, whose
 * callback updates the item or the gift cards when the product is delivered. The archive holds
 * coins and unlocked skins, and DataRecord holds the flags that decide which gift cards appear.
 * Callbacks may arrive after an item or the panel is gone, so they hold weak references and check
 * them before acting.
 */
#include "game/store/MShopPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSdk.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/screens/MScreenTools.h"
#include "game/store/EGiftType.h"
#include "game/store/MPayRequest.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MVideoRewardPanels.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

// These two tints belong together: a refresh starts with the first, and ShowDisabled replaces it
// with the second for an item that cannot be bought.
const engine::Color kSelectOn = engine::Color::FromRgba8(72, 177, 144, 255);
const engine::Color kSelectOff = engine::Color::FromRgba8(120, 120, 120, 255);
constexpr int kOwnedText = 102011;
constexpr int kRemoveTitleText = 102028;
constexpr const char* kBallPrefix = "bundle_resources/assets/vmodels/balls/ball_";
constexpr const char* kBallSuffix = ".prefab";

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// Null when there is no UI module or the module has no shop panel, so callers test the result.
std::shared_ptr<MShopPanel> ShopPanel() {
    auto ui = V::UIModule();
    return ui ? ui->GetPanel<MShopPanel>() : nullptr;
}

// Two tags have a colour of their own and the rest share the last one. The caller hides the ribbon
// for tags below 1, so those do not get here.
engine::Color RibbonColor(int tag) {
    if (tag == 102018) return engine::Color::FromRgba8(115, 104, 173, 255);
    if (tag == 102017) return engine::Color::FromRgba8(248, 75, 103, 255);
    return engine::Color::FromRgba8(111, 164, 52, 255);
}

// Whether the delivery itself credits coins for this publisher product id.
bool DeliveryCreditsCoins(const std::string& dravik) {
    // A false result makes OnCoinsDelivered credit the coins itself. That is also the outcome for
    // a missing table, an empty id or an id without a row.
    auto sheet = V::SheetData<DeliverySheetData>();
    int key = 0;
    if (!sheet || dravik.empty()) return false;
    // std::stoi throws for text that does not start with a number and for one too large for an
    // int; both count as "not credited by the delivery".
    try {
        key = std::stoi(dravik);
    } catch (...) {
        return false;
    }
    // Converting the key back and comparing rejects ids that std::stoi accepts only in part:
    // "12abc" and "012" both parse to 12, but neither equals "12".
    auto row = std::to_string(key) == dravik ? sheet->GetRowData(key, true) : nullptr;
    return row && row->coins > 0;
}

void TrackClick(const ProductRowPtr& row) {
    if (row && !row->adjustClickToken.empty()) AdjustRecord::TrackOrKeep(row->adjustClickToken);
}

// A sprite that could not be found leaves the previous picture in place instead of blanking the
// image.
void SetImage(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (image && sprite) image->sprite = sprite;
}

}  // namespace

// --- Currency item ------------------------------------------------------------------------------

MItemPurchaseComp::MItemPurchaseComp(ProductRowPtr row, engine::Transform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent), _data(std::move(row)) {
    // The view has to be fetched before the refresh, which returns without drawing anything while
    // MV is empty.
    MV = engine::Ref<MStorePurchaseCompView>(GetView<MStorePurchaseCompView>());
    RefleshMessageSelf();
}

// Drops decimals that are not needed: 600 gives "¥6", 650 gives "¥6.5", 1299 gives "¥12.99" and
// 1205 gives "¥12.05", where %02d keeps the zero. std::abs stops a negative remainder from
// printing a second minus sign.
std::string MItemPurchaseComp::PriceText(int hundredths) {
    char text[32];
    if (hundredths % 100 == 0)
        std::snprintf(text, sizeof text, "¥%d", hundredths / 100);
    else if (hundredths % 10 == 0)
        std::snprintf(text, sizeof text, "¥%d.%d", hundredths / 100, std::abs(hundredths % 100) / 10);
    else
        std::snprintf(text, sizeof text, "¥%d.%02d", hundredths / 100, std::abs(hundredths % 100));
    return text;
}

// The tests run from the largest pack down and the first match wins, so their order matters. The
// top two use > and the others >=: 15000 is the first count with box_b, 6500 the first with box_a,
// and 6499 still gets diamond5.
const char* MItemPurchaseComp::CoinPackIcon(int count) {
    if (count > 14999) return "img_shop_box_b";
    if (count > 6499) return "img_shop_box_a";
    if (count >= 2400) return "img_shop_diamond5";
    if (count >= 1150) return "img_shop_diamond4";
    if (count >= 550) return "img_shop_diamond3";
    if (count >= 200) return "img_shop_diamond2";
    return "img_shop_diamond1";
}

// Binds one handler to both the price button and the background, so a tap on either does the same.
// It only adds listeners; RefleshMessageSelf has to clear the old ones first.
void MItemPurchaseComp::Listen(void (MItemPurchaseComp::*handler)()) {
    std::weak_ptr<char> alive = _alive;
    for (engine::Button* button : {MV->price_button(), MV->bg_button()}) {
        if (!button) continue;
        button->onClick.AddListener([this, alive, handler] {
            // The token is tested first because it does not touch the item; isDestroyed() reads
            // the item and may run only once the token shows that it still exists.
            if (alive.expired() || isDestroyed()) return;
            // Holds a strong reference during the call, so a handler that leads to the item being
            // released cannot free it while its own code is still running.
            auto keep = weak_from_this().lock();
            (this->*handler)();
        });
    }
}

// Replaces the price with the owned text and blocks both buttons. The item may later show another
// row, so RefleshMessageSelf undoes the blocked state and the tint.
void MItemPurchaseComp::ShowDisabled() {
    for (engine::Button* button : {MV->price_button(), MV->bg_button()})
        if (button) button->setInteractable(false);
    SetLanguageText(MV->itemprice_text(), kOwnedText);
    if (MV->select_image()) MV->select_image()->color = kSelectOff;
}

void MItemPurchaseComp::ShowOwnable(const char* iconName, bool owned, void (MItemPurchaseComp::*handler)()) {
    SetImage(MV->icon_image(), store::Sprite(store::GAME_ATLAS, iconName));
    SetLanguageText(MV->BPrice_text(), _data->nameInShop);
    // Returning here leaves the item without a listener as well as not interactable. A row without
    // a product id takes the same path as an owned one.
    if (owned || _data->dravik.empty()) {
        ShowDisabled();
        return;
    }
    SetText(MV->itemprice_text(), PriceText(_data->productNMoney));
    Listen(handler);
}

// Redraws the item completely from its row. Items are reused for other rows while the list
// scrolls, so each part is either reset at the top or set in both of its states; a part set in one
// branch only would keep the look of the former row.
void MItemPurchaseComp::RefleshMessageSelf() {
    if (!MV || !_data) return;
    for (engine::Button* button : {MV->price_button(), MV->bg_button()}) {
        if (!button) continue;
        // Without this, a reused item would run the handler of its former row as well as the new
        // one, and repeated refreshes would add the same handler again.
        button->onClick.RemoveAllListeners();
        button->setInteractable(true);
    }
    if (MV->select_image()) MV->select_image()->color = kSelectOn;
    SetActive(MV->itemImage_image(), false);
    SetActive(MV->itemprice_text(), true);
    // Only the free-video box has no amount or name line.
    SetActive(MV->BPrice_recttransform(), _data->productGameType != -1);

    if (_data->productTag < 1) {
        SetActive(MV->free_image(), false);
    } else {
        SetActive(MV->free_image(), true);
        if (MV->free_image()) MV->free_image()->color = RibbonColor(_data->productTag);
        SetLanguageText(MV->free_text(), _data->productTag);
    }
    // The number is shown as a bonus: a productSale of 20 reads "+20%", and values below 1 hide
    // the badge.
    if (_data->productSale >= 1) {
        SetActive(MV->sale_image(), true);
        // Appended rather than "+" + to_string(): GCC 12 reports a false -Wrestrict there.
        std::string sale = "+";
        sale += std::to_string(_data->productSale);
        sale += '%';
        SetText(MV->sale_text(), sale);
    } else {
        SetActive(MV->sale_image(), false);
    }

    auto archive = Archive();
    // Type -1 is the free video box, 0 remove ads, 1 a coin pack and 2 super aim. Another type
    // gets no listener, so a tap on it does nothing.
    switch (_data->productGameType) {
        case -1:
            SetImage(MV->icon_image(), store::Sprite(store::GAME_ATLAS, "img_box_free"));
            SetActive(MV->itemprice_text(), false);
            SetActive(MV->itemImage_image(), true);
            Listen(&MItemPurchaseComp::OnFreeBox);
            break;
        case 0:
            // Remove ads has no delivery: without a product id it cannot be sold.
            ShowOwnable("icon_ads", archive && archive->IsRemovedAd(), &MItemPurchaseComp::OnTrackClick);
            break;
        case 1:
            SetImage(MV->icon_image(), store::Sprite(store::GAME_ATLAS, CoinPackIcon(_data->productCount)));
            SetText(MV->BPrice_text(), std::to_string(_data->productCount));
            SetText(MV->itemprice_text(), PriceText(_data->productNMoney));
            Listen(&MItemPurchaseComp::OnBuyCoins);
            break;
        case 2:
            ShowOwnable("icon_subscription", archive && archive->IsSuperAimPlayer(),
                        &MItemPurchaseComp::OnSuperAim);
            break;
        default:
            break;
    }
    // Type 0 is left out because its handler only tracks the click and sends no pay request. The
    // flag is passed when false too, so that a reused item does not stay marked from an earlier
    // row.
    const bool buys = _data->productGameType == 1 ||
                      (_data->productGameType == 2 && !(archive && archive->IsSuperAimPlayer()));
    for (engine::Button* button : {MV->price_button(), MV->bg_button()})
        MPayRequest::MarkBuyButton(button, buys);
    SetActive(MV->removead_image(), SDKManager::Instance() && SDKManager::Instance()->ShowAdTip());
    // Has to follow the switch, since the size is taken from the sprite chosen there and the icons
    // need not be equally large.
    if (MV->icon_image()) MV->icon_image()->SetNativeSize();
}

void MItemPurchaseComp::RefleshCompMessage(const ProductRowPtr& row) {
    // The item may have been hidden by HideCompSelf, so it is switched on before it takes the new
    // row.
    if (engine::GameObject* go = gameobject()) go->SetActive(true);
    _data = row;
    RefleshMessageSelf();
}

void MItemPurchaseComp::HideCompSelf() {
    // Hides the object but keeps the item, its row and its listeners, so RefleshCompMessage can
    // bring it back without building a new one.
    if (engine::GameObject* go = gameobject()) go->SetActive(false);
}

void MItemPurchaseComp::OnFreeBox() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MFreegemPanel>(false);
}

void MItemPurchaseComp::OnTrackClick() { TrackClick(_data); }

void MItemPurchaseComp::OnSuperAim() {
    TrackClick(_data);
    MGAEvent::DesignSuperAim_new("Shop");
    std::weak_ptr<char> alive = _alive;
    // Delivery can come long after the tap, when the list may have dropped this item. If it still
    // exists, the refresh asks the archive again and draws super aim as owned once the archive
    // says so.
    MPayRequest::Pay(_data->dravik, [this, alive] {
        if (!alive.expired() && !isDestroyed()) RefleshMessageSelf();
    });
}

void MItemPurchaseComp::OnBuyCoins() {
    engine::Log::Info("----->dravik productId : " + _data->dravik);
    std::weak_ptr<char> alive = _alive;
    // The coins are handled in this callback, on delivery, and not at the tap; the sound and the
    // click tracking below run whatever becomes of the request.
    MPayRequest::Pay(_data->dravik, [this, alive] {
        if (!alive.expired() && !isDestroyed()) OnCoinsDelivered();
    });
    store::PlaySound(store::CLICK_SOUND);
    TrackClick(_data);
}

void MItemPurchaseComp::OnCoinsDelivered() {
    auto archive = Archive();
    if (!archive || !_data) return;
    // The delivery of these ids credits and announces the coins itself: one credit only.
    if (!DeliveryCreditsCoins(_data->dravik)) {
        // The credit happens while the arguments are evaluated, so the coins are booked before the
        // tip opens, and the tip gets the value CreditCoins returns.
        store::OpenGiftTips(static_cast<int>(EGiftType::Coin), archive->CreditCoins(_data->productCount));
    }
    // Runs in both cases, so the balance on screen is refreshed whether the coins came from here
    // or from the delivery.
    if (auto shop = ShopPanel()) shop->OnUpdateCoins(archive->GameCoin());
}

void MItemPurchaseComp::DoDestroy() {
    // Makes a second call harmless: the listeners and the pooled object are given up once.
    if (isDestroyed()) return;
    // A hidden item is switched on again before the base class takes over, so its object is not
    // handed on inactive.
    if (engine::GameObject* go = gameobject()) go->SetActive(true);
    if (MV)
        for (engine::Button* button : {MV->price_button(), MV->bg_button()})
            if (button) button->onClick.RemoveAllListeners();
    VPoolUIComponent::DoDestroy();
}

// --- Skin item ----------------------------------------------------------------------------------

MItemShopComponent::MItemShopComponent(BallRowPtr row, engine::Transform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent), _ballRowData(std::move(row)), _shopPanel(ShopPanel()) {
    MV = engine::Ref<MShopItemCompView>(GetView<MShopItemCompView>());
    // Bound once in the constructor, unlike the currency item, because the click handler is the
    // same for every skin and reads the current row when it runs.
    if (MV && MV->select_button()) {
        std::weak_ptr<char> alive = _alive;
        MV->select_button()->onClick.AddListener([this, alive] {
            if (alive.expired() || isDestroyed()) return;
            auto keep = weak_from_this().lock();
            OnClick();
        });
    }
    RefleshMessageSelf();
}

// Draws from _key, _price and itemShopState, so those have to be set before the call.
void MItemShopComponent::ShowState() {
    if (!MV) return;
    // These two skins keep their picture visible while locked and show a tip instead of the lock
    // with a price.
    const bool special = _key == 12004 || _key == 12005;
    const bool locked = itemShopState == MShopState::isLocked;
    if (special) {
        SetActive(MV->tip_image(), locked);
        SetActive(MV->lock_recttransform(), false);
        SetActive(MV->ball_image(), true);
        return;
    }
    SetActive(MV->tip_image(), false);
    SetActive(MV->ball_image(), !locked);
    SetActive(MV->lock_recttransform(), locked);
    if (locked) SetText(MV->num_text(), std::to_string(_price));
}

void MItemShopComponent::RefleshMessageSelf() {
    if (!MV || !_ballRowData) return;
    _key = _ballRowData->key;
    _price = _ballRowData->price;
    std::string sprite = _ballRowData->resPath;
    // Cuts the path down to the sprite name: "bundle_resources/assets/vmodels/balls/ball_7.prefab"
    // becomes "7". A part that is not found is skipped, so a path of another form is used as it
    // stands.
    for (const std::string& cut : {std::string(kBallPrefix), std::string(kBallSuffix)})
        if (auto at = sprite.find(cut); at != std::string::npos) sprite.erase(at, cut.size());
    SetImage(MV->ball_image(), store::Sprite(store::BALL_ATLAS, sprite));
    auto archive = Archive();
    itemShopState = archive && archive->IsUnlockedBall(_key) ? MShopState::unLocked : MShopState::isLocked;
    ShowState();
    // The frame follows whichever item currently shows the chosen skin. Items change rows while
    // scrolling, so this is tested on each refresh and not just after a tap.
    if (archive && archive->PrecentBallKey() == _key)
        if (auto shop = _shopPanel.lock()) shop->SelectedItem(recttransform());
}

void MItemShopComponent::RefleshCompMessage(const BallRowPtr& row) {
    if (engine::GameObject* go = gameobject()) go->SetActive(true);
    _ballRowData = row;
    RefleshMessageSelf();
}

void MItemShopComponent::HideCompSelf() {
    if (engine::GameObject* go = gameobject()) go->SetActive(false);
}

// An unlocked skin is selected at once; a locked one is first bought with coins. With a price of
// 500 and 300 coins, the player gets the error tip and neither the selection nor the balance
// changes.
void MItemShopComponent::OnClick() {
    auto archive = Archive();
    if (!archive || !_ballRowData) return;
    if (itemShopState == MShopState::unLocked) {
        store::PlaySound(UNLOCKED_SOUND);
    } else {
        if (archive->GameCoin() < _price) {
            store::OpenErrorTip(SHORT_OF_COINS_TEXT);
            engine::Log::Info("<color=green> 抱歉，你金币不够！ </color>");
            return;
        }
        // The unlock comes before the charge, so if the archive refuses it, the method ends with
        // no coins taken.
        if (!archive->Try2UnlockBall(_key)) return;
        store::PlaySound(_ballRowData->buysound);
        itemShopState = MShopState::unLocked;
        archive->CostCoins(_price);
        // Coins spent while a level is running are also recorded separately, on top of the normal
        // charge.
        if (store::IsInStartedLevel()) archive->Save_UseCoin_inGame(_price);
        store::OpenGiftTips(static_cast<int>(EGiftType::Ball), _key);
        if (auto* sdk = TolvicSdk::Instance()) sdk->onEvent("shop_buy_theme", std::to_string(_key));
        if (auto tasks = MM::MTaskModule())
            if (auto task = tasks->GetUnlockSkinTask()) task->AddTaskProcess(1);
    }
    ShowState();
    // Failed purchases have returned by now, so both a fresh purchase and a tap on an owned skin
    // get here unlocked. The frame moves first, then the archive stores the choice that later
    // refreshes compare with.
    if (itemShopState == MShopState::unLocked) {
        if (auto shop = _shopPanel.lock()) shop->SelectedItem(recttransform());
        archive->PrecentBallKey(_key);
    }
}

void MItemShopComponent::DoDestroy() {
    if (isDestroyed()) return;
    if (engine::GameObject* go = gameobject()) go->SetActive(true);
    itemShopState = MShopState::isLocked;
    // The listener captures this item, so it is removed before the base class gives up the object.
    if (MV && MV->select_button()) MV->select_button()->onClick.RemoveAllListeners();
    VPoolUIComponent::DoDestroy();
}

// --- Panel --------------------------------------------------------------------------------------

void MShopPanel::RegisterComponents() {
    VUIView::RegisterViewType<MShopPanelView>("MShopPanelView");
    VUIView::RegisterViewType<MStorePurchaseCompView>("MStorePurchaseCompView");
    VUIView::RegisterViewType<MShopItemCompView>("MShopItemCompView");
    screens::RegisterScreenComponents();
}

// Registers the view types in the constructor so that they are known before DoStart asks for
// MShopPanelView and before the lists create items.
MShopPanel::MShopPanel() : MPanel("shop_panel", MPanelType::Full) { RegisterComponents(); }

std::vector<std::string> MShopPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    // The sprites in this code come from these two atlases: icons and backgrounds from the first,
    // skin pictures from the second.
    return {store::GAME_ATLAS, store::BALL_ATLAS};
}

std::vector<std::string> MShopPanel::PreLoadComponents(const ObjectArray& args) {
    // Extends the base class's list instead of replacing it, so whatever the base asks for is
    // still loaded.
    std::vector<std::string> list = MPanel::PreLoadComponents(args);
    for (const char* name : {MItemShopComponent::PREFAB_NAME, "money_comp", MItemPurchaseComp::PREFAB_NAME})
        list.push_back(VUIModule::UIAssetShortPath(name, EUIAsset::Component));
    return list;
}

void MShopPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MShopPanelView>(GetView<MShopPanelView>());
    // Stopping here leaves MV empty and the lists unbuilt, which is why the later methods test MV
    // or the list pointers before using them.
    if (!MV) {
        engine::Log::Error("shop_panel: the template has no MShopPanelView");
        return;
    }
    // Sets the content only where the template left it empty. It has to run before BuildMoneyList,
    // which takes the parent for its items from the scroll's content.
    auto link = [](engine::ScrollRect* scroll, engine::RectTransform* content) {
        if (scroll && !scroll->content() && content) scroll->setContent(content);
    };
    link(MV->skin_scrollrect(), MV->skin_content());
    link(MV->money_scrollrect(), MV->money_content());
    link(MV->giftbag_scrollrect(), MV->giftbag_content());
    _storebg_a = store::Sprite(store::GAME_ATLAS, "img_store_a");
    _storebg_b = store::Sprite(store::GAME_ATLAS, "img_store_b");
    _storebg_c = store::Sprite(store::GAME_ATLAS, "img_store_c");
    store::Bind(MV->skinshop_button(), this, &MShopPanel::OnGiftSkin);
    store::Bind(MV->moneyshop_button(), this, &MShopPanel::OnGiftMoney);
    store::Bind(MV->giftbag_button(), this, &MShopPanel::OnGiftPage);
    BuildMoneyList();
    // The currency page is found by object name instead of through the view. It is hidden here,
    // after its list was built, and ShowPage switches it on.
    if (engine::Transform* found = store::FindByName(gameobject(), "money_view"))
        moneyView =
            engine::Ref<engine::RectTransform>(found->gameObject()->GetComponent<engine::RectTransform>());
    SetActive(moneyView.get(), false);
    store::Bind(MV->back_button(), this, &MShopPanel::OnBack);
    if (auto archive = Archive()) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        // The archive holds this callback, so it captures a weak reference: a strong one would
        // keep the panel alive for as long as the callback stays registered. The handle is kept so
        // that DoDestroy can remove it.
        _coinHandle = archive->onUpdateCoinText.Add([weak](int coins) {
            if (auto self = LogicCast<MShopPanel>(weak.lock()); self && !self->isDestroyed())
                self->OnUpdateCoins(coins);
        });
    }
    store::Bind(MV->item_giftbag_499_button(), this, &MShopPanel::OnBuy499);
    SetLanguageText(MV->removetitle_text(), kRemoveTitleText);
    store::Bind(MV->Pack_button(), this, &MShopPanel::OnValuePack);
    BindGiftButtons();
}

void MShopPanel::BindGiftButtons() {
    // Bound once here: every click sends exactly one request however often the shop opens.
    store::Bind(MV->item_superaim_button(), this, &MShopPanel::OnSuperAim);
    store::Bind(MV->new_gift_button(), this, &MShopPanel::OnNewGift);
    store::Bind(MV->low_gift_button(), this, &MShopPanel::OnLowGift);
    store::Bind(MV->play_button(), this, &MShopPanel::OnPlayGift);
    store::Bind(MV->high_gift_button(), this, &MShopPanel::OnHighGift);
    store::Bind(MV->luxury_button(), this, &MShopPanel::OnLuxuryGift);
    store::Bind(MV->luxury_super_button(), this, &MShopPanel::OnLuxurySuperGift);
    // item_giftbag_499_button is not in this list, because its handler counts the click and sends
    // no pay request.
    for (engine::Button* buy :
         {MV->Pack_button(), MV->item_superaim_button(), MV->new_gift_button(), MV->low_gift_button(),
          MV->play_button(), MV->high_gift_button(), MV->luxury_button(), MV->luxury_super_button()})
        MPayRequest::MarkBuyButton(buy);
}

void MShopPanel::BuildMoneyList() {
    auto sheet = V::SheetData<ProductSheetData>();
    if (!sheet) {
        engine::Log::Error("shop: no product table, the currency page stays empty");
        return;
    }
    // The vector is refilled in place because the scroll list is given this same shared pointer.
    _productRowDatas->clear();
    // A negative productSort keeps a row out of the shop, and two keys are left out whatever their
    // sort value is.
    for (const auto& row : sheet->rows())
        if (row->productSort >= 0 && row->key != 20001 && row->key != 20002) _productRowDatas->push_back(row);
    // A stable sort keeps rows with the same productSort in table order, so the page looks the
    // same each time.
    std::stable_sort(_productRowDatas->begin(), _productRowDatas->end(),
                     [](const auto& a, const auto& b) { return a->productSort < b->productSort; });
    engine::ScrollRect* scroll = MV->money_scrollrect();
    if (!scroll) return;
    float viewLength = 0;
    if (auto* rt = scroll->gameObject()->GetComponent<engine::RectTransform>())
        viewLength = rt->rect().height;
    engine::Transform* parent = scroll->content() ? &scroll->content()->gameObject()->transform() : nullptr;
    _moneyEndlessScrollV = std::make_unique<MMoneyScroll>(
        scroll, viewLength, _moneycolumnMax, engine::Vec2{200, 300}, VItemPadding{20, 20, 20, 40},
        _productRowDatas, false,
        [parent](const ProductRowPtr& row) { return std::make_shared<MItemPurchaseComp>(row, parent); },
        true);
}

// Runs on each Open, because skins unlocked in the meantime can add special rows. The old list is
// detached before it is dropped, so two lists do not drive the same scroll view.
void MShopPanel::BuildSkinList() {
    if (_ballsEndlessScrollV) _ballsEndlessScrollV->RemoveEndlessControll();
    _ballsEndlessScrollV.reset();
    auto sheet = V::SheetData<BallSheetData>();
    auto archive = Archive();
    engine::ScrollRect* scroll = MV ? MV->skin_scrollrect() : nullptr;
    if (!sheet || !archive || !scroll) return;
    std::vector<BallRowPtr> special, shop;
    for (const auto& row : sheet->rows()) {
        // Sorts rows into two groups and drops the rest. A row with specialIndex 2 appears only
        // once it is unlocked, even if it has a shopIndex; a row with both indexes negative does
        // not appear.
        if (row->specialIndex < 0 && row->shopIndex >= 0)
            shop.push_back(row);
        else if (row->specialIndex >= 0 && archive->IsUnlockedBall(row->key))
            special.push_back(row);
    }
    std::stable_sort(special.begin(), special.end(),
                     [](const auto& a, const auto& b) { return a->specialIndex < b->specialIndex; });
    std::stable_sort(shop.begin(), shop.end(),
                     [](const auto& a, const auto& b) { return a->shopIndex < b->shopIndex; });
    // Unlocked special skins come first, then the shop skins, each group in its own index order.
    special.insert(special.end(), shop.begin(), shop.end());
    _ballRows = std::make_shared<std::vector<BallRowPtr>>(std::move(special));
    // Returns to the top before the new list is built, since the position left from the last visit
    // belongs to the old rows.
    if (scroll->content()) scroll->content()->setAnchoredPosition({0, 0});
    float viewLength = 0;
    if (auto* rt = scroll->gameObject()->GetComponent<engine::RectTransform>())
        viewLength = rt->rect().height;
    engine::Transform* parent = scroll->content() ? &scroll->content()->gameObject()->transform() : nullptr;
    _ballsEndlessScrollV = std::make_unique<MSkinScroll>(
        scroll, viewLength, _ballscolumnMax, engine::Vec2{200, 200}, VItemPadding{15, 15, 15, 15}, _ballRows,
        true, [parent](const BallRowPtr& row) { return std::make_shared<MItemShopComponent>(row, parent); },
        true);
}

void MShopPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    // Has to be set before FillGiftPage, which compares it with the clock to decide whether the
    // value pack shows; DoUpdate counts down to the same time.
    endTime = DataRecord::GetEndTime(DataRecord::FirstOpenTime());
    LogInfo("----->InitValueGiftTime FirstOpenTime : " + DataRecord::FirstOpenTime());
    auto archive = Archive();
    OnUpdateCoins(archive ? archive->GameCoin() : 0);
    BuildSkinList();
    if (_ballsEndlessScrollV) _ballsEndlessScrollV->RefleshAllShowingItemsState();
    if (_moneyEndlessScrollV) _moneyEndlessScrollV->RefleshAllShowingItemsState();
    FillGiftPage();
    ShowPage(Page::Gift);
    FillRemoveAdBar();
    // No case in OnPayCallback matches -1, so no pack counts as requested until RequestPack sets
    // an id.
    currentProduceId = -1;
    if (archive) archive->MDailyOpenShopTimes(counters::Add(archive->MDailyOpenShopTimes(), 1));
    // The sale pop-up needs three things: it has not been offered before, the deadline is still
    // ahead and the value pack is unbought.
    if (DataRecord::IsFirstOpenShopPanel() == 0 && endTime > engine::WallClock::Now() &&
        DataRecord::IsBuyValueGfit() == 0) {
        // Set before the row is looked up, so the one offer is used up even if the row turns out
        // to be missing.
        DataRecord::IsFirstOpenShopPanel(1);
        auto sheet = V::SheetData<PromotionSheetData>();
        auto row = sheet ? sheet->GetRowData(SALE_PROMOTION_ROW, true) : nullptr;
        if (!row)
            engine::Log::Error("shop: promotion row 10000 is missing, no sale pop-up");
        else if (auto ui = V::UIModule())
            ui->OpenPanel<MPromotionPanel>(false, nullptr, {row, false});
    }
}

void MShopPanel::ShowPage(Page page) {
    _page = page;
    if (!MV) return;
    SetActive(MV->giftbag_scrollrect(), page == Page::Gift);
    SetActive(MV->skin_scrollrect(), page == Page::Skin);
    SetActive(moneyView.get(), page == Page::Money);
    // Background a belongs to the gift page, b to the currency page and c to the skin page.
    const auto& bg = page == Page::Gift ? _storebg_a : page == Page::Money ? _storebg_b : _storebg_c;
    SetImage(MV->tagbg_image(), bg);
}

void MShopPanel::FillGiftPage() {
    auto archive = Archive();
    SetActive(MV->item_superaim_button(), !(archive && archive->IsSuperAimPlayer()));
    // Three offers come as pairs driven by one flag each: 0 shows the first pack, 1 the follow-up.
    // The two tests exclude each other, so both cards of a pair are not shown together.
    SetActive(MV->new_gift_button(), DataRecord::IsBuyNewPlayerGift() == 0);
    SetActive(MV->low_gift_button(), DataRecord::IsBuyNewPlayerGift() == 1);
    SetActive(MV->play_button(), DataRecord::IsBuyPlayGift() == 0);
    SetActive(MV->high_gift_button(), DataRecord::IsBuyPlayGift() == 1);
    SetActive(MV->luxury_button(), DataRecord::IsBuyLuxuryGfit() == 0);
    SetActive(MV->luxury_super_button(), DataRecord::IsBuyLuxuryGfit() == 1);
    SetActive(MV->Pack_button(), DataRecord::IsBuyValueGfit() == 0 && endTime > engine::WallClock::Now());

    // These prices are fixed texts, not read from the product table as on the currency page, so a
    // price change has to be made here too.
    SetText(MV->new_price_text(), "¥6.00");
    SetText(MV->low_gift_price_text(), "¥12.00");
    SetText(MV->play_price_text(), "¥30.00");
    SetText(MV->high_gift_price_text(), "¥48.00");
    SetText(MV->luxury_price_text(), "¥98.00");
    SetText(MV->luxury_super_price_text(), "¥198.00");
    SetText(MV->superaim_price_text(), "¥ 12.00");
    SetText(MV->value_price_text(), "¥ 1.00");
    SetText(MV->value_scale_text(), "+500%");

    // Each line matches what the pack's delivery grants.
    SetText(MV->new_count_text(), "x2");
    SetText(MV->new_gift_3_text(), "x800");
    SetText(MV->low_count_text(), "x1");
    SetText(MV->low_gift_diamonds_text(), "x1200");
    SetText(MV->play_diamons_text(), "x4000");
    SetText(MV->high_count_text(), "x5");
    SetText(MV->high_gift_diamonds_text(), "x6000");
    SetText(MV->luxury_1_text(), "x20");
    SetText(MV->luxury_2_text(), "x20");
    SetText(MV->luxury_diamonds_text(), "x12000");
    SetText(MV->luxury_super_count_text(), "x20");
    SetText(MV->luxury_super_3_text(), "x30000");

    SetLanguageText(MV->superaim_title_text(), 120003);
    SetLanguageText(MV->play_superaim_title_text(), 120003);
    SetLanguageText(MV->superaim_tag_text(), 118010);
    SetLanguageText(MV->luxury_super_tag_text(), 118008);
    SetLanguageText(MV->luxury_tag_text(), 118008);
    SetLanguageText(MV->new_gift_tag_text(), 118011);
    SetLanguageText(MV->low_gift_text(), 118011);
    SetLanguageText(MV->play_tag_text(), 118009);
    SetLanguageText(MV->high_gift_tag_text(), 118009);

    const bool adTip = SDKManager::Instance() && SDKManager::Instance()->ShowAdTip();
    for (engine::Image* badge : {MV->newremove_image(), MV->superremove_image(), MV->packremovead_image(),
                                 MV->lowremove_image(), MV->highremove_image(), MV->playremove_image(),
                                 MV->luxuryremove_image(), MV->luxurysuperremove_image()})
        SetActive(badge, adTip);
    // Comes last because the layout counts just the cards that are active after the switches
    // above.
    LayoutGiftCards();
}

// Puts the amount with two decimals in place of the first "{0}": with 12.5 left, "Pay {0} more"
// becomes "Pay 12.50 more". A text without the marker gets the number at its end.
std::string MShopPanel::RemainText(float paid) {
    // Paid past the threshold: nothing is left to pay.
    const float rest = std::max(0.f, AD_FREE_AMOUNT - paid);
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", rest);
    std::string text = VTools::GetLanguageText(102031);
    const auto at = text.find("{0}");
    if (at == std::string::npos) return text + number;
    return text.replace(at, 3, number);
}

// The share already paid, despite the name: half the amount gives 0.5, and anything above it stays
// at 1.
float MShopPanel::RemainRate(float paid) { return std::clamp(paid / AD_FREE_AMOUNT, 0.f, 1.f); }

void MShopPanel::FillRemoveAdBar() {
    SDKManager* sdk = SDKManager::Instance();
    // Without an SDK the amount counts as 0, so the bar stands empty and the full sum is shown as
    // remaining.
    const float paid = sdk ? sdk->GetPayAmount() : 0.f;
    SetText(MV->amount_text(), RemainText(paid));
    if (engine::Slider* slider = MV->progressbar_slider()) {
        slider->setValue(RemainRate(paid));
        // The slider serves as a progress display, so the player must not be able to drag it.
        slider->setInteractable(false);
    }
    SetActive(MV->removelayout_image(), sdk && sdk->ShowAdTip());
}

// The cards the page shows stack from the top in their template order, without gaps for the
// hidden ones.
void MShopPanel::LayoutGiftCards() {
    engine::RectTransform* content = MV ? MV->giftbag_content() : nullptr;
    if (!content) return;
    float y = GIFT_CARD_GAP;
    for (engine::Transform* child : content->gameObject()->transform().children()) {
        engine::GameObject* card = child->gameObject();
        auto* rt = card->GetComponent<engine::RectTransform>();
        // activeSelf looks at the card's own switch and ignores its parents. Open lays the cards
        // out before it shows the gift page, so a test that included the parents could skip them.
        if (!rt || !card->activeSelf()) continue;
        const float h = rt->sizeDelta().y;
        // Positions count downwards, hence the minus sign. With gap g, centred pivots and heights
        // 100 and 60, the first card sits at -(g + 50) and the second at -(2g + 130).
        rt->setAnchoredPosition({rt->anchoredPosition().x, -(y + h * rt->pivot().y)});
        y += h + GIFT_CARD_GAP;
    }
    // y now includes a gap after the last card, so the content is exactly as high as the stack
    // with its margins and scrolls that far.
    content->setSizeDelta({content->sizeDelta().x, y});
}

void MShopPanel::RequestPack(int productId) {
    // The request can outlast the panel, so the callback holds a weak reference and does nothing
    // once the panel is gone or destroyed.
    std::weak_ptr<VLogic> weak = weak_from_this();
    const bool sent = MPayRequest::Pay(std::to_string(productId), [weak] {
        if (auto self = LogicCast<MShopPanel>(weak.lock()); self && !self->isDestroyed())
            self->OnPayCallback();
    });
    // A request refused while another waits must not change what the waiting one's callback does.
    if (sent) currentProduceId = productId;
}

void MShopPanel::OnPayCallback() {
    LogInfo("----->OnPayCallback ,currentProduceId : " + std::to_string(currentProduceId));
    // The delivered product decides: the callback only runs for the product asked for.
    switch (currentProduceId) {
        case 8:
            DataRecord::IsBuyValueGfit(1);
            SetActive(MV->Pack_button(), false);
            break;
        case 9:
            DataRecord::IsBuyNewPlayerGift(1);
            SetActive(MV->new_gift_button(), false);
            SetActive(MV->low_gift_button(), true);
            break;
        case 11:
            DataRecord::IsBuyPlayGift(1);
            SetActive(MV->play_button(), false);
            SetActive(MV->high_gift_button(), true);
            break;
        case 13:
            DataRecord::IsBuyLuxuryGfit(1);
            SetActive(MV->luxury_button(), false);
            SetActive(MV->luxury_super_button(), true);
            break;
        default:
            break;
    }
    // A card may have vanished or been swapped for one of another height, so the stack is closed
    // up again.
    LayoutGiftCards();
}

void MShopPanel::OnBuy499() {
    // This offer has no product: its click is only counted.
    auto sheet = V::SheetData<ProductSheetData>();
    auto row = sheet ? sheet->GetRowData(GIFT_ROW, true) : nullptr;
    if (!row) return;
    TrackClick(row);
    engine::Log::Error(row->googleplay);
}

void MShopPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (!MV || !isOpened()) return;
    const auto now = engine::WallClock::Now();
    // Read before the switches below, so that the cards are laid out again only in the frame where
    // the pack appears or disappears, not on each update.
    const bool wasShown = store::IsActive(MV->Pack_button());
    // Either an expired deadline or a purchase hides the pack, so the offer also ends while the
    // shop is open.
    if (endTime <= now || DataRecord::IsBuyValueGfit() == 1) {
        SetText(MV->PackTime_text(), "00:00:00");
        SetActive(MV->Pack_button(), false);
        if (wasShown) LayoutGiftCards();
        return;
    }
    SetActive(MV->Pack_button(), true);
    if (!wasShown) LayoutGiftCards();
    SetActive(MV->PackTime_text(), true);
    SetText(MV->PackTime_text(), MPromotionTime::Countdown(endTime, now));
}

// Moves the single selection frame onto an item by giving it the same parent and copying the
// item's rectangle. A null item leaves the frame where it was.
void MShopPanel::SelectedItem(engine::RectTransform* item) {
    engine::RectTransform* frame = MV ? MV->selectskin_recttransform() : nullptr;
    if (!frame || !item) return;
    if (engine::Transform* parent = item->gameObject()->transform().parent())
        frame->gameObject()->transform().SetParent(parent, false);
    // Later siblings are drawn on top, so this keeps the frame above the items it now shares a
    // parent with.
    frame->gameObject()->transform().SetAsLastSibling();
    // Anchors and pivot are copied before the position, because the anchored position is measured
    // relative to them.
    frame->setAnchorMin(item->anchorMin());
    frame->setAnchorMax(item->anchorMax());
    frame->setPivot(item->pivot());
    frame->setAnchoredPosition(item->anchoredPosition());
    frame->setSizeDelta(item->sizeDelta());
    frame->gameObject()->transform().setLocalRotation(0);
    frame->gameObject()->transform().setLocalScale({1, 1, 1});
    SetActive(frame, true);
}

void MShopPanel::OnUpdateCoins(int coins) {
    if (MV) SetText(MV->diamond_text(), std::to_string(coins));
}

void MShopPanel::Close(bool direct) {
    MPanel::Close(direct);
    // The selection frame lives in the skin list's content; keep it out of the items' way.
    if (MV && MV->selectskin_recttransform()) SetActive(MV->selectskin_recttransform(), false);
    // The skin list is dropped here and built again by Open, while the currency list is kept and
    // just put back to its start.
    if (_ballsEndlessScrollV) _ballsEndlessScrollV->RemoveEndlessControll();
    _ballsEndlessScrollV.reset();
    if (_moneyEndlessScrollV) _moneyEndlessScrollV->ResetItemPostion();
}

// Covers the title, the tabs and the remove-ads heading. The texts on the gift cards are set by
// FillGiftPage, and those of the items by their own refresh.
void MShopPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 102032);
    SetLanguageText(MV->giftbag_text(), 102033);
    SetLanguageText(MV->skinshop_text(), 102034);
    SetLanguageText(MV->moneyshop_text(), 102035);
    SetLanguageText(MV->removetitle_text(), kRemoveTitleText);
}

void MShopPanel::OnBack() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MShopPanel>(false);
}

void MShopPanel::OnPressBack() {
    MPanel::OnPressBack();
    // Takes the same path as the on-screen button, so both play the sound and close the panel
    // through the UI module.
    OnBack();
}

void MShopPanel::DoDestroy() {
    // The archive can outlive the panel, so the coin callback is taken off it here. A zero handle
    // means that none is registered, and setting it to zero prevents a second removal.
    if (auto archive = Archive(); archive && _coinHandle) archive->onUpdateCoinText.Remove(_coinHandle);
    _coinHandle = 0;
    // Both lists let go of their scroll views before the base class tears the panel down. Either
    // pointer may be empty: the skin list after Close, the currency list if it was not built.
    if (_ballsEndlessScrollV) _ballsEndlessScrollV->RemoveEndlessControll();
    if (_moneyEndlessScrollV) _moneyEndlessScrollV->RemoveEndlessControll();
    _ballsEndlessScrollV.reset();
    _moneyEndlessScrollV.reset();
    MPanel::DoDestroy();
}

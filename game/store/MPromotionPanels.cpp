/*
 * Shows the limited sale and the new-player gift: a panel for each, a countdown badge for each,
 * and the geometry that hangs the badges on a host panel. Time reaches the badges and the sale
 * panel through the promotion module's events, whereas the gift panel reads its end time from the
 * archive and works out the countdown at every update. Clicking a badge opens its panel. A
 * listener may outlive its target, so panels are captured as weak pointers and badges through a
 * weak token, and a handle has to be removed from the same event that issued it.
 */
#include "game/store/MPromotionPanels.h"

#include <cmath>

#include "bridges/SDKManager.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/store/EGiftType.h"
#include "game/store/MPayRequest.h"
#include "game/store/MPromotionModule.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

// Row the sale badge hands to MPromotionPanel; the keys with a layout of their own in Layout start
// at 10001.
constexpr int kSaleRow = 10000;
constexpr int kCountdownText = 180002;
constexpr int kComeBackText = 180003;

// May be null, so callers test the result before using it.
std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// "{0:00}:{1:00}:{2:00}" in a language text, filled with a countdown "hh:mm:ss".
std::string FillCountdown(std::string text, const std::string& hhmmss) {
    // Each placeholder is six characters long, which is the length replaced below. Part i of
    // "01:23:45" starts at i * 3, so i = 1 puts "23" in place of "{1:00}". A placeholder missing
    // from the translation is skipped, and one that occurs twice is filled at its first place. The
    // countdown needs at least six characters, or substr throws at the last part.
    const char* parts[] = {"{0:00}", "{1:00}", "{2:00}"};
    for (int i = 0; i < 3; ++i)
        if (auto at = text.find(parts[i]); at != std::string::npos)
            text.replace(at, 6, hhmmss.substr(i * 3, 2));
    return text;
}

// A sprite that was not found leaves the image with the picture it already has instead of blanking
// it.
void SetSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (image && sprite) image->sprite = sprite;
}

}  // namespace

// --- Promotion panel ----------------------------------------------------------------------------

void MPromotionPanel::RegisterComponents() {
    // Registers the badge view along with the two panel views, because the badge constructors
    // register nothing themselves. Both panel constructors call this, so it can run more than
    // once; being static, it can also run without a panel.
    VUIView::RegisterViewType<MPromotionPanelView>("MPromotionPanelView");
    VUIView::RegisterViewType<MNewPlayerGiftPanelView>("MNewPlayerGiftPanelView");
    VUIView::RegisterViewType<MLimitSaleCompView>("MLimitSaleCompView");
}

MPromotionPanel::MPromotionPanel() : MPanel("promotion_panel", MPanelType::Middle) { RegisterComponents(); }

// DoStart takes all its sprites from this atlas.
std::vector<std::string> MPromotionPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {store::GAME_ATLAS}; }

void MPromotionPanel::DoStart() {
    MPanel::DoStart();
    // Stays null when the prefab has no such view; the other methods test MV before touching a
    // control.
    MV = engine::Ref<MPromotionPanelView>(GetView<MPromotionPanelView>());
    if (!MV) return;
    store::Bind(MV->close_button(), this, &MPromotionPanel::OnClose);
    store::Bind(MV->buy_button(), this, &MPromotionPanel::BuyItem);
    store::Bind(MV->buy499_button(), this, &MPromotionPanel::BuyItem);
    MPayRequest::MarkBuyButton(MV->buy_button());
    MPayRequest::MarkBuyButton(MV->buy499_button());
    auto sprite = [](const char* name) { return store::Sprite(store::GAME_ATLAS, name); };
    const auto Prop_1 = sprite("icon_prop_1"), Prop_2 = sprite("icon_prop_2"), Prop_3 = sprite("icon_prop_3"),
               Prop_4 = sprite("icon_prop_4"), Prop_5 = sprite("icon_prop_6"), Prop_6 = sprite("icon_prop_7");
    // Sprites are looked up once here and kept, so Layout can switch between them at each opening.
    Coins = sprite("img_diamond_5");
    Pack_blue = sprite("img_shop_box_d");
    Pack_red = sprite("img_shop_box_c");
    BG_1 = sprite("img_prompt_box");
    BG_2 = sprite("img_shop_frame");
    coin_1000 = sprite("img_1000");
    coin_2000 = sprite("img_2000");
    // Plain pointers into the view, in slot order; they are good only as long as the view's images
    // exist. Slot i pairs with sprites[i].
    images = {MV->prop1_image(), MV->prop2_image(), MV->prop3_image(),
              MV->prop4_image(), MV->prop5_image(), MV->prop6_image()};
    // The second and third pictures are swapped on purpose of the slot order: slot 2 shows
    // icon_prop_3 and slot 3 shows icon_prop_2.
    sprites = {Prop_1, Prop_3, Prop_2, Prop_4, Prop_5, Prop_6};
    SetText(MV->saletip_text(), "+500%");
    // Has to be read before the first Layout, which changes this very height.
    if (engine::RectTransform* card = CardRect()) _cardHeight = card->sizeDelta().y;
}

engine::RectTransform* MPromotionPanel::CardRect() const {
    return MV && MV->bg_image() ? MV->bg_image()->gameObject()->GetComponent<engine::RectTransform>()
                                : nullptr;
}

void MPromotionPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->tip_text(), 118007);
    SetLanguageText(MV->title_text(), 102030);
}

// Expects the promotion row as the first argument, held as exactly shared_ptr<PromotionRowData>.
// The pointer form of any_cast gives null for another type instead of throwing, so with no
// argument or a foreign one the row of the previous opening stays in use. A null row of the right
// type does replace it and ends in the error below.
void MPromotionPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty())
        if (const auto* row = std::any_cast<std::shared_ptr<PromotionRowData>>(&args[0])) _mdata = *row;
    if (!MV) return;
    // Layout reads _mdata without a test, so it must not be reached without a row.
    if (!_mdata) {
        engine::Log::Error("promotion panel opened without a promotion row");
        return;
    }
    SetText(MV->new_text(), _mdata->payPrice);
    // Zero means not subscribed. The test keeps a second Open without a Close between from adding
    // another listener and losing the first handle.
    if (auto module = MM::MPromotionModule(); module && _saleHandle == 0) {
        // The listener sits in the module, which must neither keep the panel alive nor call into a
        // destroyed one.
        std::weak_ptr<VLogic> weak = weak_from_this();
        _saleHandle = module->onShowLimitProm.Add([weak](bool showing, std::string time) {
            if (auto self = LogicCast<MPromotionPanel>(weak.lock()); self && !self->isDestroyed())
                self->OnCheckLimitProm(showing, time);
        });
    }
    Layout();
}

// Dresses the card for one of three rows. Key 10001 is the coin offer: x100 and the coin picture
// in all six slots, "+500%", the tips image and no box. Keys 10002 and 10003 are packs with a box,
// a picture per slot and "+200%"; they differ in title, counts, box colour and coin image. Needs
// MV and _mdata, which Open has tested.
void MPromotionPanel::Layout() {
    const int key = _mdata->key;
    if (key != 10001 && key != 10002 && key != 10003) return;  // the template's own layout
    const bool first = key == 10001;
    SetLanguageText(MV->title_text(), key == 10001 ? 118001 : key == 10002 ? 118005 : 118006);
    const char* count = key == 10001 ? "x100" : key == 10002 ? "x3" : "x7";
    engine::Text* texts[] = {MV->prop1_text(), MV->prop2_text(), MV->prop3_text(),
                             MV->prop4_text(), MV->prop5_text(), MV->prop6_text()};
    // In the packs the sixth slot has its own count: key 10002 gives x3 five times and then x10,
    // key 10003 gives x7 five times and then x10.
    for (int i = 0; i < 6; ++i) SetText(texts[i], i == 5 && !first ? "x10" : count);
    SetText(MV->onSale_text(), first ? "+500%" : "+200%");
    SetActive(MV->box_image(), !first);
    SetActive(MV->tips_image(), first);
    SetSprite(MV->bg_image(), first ? BG_1 : BG_2);
    // The pack layouts show the prop slots, and the card grows by their height.
    if (engine::RectTransform* props = MV->props_recttransform()) {
        SetActive(props, true);
        // Adds to the height saved in DoStart, not to the current one, so reopening does not make
        // the card grow again: 900 with slots of 300 gives 1200 every time.
        if (engine::RectTransform* card = CardRect())
            card->setSizeDelta({card->sizeDelta().x, _cardHeight + props->rect().height});
    }
    if (!first) {
        SetSprite(MV->box_image(), key == 10002 ? Pack_blue : Pack_red);
        SetSprite(MV->diamond_image(), key == 10002 ? coin_1000 : coin_2000);
    }
    for (int i = 0; i < 6; ++i) {
        SetSprite(images[i], first ? Coins : sprites[i]);
        // The template's empty slots are clear until a layout fills them.
        if (images[i]) images[i]->color = engine::Color{1, 1, 1, 1};
    }
}

// The showing flag is ignored: when the sale ends the panel stays open and just displays the text
// sent with the event.
void MPromotionPanel::OnCheckLimitProm(bool, const std::string& time) {
    if (MV) SetText(MV->time_text(), time);
}

// Serves both buy buttons. The panel closes from the payment callback, which holds it weakly
// because the player may have closed it by then.
void MPromotionPanel::BuyItem() {
    std::weak_ptr<VLogic> weak = weak_from_this();
    const bool sent = MPayRequest::Pay("8", [weak] {
        if (auto self = LogicCast<MPromotionPanel>(weak.lock()); self && !self->isDestroyed())
            self->BuyValueGiftCallback();
    });
    // A request that was not sent leaves the archive's sale time untouched.
    if (!sent) return;
    if (auto archive = Archive()) archive->preLimitPromoTime(MPromotionTime::MinDate());
}

void MPromotionPanel::BuyValueGiftCallback() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MPromotionPanel>(false);
}

void MPromotionPanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MPromotionPanel>(false);
}

// Ends the subscription made in Open. The handle is cleared even if the module is gone, so the
// next Open subscribes afresh.
void MPromotionPanel::Close(bool direct) {
    MPanel::Close(direct);
    if (auto module = MM::MPromotionModule(); module && _saleHandle)
        module->onShowLimitProm.Remove(_saleHandle);
    _saleHandle = 0;
}

// --- New-player gift panel ----------------------------------------------------------------------

MNewPlayerGiftPanel::MNewPlayerGiftPanel() : MPanel("newplayergift_panel", MPanelType::Full) {
    MPromotionPanel::RegisterComponents();
}

void MNewPlayerGiftPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MNewPlayerGiftPanelView>(GetView<MNewPlayerGiftPanelView>());
    if (!MV) return;
    store::Bind(MV->close_button(), this, &MNewPlayerGiftPanel::ClosePanel);
    store::Bind(MV->collect_button(), this, &MNewPlayerGiftPanel::OnCollectButtonClick);
}

void MNewPlayerGiftPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 180001);
    SetLanguageText(MV->collect_text(), 114003);
}

// Depends on endTime, which Open fills; before that it is the epoch and would count as passed. The
// comparison is strict, so at the exact end time the gift is not yet due.
bool MNewPlayerGiftPanel::IsDue() const {
    // Until network time answers, the stored gift time is only its default of a day ago.
    return DataRecord::FirstOpenTime() != "-1" && endTime < engine::WallClock::Now();
}

void MNewPlayerGiftPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // Read at every opening: network time may have set it since the last one.
    if (auto archive = Archive()) endTime = archive->preNewPlayerGiftTime();
    // Fills the text and button at once instead of leaving old values until the next update.
    ShowState();
}

// Derives everything shown from the archive and the clock, keeping no state of its own, so it can
// run at every update. The button works when the gift is due and not yet collected. A due gift
// shows fixed zeros, so no countdown is computed for a time already past.
void MNewPlayerGiftPanel::ShowState() {
    if (!MV) return;
    auto archive = Archive();
    const bool collected = archive && archive->IsColloctNewPlayerGift();
    if (engine::Button* collect = MV->collect_button()) collect->setInteractable(!collected && IsDue());
    const std::string left =
        IsDue() ? "00:00:00" : MPromotionTime::Countdown(endTime, engine::WallClock::Now());
    SetText(MV->desc_text(), FillCountdown(VTools::GetLanguageText(kCountdownText), left));
}

void MNewPlayerGiftPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (isOpened()) ShowState();
}

// Tests the conditions again instead of relying on the button being disabled.
void MNewPlayerGiftPanel::OnCollectButtonClick() {
    auto archive = Archive();
    if (!archive || !IsDue() || archive->IsColloctNewPlayerGift()) return;
    // The collected marks are set before the coins are credited, so a repeated call stops at the
    // test above.
    MNewPlayerGiftPromotion::IsColloctNewPlayerGift = true;
    archive->preNewPlayerGiftTrack(1);
    archive->IsColloctNewPlayerGift(true);
    if (auto ui = V::UIModule()) ui->ClosePanel<MNewPlayerGiftPanel>(true);
    // The tip shows the amount CreditCoins returns, not GIFT_COINS itself. Only the local archive
    // pointer and a constant are used once the panel has been told to close.
    store::OpenGiftTips(static_cast<int>(EGiftType::Coin), archive->CreditCoins(GIFT_COINS));
}

void MNewPlayerGiftPanel::ClosePanel() {
    // The reminder only makes sense while the gift is still to come.
    if (!IsDue())
        if (auto* sdk = SDKManager::Instance()) sdk->ShowAndroidToast(VTools::GetLanguageText(kComeBackText));
    if (auto ui = V::UIModule()) ui->ClosePanel<MNewPlayerGiftPanel>(true);
}

// --- Badges -------------------------------------------------------------------------------------

MLimitSaleComp::MLimitSaleComp(engine::RectTransform* parent, Unsubscribed)
    : VPoolUIComponent(PREFAB_NAME, parent ? &parent->gameObject()->transform() : nullptr) {
    // Common to both badges: view and click are set up here, while the event is left to the
    // constructor that delegates to this one.
    Set(parent);
}

MLimitSaleComp::MLimitSaleComp(engine::RectTransform* parent, const std::shared_ptr<MPanel>&)
    : MLimitSaleComp(parent, Unsubscribed{}) {
    // During construction a virtual call cannot reach a derived class, so the class is named
    // outright; the gift badge subscribes in its own constructor.
    MLimitSaleComp::Subscribe();
    // Keeps its initial -1 when there is no archive.
    if (auto archive = Archive()) key = archive->preLimitPromoTrack();
}

// Runs inside the constructor, where weak_from_this cannot yet be locked. The listener therefore
// captures this together with a weak reference to _alive, which expires with the badge. OnClick is
// virtual, but it is called later, on the finished object, so the gift badge's version is reached.
void MLimitSaleComp::Set(engine::RectTransform*) {
    MV = engine::Ref<MLimitSaleCompView>(GetView<MLimitSaleCompView>());
    if (!MV) return;
    if (engine::Button* click = MV->click_button()) {
        std::weak_ptr<char> alive = _alive;
        click->onClick.AddListener([this, alive] {
            // The token must be tested first: once it has expired, isDestroyed would read a dead
            // object.
            if (alive.expired() || isDestroyed()) return;
            // Holds the badge until OnClick returns, since opening a panel may make the host drop
            // it while OnClick still needs its members.
            auto keep = weak_from_this().lock();
            OnClick();
        });
    }
    // Scales the button and the text themselves; Place sets the scale of the badge's own rect
    // separately.
    for (engine::Component* c : {static_cast<engine::Component*>(MV->click_button()),
                                 static_cast<engine::Component*>(MV->time_text())})
        if (c) c->gameObject()->transform().setLocalScale({BADGE_SCALE, BADGE_SCALE, BADGE_SCALE});
}

// Without a module the handle stays 0 and the badge receives no times.
void MLimitSaleComp::Subscribe() {
    auto module = MM::MPromotionModule();
    if (!module) return;
    std::weak_ptr<char> alive = _alive;
    _handle = module->onShowLimitProm.Add([this, alive](bool showing, std::string time) {
        if (!alive.expired() && !isDestroyed()) OnEvent(showing, time);
    });
}

// The end of the sale removes the badge itself, so a host may be left holding a destroyed one;
// Alive and Drop allow for that.
void MLimitSaleComp::OnEvent(bool showing, const std::string& time) {
    if (!showing) {
        DoDestroy();
        return;
    }
    if (MV) SetText(MV->time_text(), time);
}

void MLimitSaleComp::OnClick() {
    auto sheet = V::SheetData<PromotionSheetData>();
    auto row = sheet ? sheet->GetRowData(kSaleRow, true) : nullptr;
    // The row is passed even when null; MPromotionPanel::Open takes that as a missing row and logs
    // it.
    if (auto ui = V::UIModule()) ui->OpenPanel<MPromotionPanel>(false, nullptr, {row, false});
    if (key <= 0)
        engine::Log::Info("没有限时促销活动");
    else if (!row)
        engine::Log::Info("没有数据表");
}

// May be called again, by the event and by the host, hence the early return. The handle is removed
// before the base class tears the badge down, so no later event finds it.
void MLimitSaleComp::DoDestroy() {
    if (isDestroyed()) return;
    if (auto module = MM::MPromotionModule(); module && _handle) module->onShowLimitProm.Remove(_handle);
    _handle = 0;
    if (MV && MV->click_button()) MV->click_button()->onClick.RemoveAllListeners();
    VPoolUIComponent::DoDestroy();
}

MNewPlayerGiftComp::MNewPlayerGiftComp(engine::RectTransform* parent, const std::shared_ptr<MPanel>&)
    : MLimitSaleComp(parent, Unsubscribed{}) {
    // The base was built with the Unsubscribed tag because its public constructor would have
    // followed the sale event, and there is one _handle for one event.
    MNewPlayerGiftComp::Subscribe();
    if (auto archive = Archive()) key = archive->preNewPlayerGiftTrack();
}

void MNewPlayerGiftComp::Subscribe() {
    auto module = MM::MPromotionModule();
    if (!module) return;
    std::weak_ptr<char> alive = _alive;
    _handle = module->onNewPlayerGiftProm.Add([this, alive](bool showing, std::string time) {
        if (!alive.expired() && !isDestroyed()) OnEvent(showing, time);
    });
}

// Three cases: showing carries the countdown, not showing with "destroy" removes the badge, and
// not showing with another text means the badge stays and displays the label also used on the gift
// panel's collect button.
void MNewPlayerGiftComp::OnEvent(bool showing, const std::string& time) {
    if (showing) {
        if (MV) SetText(MV->time_text(), time);
    } else if (time == "destroy") {
        DoDestroy();
    } else if (MV) {
        SetLanguageText(MV->time_text(), 114003);
    }
}

void MNewPlayerGiftComp::OnClick() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MNewPlayerGiftPanel>(false);
}

// Repeats the base's steps instead of calling MLimitSaleComp::DoDestroy, which would remove this
// handle from the sale event, where it does not belong.
void MNewPlayerGiftComp::DoDestroy() {
    if (isDestroyed()) return;
    if (auto module = MM::MPromotionModule(); module && _handle) module->onNewPlayerGiftProm.Remove(_handle);
    _handle = 0;
    if (MV && MV->click_button()) MV->click_button()->onClick.RemoveAllListeners();
    VPoolUIComponent::DoDestroy();
}

// --- Badges on their host panels ---------------------------------------------------------------

namespace MPromotionBadge {

// The "-1" test comes before GetEndTime, so the marker for an unknown time is not handed on as a
// date. The exact end moment still counts as inside.
bool InValueGiftWindow() {
    const std::string first = DataRecord::FirstOpenTime();
    if (first == "-1" || DataRecord::IsBuyValueGfit() != 0) return false;
    return !(DataRecord::GetEndTime(first) < engine::WallClock::Now());
}

bool Alive(const std::shared_ptr<MLimitSaleComp>& badge) {
    return badge && !badge->isDestroyed() && badge->gameobject();
}

// Goes through canvas space, so the two rects need not share a parent. Rect x and y are the
// lower-left corner seen from the pivot, and subtracting them moves the origin there. With a host
// 1080 wide and a centred pivot, r.x is -540: local x 400 gives 940, or mirrored -1080 + 1080 -
// 400 = -400, which gives 140. Only x is mirrored.
engine::Vec2 PositionOf(const engine::RectTransform& host, const engine::RectTransform& like, bool mirrorX) {
    const engine::Vec2 canvas = like.LocalToCanvas().Apply({0, 0});
    const engine::Vec2 local = host.LocalToCanvas().Inverse().Apply(canvas);
    const engine::Rect r = host.rect();
    const float x = mirrorX ? 2 * r.x + r.width - local.x : local.x;
    return {x - r.x, local.y - r.y};
}

// Adding c.x and c.y turns the corner-based point into the content's pivot-based space before the
// conversion. For a content 720 wide, drawn at 1.5 and centred in a host 1080 wide, p.x = 100
// becomes -260, then -390 in the host, then 150 from its left edge.
engine::Vec2 FromContent(const engine::RectTransform& host, const engine::RectTransform& content,
                         engine::Vec2 p) {
    const engine::Rect c = content.rect();
    const engine::Vec2 canvas = content.LocalToCanvas().Apply({c.x + p.x, c.y + p.y});
    const engine::Vec2 local = host.LocalToCanvas().Inverse().Apply(canvas);
    const engine::Rect r = host.rect();
    return {local.x - r.x, local.y - r.y};
}

// Measures how long a unit step along x becomes in the host. Taking the difference of two mapped
// points cancels the offset, and hypot keeps the length right under rotation. A collapsed content
// gives 1, so a badge is not scaled to nothing.
float ScaleOf(const engine::RectTransform& host, const engine::RectTransform& content) {
    const engine::Affine2 toHost = host.LocalToCanvas().Inverse() * content.LocalToCanvas();
    const engine::Vec2 a = toHost.Apply({0, 0}), b = toHost.Apply({1, 0});
    const float d = std::hypot(b.x - a.x, b.y - a.y);
    return d > 0 ? d : 1.f;
}

// The reference points to a component of the host's hierarchy and must not be kept beyond it.
const engine::RectTransform& Content(const engine::RectTransform& host) {
    if (engine::Transform* frame = host.gameObject()->transform().Find("Frame"))
        if (auto* rt = frame->gameObject()->GetComponent<engine::RectTransform>()) return *rt;
    return host;
}

void Place(MLimitSaleComp& badge, engine::Vec2 anchoredPosition, float scale) {
    engine::RectTransform* rt = badge.recttransform();
    if (!rt) return;
    // With both anchors in the lower-left corner, the anchored position is the very offset that
    // PositionOf and FromContent return.
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({0, 0});
    rt->setAnchoredPosition(anchoredPosition);
    rt->gameObject()->transform().setLocalScale({scale, scale, scale});
    rt->gameObject()->transform().SetAsLastSibling();
}

// Skips the destruction when the badge already removed itself, but clears the host's pointer
// either way so that a new badge can be made.
void Drop(std::shared_ptr<MLimitSaleComp>& badge) {
    if (Alive(badge)) badge->DoDestroy();
    badge.reset();
}

}  // namespace MPromotionBadge

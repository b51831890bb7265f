/*
 * Three store panels share one pattern: the constructor registers the view types, DoStart fetches
 * the view into MV and binds the buttons, and Open fills in what its argument carries. The gift
 * show picks a fixed layout by product number and restores the template's state before each one,
 * because the same view serves one pack after another. The super-aim sale sends its purchase
 * through MPayRequest and records the tap. Code that touches a view first checks MV, since the
 * fetch in DoStart can come back empty.
 */
#include "game/store/MGiftShowPanels.h"

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/SDKManager.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/store/MPayRequest.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

// --- Gift show ----------------------------------------------------------------------------------

namespace {

// Null goes straight through, so callers test just the returned transform, whether the component
// or its transform is absent.
engine::RectTransform* RectOf(engine::Component* c) {
    return c ? c->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

// One list serves all three panels of this file, and each constructor calls it. The view types are
// therefore registered whichever panel is created first, before GetView asks for one in DoStart. A
// new view type belongs here too.
void MShowGiftPanel::RegisterComponents() {
    VUIView::RegisterViewType<MShowGiftPanelView>("MShowGiftPanelView");
    VUIView::RegisterViewType<MSuperAimBuyPanellView>("MSuperAimBuyPanellView");
    VUIView::RegisterViewType<MSuperAimTipPanelView>("MSuperAimTipPanelView");
}

MShowGiftPanel::MShowGiftPanel() : MPanel("showgift_panel", MPanelType::Middle) { RegisterComponents(); }

std::vector<std::string> MShowGiftPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {store::GAME_ATLAS}; }

// The template's state is captured here, before Open calls Layout, because Layout starts changing
// these parts. Capturing it later would make an earlier product's look the state that ResetLayout
// restores.
void MShowGiftPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MShowGiftPanelView>(GetView<MShowGiftPanelView>());
    if (!MV) return;
    store::Bind(MV->close_button(), this, &MShowGiftPanel::OnClose);
    // The flags are stored in the order of LayoutParts, which ResetLayout relies on to match them
    // up by index.
    for (engine::Component* part : LayoutParts()) _templateShown.push_back(store::IsActive(part));
    if (auto* rt = RectOf(MV->propall_image())) _propallPlace = rt->anchoredPosition3D();
}

// Reads MV without a check, so callers must have tested it. The order must be the same on every
// call. A part that a new product case switches has to be added here, or its state carries over to
// the next product.
std::vector<engine::Component*> MShowGiftPanel::LayoutParts() const {
    return {MV->diamonds_image(),  MV->superaimlayout_image(), MV->propall_image(),
            MV->propitems_image(), MV->viplayout_image(),      MV->vipdesc_text()};
}

// Each shown product starts from the template, so nothing of an earlier pack's show (the VIP
// bonus line, another pack's props) is left on this one.
void MShowGiftPanel::ResetLayout() {
    // Saved flags and parts are paired by position, and the second bound keeps the loop inside
    // _templateShown when fewer flags were saved.
    const std::vector<engine::Component*> parts = LayoutParts();
    for (size_t i = 0; i < parts.size() && i < _templateShown.size(); ++i)
        SetActive(parts[i], _templateShown[i]);
    // Product 19 moves this image to the origin; without this line the next pack would show it
    // there as well.
    if (auto* rt = RectOf(MV->propall_image())) rt->setAnchoredPosition3D(_propallPlace);
}

void MShowGiftPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 102022);
    SetLanguageText(MV->superaim_text(), 120003);
}

// With no argument, or one of another type, produceId keeps its earlier value and the layout is
// made again for that product.
void MShowGiftPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty())
        if (const auto* a = std::any_cast<MShowGiftPanelArgs>(&args[0])) {
            _openArgs = *a;
            produceId = a->produceId;
        }
    if (MV) Layout();
}

// Builds the show in two steps: back to the template, then only the differences of the product.
// For example, after 16 has switched on the VIP line, opening 11 first restores that line to its
// template state, then shows the super-aim part and writes "x4000".
void MShowGiftPanel::Layout() {
    // This condition must name the same products as the cases below. A new case left out of it
    // would be drawn over the previous product's layout.
    if ((produceId >= 9 && produceId <= 17) || produceId == 19) ResetLayout();
    // Each coin line is what the pack's delivery credits.
    switch (produceId) {
        case 9:
        // Both packs share a layout and differ in their numbers: 9 gives "x800" and "x2", 10 gives
        // "x1200" and "x1".
        case 10:
            SetActive(MV->superaimlayout_image(), false);
            SetText(MV->num_text(), produceId == 9 ? "x800" : "x1200");
            SetActive(MV->propall_image(), true);
            SetText(MV->propnum_text(), produceId == 9 ? "x2" : "x1");
            break;
        case 11:
            SetActive(MV->superaimlayout_image(), true);
            SetText(MV->num_text(), "x4000");
            break;
        case 12:
            SetActive(MV->diamonds_image(), true);
            SetActive(MV->superaimlayout_image(), false);
            SetText(MV->num_text(), "x6000");
            SetActive(MV->propitems_image(), false);
            SetActive(MV->propall_image(), true);
            SetText(MV->propnum_text(), "x5");
            break;
        case 13:
            SetActive(MV->superaimlayout_image(), false);
            SetText(MV->num_text(), "x12000");
            SetActive(MV->propall_image(), false);
            // This pack shows two props with an amount each, so it uses the propitems group in
            // place of the single-prop image.
            SetActive(MV->propitems_image(), true);
            SetText(MV->propnum2_text(), "x20");
            SetText(MV->propnum3_text(), "x20");
            break;
        case 14:
            SetActive(MV->superaimlayout_image(), false);
            SetText(MV->num_text(), "x30000");
            SetActive(MV->propitems_image(), false);
            SetActive(MV->propall_image(), true);
            SetText(MV->propnum_text(), "x20");
            break;
        case 15:
        case 16:
        // The three products show the same content, so the panel does not tell them apart.
        case 17:
            SetActive(MV->vipdesc_text(), true);
            SetLanguageText(MV->vipdesc_text(), 102029);
            SetText(MV->num_text(), "x300");
            SetActive(MV->viplayout_image(), true);
            SetText(MV->vipnum_text(), "x3");
            break;
        case 19:
            SetActive(MV->diamonds_image(), false);
            SetActive(MV->propall_image(), true);
            // With the diamonds hidden, the prop image goes to its anchor point; ResetLayout
            // brings it back for the next product.
            if (auto* rt = RectOf(MV->propall_image())) rt->setAnchoredPosition3D({0, 0, 0});
            SetText(MV->propnum_text(), "x1");
            break;
        default:
            break;  // 18 and anything else: the layout stays as it was
    }
}

void MShowGiftPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MShowGiftPanel>(false);
}

// --- Super-aim sale -----------------------------------------------------------------------------

MSuperaimSalePanel::MSuperaimSalePanel() : MPanel("SuperAimBuy_panel", MPanelType::Full) {
    MShowGiftPanel::RegisterComponents();
}

void MSuperaimSalePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MSuperAimBuyPanellView>(GetView<MSuperAimBuyPanellView>());
    if (!MV) return;
    // Two buttons lead to the same purchase. Both are also marked below, so that neither can be
    // pressed while a purchase waits for its answer.
    store::Bind(MV->item_giftbag_499_button(), this, &MSuperaimSalePanel::OnBuy);
    store::Bind(MV->buy_button(), this, &MSuperaimSalePanel::OnBuy);
    MPayRequest::MarkBuyButton(MV->item_giftbag_499_button());
    MPayRequest::MarkBuyButton(MV->buy_button());
    store::Bind(MV->close_button(), this, &MSuperaimSalePanel::OnClose);
}

void MSuperaimSalePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->content_text(), 160001);
    SetLanguageText(MV->nopic_text(), 160002);
}

// The sheet row only supplies ProductID and the click token; the payment uses the fixed
// SUPER_AIM_PRODUCT, so a missing row does not stop the purchase. Pay's answer is not read, which
// means the records below count taps on the button, not completed purchases.
void MSuperaimSalePanel::OnBuy() {
    auto sheet = V::SheetData<ProductSheetData>();
    auto row = sheet ? sheet->GetRowData(SUPER_AIM_ROW, true) : nullptr;
    if (row) ProductID = row->googleplay;
    // The delivery grants super aim; this panel registers no callback.
    MPayRequest::Pay(SUPER_AIM_PRODUCT, nullptr);
    // An empty token means there is no click event to record for this product.
    if (row && !row->adjustClickToken.empty()) AdjustRecord::TrackOrKeep(row->adjustClickToken);
    MGAEvent::DesignSuperAim_new("Pop");
}

void MSuperaimSalePanel::OnClose() { CloseSelfPanel(true); }

// The back key plays the click sound itself, since no button was pressed, and closes through the
// UI module rather than through OnClose.
void MSuperaimSalePanel::OnPressBack() {
    MPanel::OnPressBack();
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MSuperaimSalePanel>(false);
}

// --- Super-aim tip ------------------------------------------------------------------------------

MSuperAimTipPanel::MSuperAimTipPanel() : MPanel("superaimtips_panel", MPanelType::Middle) {
    MShowGiftPanel::RegisterComponents();
}

void MSuperAimTipPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MSuperAimTipPanelView>(GetView<MSuperAimTipPanelView>());
    if (MV) store::Bind(MV->close_button(), this, &MSuperAimTipPanel::OnClose);
}

void MSuperAimTipPanel::UpdateLanguage() {
    if (MV) SetLanguageText(MV->close_text(), 107003);
}

// The texts change only when a SuperAimTipPanelArgs arrives; with no argument or another type the
// view keeps what it showed before.
void MSuperAimTipPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV || args.empty()) return;
    if (const auto* a = std::any_cast<SuperAimTipPanelArgs>(&args[0])) {
        SetText(MV->content_text(), a->content);
        SetText(MV->title_text(), a->title);
    }
}

void MSuperAimTipPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MSuperAimTipPanel>(false);
}

void MSuperAimTipPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

/*
 * Runs three subscription panels: a full offer, a tip for subscribers and a trial pop-up. Each
 * constructor registers the view types, DoStart then fetches the panel's view and binds its
 * buttons, UpdateLanguage writes texts, and Open refreshes what depends on saved state. Buy taps
 * end in MPayRequest::Pay. The panels share the archive: its BuySubscriptValue blocks a second
 * trial and is only read here, while MSubscriptionPopState keeps the pop-up's switch. A panel
 * whose view is missing skips its own work and runs just the base class steps.
 */
#include "game/store/MVipPanels.h"

#include "bridges/SDKManager.h"
#include "engine/assets/Prefab.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MConfig.h"
#include "game/store/MPayRequest.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

constexpr int kTrialRow = 40001;

// False without an SDK manager, so the ad-removal images stay hidden then.
bool AdTip() { return SDKManager::Instance() && SDKManager::Instance()->ShowAdTip(); }

// The member pointer chooses which MConfig address to open, so the three legal pages share one
// check for a missing configuration or an empty address.
void OpenPage(const std::string MConfig::*url) {
    MConfig* config = MConfig::Get();
    if (!config || (config->*url).empty()) {
        engine::Log::Warning("legal page address not set");
        return;
    }
    engine::Application::OpenURL(config->*url);
}

// Without an archive the trial counts as not bought, so it stays on offer.
bool TrialBought() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    return archive && archive->BuySubscriptValue() == 1;
}

// The privilege lines both offers show.
template <class View>
void SetPrivileges(View* v) {
    SetLanguageText(v->title_text(), 120001);
    SetLanguageText(v->t1_text(), 120002);
    SetLanguageText(v->t2_text(), 120003);
    SetLanguageText(v->t3_text(), 120021);
    SetLanguageText(v->t4_text(), 120022);
}

// The handlers are passed as member pointers because each panel has its own private ones; they can
// be named only inside that panel's methods.
template <class View>
void BindTerms(View* v, auto* owner, auto privacy, auto terms, auto subscription) {
    store::Bind(v->term1_button(), owner, privacy);
    store::Bind(v->term2_button(), owner, terms);
    store::Bind(v->term3_button(), owner, subscription);
}

}  // namespace

namespace MVipTerms {
void OpenPrivacy() { OpenPage(&MConfig::privacy_url); }
void OpenTerms() { OpenPage(&MConfig::terms_url); }
void OpenSubscriptionTerms() { OpenPage(&MConfig::subscription_terms_url); }
std::string TrialProductId() {
    auto sheet = V::SheetData<ProductSheetData>();
    auto row = sheet ? sheet->GetRowData(kTrialRow, true) : nullptr;
    if (!row) engine::Log::Error("product row 40001 (the trial) is missing");
    // An empty id means there is no trial product; a caller has to test for it before paying, as
    // MVipPopPanel::OnWeek does.
    return row ? row->dravik : std::string{};
}
}  // namespace MVipTerms

// --- Full offer ---------------------------------------------------------------------------------

void MVipFullPanel::RegisterComponents() {
    // Templates carry the pop-up's switch as "Toggle" with "isOn"; the owner links its check mark.
    if (!engine::ComponentFactory::IsRegistered("Toggle"))
        engine::ComponentFactory::Register(
            "Toggle", [](engine::GameObject& go, const nlohmann::json& f, const engine::InstantiateContext&) {
                auto* toggle = go.AddComponent<engine::Toggle>();
                // A template without "isOn" starts switched off.
                if (toggle) toggle->SetIsOnWithoutNotify(f.value("isOn", false));
                return static_cast<engine::Component*>(toggle);
            });
    // This runs again for each panel constructed; only the Toggle registration above is guarded
    // against repeats.
    VUIView::RegisterViewType<MVipfullPanelView>("MVipfullPanelView");
    VUIView::RegisterViewType<MViptipPanelView>("MViptipPanelView");
    VUIView::RegisterViewType<MVippopPanelView>("MVippopPanelView");
}

// Registering in the constructor has the view types known before DoStart asks for the view.
MVipFullPanel::MVipFullPanel() : MPanel("vipfull_panel", MPanelType::Full) { RegisterComponents(); }

void MVipFullPanel::DoStart() {
    MPanel::DoStart();
    // MV stays null if the prefab has no such view, which is why the other methods test it before
    // use.
    MV = engine::Ref<MVipfullPanelView>(GetView<MVipfullPanelView>());
    if (!MV) return;
    store::Bind(MV->back_button(), this, &MVipFullPanel::OnBack);
    store::Bind(MV->year_button(), this, &MVipFullPanel::OnYear);
    store::Bind(MV->month_button(), this, &MVipFullPanel::OnMonth);
    store::Bind(MV->week_button(), this, &MVipFullPanel::OnWeek);
    for (engine::Button* buy : {MV->year_button(), MV->month_button(), MV->week_button()})
        MPayRequest::MarkBuyButton(buy);
    BindTerms(MV.get(), this, &MVipFullPanel::Privacy, &MVipFullPanel::Terms,
              &MVipFullPanel::SubscriptionTerms);
}

void MVipFullPanel::UpdateLanguage() {
    if (!MV) return;
    SetPrivileges(MV.get());
    // The text depends on AdTip, as do the two images in Open, so a new condition for one has to
    // be applied to the other as well.
    SetLanguageText(MV->content_text(), AdTip() ? 120009 : 120020);
    SetLanguageText(MV->term1_text(), 120010);
    SetLanguageText(MV->term2_text(), 120011);
    SetLanguageText(MV->term3_text(), 120012);
}

// Period names and prices are written on each opening, not in UpdateLanguage. The prices are
// literals and aren't read from the product table, so a price change for the products sold below
// has to be made here too.
void MVipFullPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    SetLanguageText(MV->month1_text(), 120005);
    SetText(MV->month2_text(), "¥30.00");
    SetLanguageText(MV->year1_text(), 120006);
    SetText(MV->year2_text(), "¥288.00");
    SetLanguageText(MV->week1_text(), 120023);
    SetText(MV->week2_text(), "¥6.00");
    // Worked out anew on each opening, so a trial bought since the last one disables the button.
    if (engine::Button* week = MV->week_button()) week->setInteractable(!TrialBought());
    SetActive(MV->removead_image(), AdTip());
    SetActive(MV->removelayout_image(), AdTip());
}

void MVipFullPanel::OnMonth() { MPayRequest::Pay("15", nullptr); }
void MVipFullPanel::OnYear() { MPayRequest::Pay("16", nullptr); }
void MVipFullPanel::OnWeek() {
    // Tested again because the button's state is refreshed only by Open: after a purchase with the
    // panel still up, the button could be tapped once more.
    if (!TrialBought()) MPayRequest::Pay("17", nullptr);
}

void MVipFullPanel::OnBack() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MVipFullPanel>(true);
}

void MVipFullPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnBack();
}

// --- Subscriber tip -----------------------------------------------------------------------------

MVipTipPanel::MVipTipPanel() : MPanel("viptip_panel", MPanelType::Middle) {
    // Any of the three panels may be constructed first, so each one does the shared registration
    // itself.
    MVipFullPanel::RegisterComponents();
}

void MVipTipPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MViptipPanelView>(GetView<MViptipPanelView>());
    if (MV) store::Bind(MV->close_button(), this, &MVipTipPanel::OnClose);
}

void MVipTipPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 120013);
    SetLanguageText(MV->content_text(), 120014);
    SetLanguageText(MV->ad_text(), 120013);
    SetLanguageText(MV->aim_text(), 120015);
    SetLanguageText(MV->currency_text(), 120024);
    SetLanguageText(MV->prop_text(), 120025);
    SetLanguageText(MV->close_text(), 120016);
}

void MVipTipPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // Only the image depends on AdTip; the text beside it is set in UpdateLanguage either way.
    if (MV) SetActive(MV->removead_image(), AdTip());
}

void MVipTipPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MVipTipPanel>(false);
}

// The back key runs the base handling first and then closes the panel just as the close button
// does.
void MVipTipPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

// --- Offer pop-up -------------------------------------------------------------------------------

MVipPopPanel::MVipPopPanel() : MPanel("vippop_panel", MPanelType::Full) {
    MVipFullPanel::RegisterComponents();
}

void MVipPopPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MVippopPanelView>(GetView<MVippopPanelView>());
    if (!MV) return;
    store::Bind(MV->close_button(), this, &MVipPopPanel::OnClose);
    if (engine::Toggle* toggle = MV->disable_toggle()) {
        // The check mark is looked up by the child name "Check". If that child is renamed, the
        // toggle still saves its state but has no graphic linked here.
        if (engine::Transform* check = toggle->gameObject()->transform().Find("Check"))
            toggle->setGraphic(check->gameObject()->GetComponent<engine::Image>());
        // A strong pointer held by the toggle's listener would keep the panel alive. The weak one
        // works only if a shared_ptr already owns the panel when DoStart runs; otherwise lock()
        // gives null and no change is saved.
        std::weak_ptr<VLogic> weak = weak_from_this();
        toggle->onValueChanged.AddListener([weak](bool on) {
            if (!weak.lock()) return;
            // Saved at once on each change, not on closing: 2 for on, 1 for off. Open shows 2 as
            // on and all other values as off.
            if (auto archive = V::ArchiveModule<MArchiveModule>()) archive->MSubscriptionPopState(on ? 2 : 1);
        });
    }
    store::Bind(MV->week_button(), this, &MVipPopPanel::OnWeek);
    MPayRequest::MarkBuyButton(MV->week_button());
    BindTerms(MV.get(), this, &MVipPopPanel::Privacy, &MVipPopPanel::Terms, &MVipPopPanel::SubscriptionTerms);
}

void MVipPopPanel::UpdateLanguage() {
    if (!MV) return;
    SetPrivileges(MV.get());
    SetLanguageText(MV->week1_text(), 120007);
    SetLanguageText(MV->week2_text(), 120008);
    SetLanguageText(MV->content_text(), 120009);
    SetLanguageText(MV->term1_text(), 120010);
    SetLanguageText(MV->term2_text(), 120011);
    SetLanguageText(MV->term3_text(), 120012);
    SetLanguageText(MV->toggle_text(), 120019);
}

void MVipPopPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty())
        if (const auto* a = std::any_cast<MPopOpenArgs>(&args[0])) _openArgs = *a;
    _isSendEvent = false;
    if (!MV) return;
    auto archive = V::ArchiveModule<MArchiveModule>();
    // Set without notifying, so that showing the saved state doesn't run the listener and write to
    // the archive.
    if (engine::Toggle* toggle = MV->disable_toggle())
        toggle->SetIsOnWithoutNotify(archive && archive->MSubscriptionPopState() == 2);
    // The same rule as the full offer's trial button: the trial is sold once.
    if (engine::Button* week = MV->week_button()) week->setInteractable(!TrialBought());
}

void MVipPopPanel::OnWeek() {
    // Read at each tap, so the id comes from the table as loaded at that moment. With no trial row
    // it is empty and the tap does nothing more than log the error.
    ProductID = MVipTerms::TrialProductId();
    if (ProductID.empty() || TrialBought()) return;
    MPayRequest::Pay(ProductID, nullptr);
}

void MVipPopPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MVipPopPanel>(true);
}

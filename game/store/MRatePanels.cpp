/*
 * Asks the player for a rating, in two forms, and thanks them afterwards. MRatePanel opens the
 * store page and, when the SDK reports back, tells its opener, marks the game rated and credits
 * coins; declining through its buttons reports 0 instead. MStarRatePanel takes one to five stars,
 * blocks further input, and closes after a delay. Both lead to MThankPanel, opened from the
 * callback of the closing panel. Callbacks that wait on the SDK or a timer hold their panel weakly
 * and give up if it has been destroyed meanwhile.
 */
#include "game/store/MRatePanels.h"

#include "bridges/AdConstants.h"
#include "bridges/SDKManager.h"
#include "engine/anim/Tween.h"
#include "engine/runtime/Log.h"
#include "engine/ui/Canvas.h"
#include "framework/core/V.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/store/MGiftTipsPanel.h"

using namespace framework;
using store::SetLanguageText;

namespace {

// The result is 1 after the store page and 0 when the player declines. An empty callback is
// allowed; the log line is then the sole trace.
void Report(const std::function<void(int)>& callback, int result) {
    engine::Log::Info("MRatePanel reports " + std::to_string(result) + " to its opener");
    if (callback) callback(result);
}

// Takes nothing from the calling panel, so it can run from a close callback after that panel is
// gone.
void OpenThanks() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MThankPanel>(false);
}

void Unbind(engine::Button* button) {
    if (button) button->onClick.RemoveAllListeners();
}

}  // namespace

// --- Rating prompt ------------------------------------------------------------------------------

MRatePanel::MRatePanel() : MPanel("rate_panel", MPanelType::Middle) {
    VUIView::RegisterViewType<MRatePanelView>("MRatePanelView");
}

void MRatePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MRatePanelView>(GetView<MRatePanelView>());
    if (!MV) return;
    store::Bind(MV->rate_button(), this, &MRatePanel::OnRate);
    store::Bind(MV->close_button(), this, &MRatePanel::OnClose);
    store::Bind(MV->no_button(), this, &MRatePanel::OnClose);
}

// Listeners come off while the view is still there, before the base class tears the panel down. MV
// is null if DoStart found no view.
void MRatePanel::DoDestroy() {
    if (MV) {
        Unbind(MV->rate_button());
        Unbind(MV->close_button());
        Unbind(MV->no_button());
    }
    MPanel::DoDestroy();
}

void MRatePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 101001);
    SetLanguageText(MV->content_text(), 101006);
    SetLanguageText(MV->rate_text(), 101007);
    SetLanguageText(MV->no_text(), 150022);
}

// The first argument must hold exactly an MRatePanelArgs; another type is treated like no argument
// at all.
void MRatePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    const auto* record = args.empty() ? nullptr : std::any_cast<MRatePanelArgs>(&args.front());
    if (!record) {
        // Every opener passes its record; without one nobody hears the outcome.
        engine::Log::Warning("MRatePanel opened without its arguments; the outcome goes to nobody");
        // Clears what an earlier opening left, so its opener does not hear an outcome that is not
        // its own.
        mArgs.reset();
        callback = nullptr;
        return;
    }
    mArgs = *record;
    callback = record->callback;
}

// The action is registered before the store page is opened, so that an answer finds its handler.
// The handler may run much later, hence the weak pointer. Without an SDK no store page opens and
// nothing is reported, but the button is still switched off.
void MRatePanel::OnRate() {
    store::PlaySound(store::CLICK_SOUND);
    SDKManager* sdk = SDKManager::Instance();
    if (sdk) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        sdk->AddAction(AdConstants::KEY_ACTION_RATE, [weak] {
            if (auto self = LogicCast<MRatePanel>(weak.lock()); self && !self->isDestroyed())
                self->OnRateCallback();
        });
        sdk->GotoMarket();
    }
    // Stays off for the rest of the run.
    if (MV && MV->rate_button()) MV->rate_button()->setInteractable(false);
}

// Runs when the SDK answers the rate action. The opener is told first, then the archive is
// updated, and that happens even without a UI module, which is needed just for the panels
// afterwards.
void MRatePanel::OnRateCallback() {
    auto ui = V::UIModule();
    if (ui) ui->ClosePanel<MRatePanel>(true);
    Report(callback, 1);
    // Stays 0 without an archive. Otherwise it is what CreditCoins returns, and the tip shows that
    // amount instead of RATE_REWARD.
    int added = 0;
    if (auto archive = V::ArchiveModule<MArchiveModule>()) {
        archive->IsRate(true);
        added = archive->CreditCoins(RATE_REWARD);
        engine::Log::Info("MRatePanel store page reported: +" + std::to_string(added) + " coins");
    }
    if (!ui) return;
    ui->ClosePanel<MRatePanel>(false, [](const VPanelPtr&) { OpenThanks(); });
    store::OpenGiftTips(static_cast<int>(EGiftType::Coin), added);
}

// Shared by the close and the "no" button, so both count as declining.
void MRatePanel::OnClose() {
    Report(callback, 0);
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MRatePanel>(true);
}

void MRatePanel::OnPressBack() {
    MPanel::OnPressBack();
    if (auto ui = V::UIModule()) ui->ClosePanel<MRatePanel>(true);
}

// --- Thanks -------------------------------------------------------------------------------------

void MThankPanel::Opened() {
    MPanel::Opened();
    engine::Log::Info("MThankPanel opened");
}

MThankPanel::MThankPanel() : MPanel("thank_panel", MPanelType::Middle) {
    VUIView::RegisterViewType<MThankPanelView>("MThankPanelView");
}

void MThankPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MThankPanelView>(GetView<MThankPanelView>());
    if (MV) store::Bind(MV->close_button(), this, &MThankPanel::OnClose);
}

void MThankPanel::DoDestroy() {
    if (MV) Unbind(MV->close_button());
    MPanel::DoDestroy();
}

void MThankPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 107001);
    SetLanguageText(MV->content_text(), 107002);
    SetLanguageText(MV->close_text(), 107003);
}

void MThankPanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MThankPanel>(false);
}

// The back key acts like the close button, click sound included.
void MThankPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

// --- Five stars ---------------------------------------------------------------------------------

MStarRatePanel::MStarRatePanel() : MPanel("starrate_panel", MPanelType::Middle) {
    VUIView::RegisterViewType<MSRatePanelView>("MSRatePanelView");
}

void MStarRatePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MSRatePanelView>(GetView<MSRatePanelView>());
    if (!MV) return;
    engine::Image* images[] = {MV->star1_image(), MV->star2_image(), MV->star3_image(), MV->star4_image(),
                               MV->star5_image()};
    // Order matters: stars[i] is star i + 1, and OnStar lights them from index 0 up to the chosen
    // count.
    for (size_t i = 0; i < stars.size(); ++i) stars[i] = engine::Ref<engine::Image>(images[i]);
    store::Bind(MV->gstar1_button(), this, &MStarRatePanel::DontRateONE);
    store::Bind(MV->gstar2_button(), this, &MStarRatePanel::DontRateTWO);
    store::Bind(MV->gstar3_button(), this, &MStarRatePanel::DontRateTHREE);
    store::Bind(MV->gstar4_button(), this, &MStarRatePanel::OnRateFOUR);
    store::Bind(MV->gstar5_button(), this, &MStarRatePanel::OnRateFIVE);
}

// This member hides the file's helper of the same name, so the helper is called as ::Unbind;
// without the qualifier the call would not compile.
void MStarRatePanel::Unbind() {
    if (!MV) return;
    for (engine::Button* b : {MV->gstar1_button(), MV->gstar2_button(), MV->gstar3_button(),
                              MV->gstar4_button(), MV->gstar5_button()})
        ::Unbind(b);
}

void MStarRatePanel::DoDestroy() {
    Unbind();
    MPanel::DoDestroy();
}

void MStarRatePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 101001);
    SetLanguageText(MV->content_text(), 101002);
}

// One switch on the root's CanvasGroup covers the whole panel, so the star buttons need not be
// handled one by one. Does nothing if the root has no such component.
void MStarRatePanel::SetInteractable(bool on) {
    if (engine::GameObject* root = gameobject())
        if (auto* group = root->GetComponent<engine::CanvasGroup>()) group->interactable = on;
}

// CloseLater turns input off, so an opening has to turn it on again.
void MStarRatePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    SetInteractable(true);
}

// Lights the stars up to the chosen one, then picks the ending. Three stars scale stars[0] to
// stars[2] to full size and just close; four or more also mark the game rated. The second loop
// condition keeps a count above the array's size within bounds.
void MStarRatePanel::OnStar(int count) {
    for (int i = 0; i < count && i < static_cast<int>(stars.size()); ++i)
        if (engine::Image* star = stars[i].get())
            engine::Tweens::Scale(star->transform(), {1, 1, 1}, STAR_TWEEN_TIME)->SetUpdate(true);
    if (count >= 4)
        ClosePanelAndOpenRateURL();
    else
        ClosePanelAndDoNothing();
}

void MStarRatePanel::ClosePanelAndDoNothing() { CloseLater(false); }

// No store page is opened: four or five stars only mark the game rated.
void MStarRatePanel::ClosePanelAndOpenRateURL() { CloseLater(true); }

void MStarRatePanel::CloseLater(bool markRated) {
    // Comes first so that a second tap during the delay cannot start another closing.
    SetInteractable(false);
    store::PlaySound(store::CLICK_SOUND);
    std::weak_ptr<VLogic> weak = weak_from_this();
    engine::Tweens::DelayedCall(
        CLOSE_DELAY,
        [weak, markRated] {
            // The panel may be destroyed during the delay; then neither the mark nor the thanks
            // panel follows.
            auto self = LogicCast<MStarRatePanel>(weak.lock());
            auto ui = V::UIModule();
            if (!self || self->isDestroyed() || !ui) return;
            // Captures the flag by value and not the panel, because Closed destroys the panel. The
            // thanks panel follows for every star count; the flag decides only about the archive
            // mark.
            ui->ClosePanel<MStarRatePanel>(false, [markRated](const VPanelPtr&) {
                if (markRated)
                    if (auto archive = V::ArchiveModule<MArchiveModule>()) archive->IsRate(true);
                OpenThanks();
            });
        },
        true);
}

// Leaves without a choice: closes at once, with no mark and no thanks panel.
void MStarRatePanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MStarRatePanel>(false);
}

void MStarRatePanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

void MStarRatePanel::Closed() {
    // The star images are hidden before DoDestroy below, while the panel's objects still exist.
    // DoDestroy stays the last step, after the base class has finished its own closing.
    for (auto& star : stars)
        if (engine::Image* image = star.get()) image->gameObject()->SetActive(false);
    MPanel::Closed();
    // Shown once a run: its template goes with it.
    DoDestroy();
}

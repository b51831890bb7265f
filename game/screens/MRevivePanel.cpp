/*
 * Carries one revive offer from opening to exit. Open picks the button and shows the price and
 * coin balance, Opened starts the clock, and DoUpdate runs it down until the close button appears.
 * The video, coin and give-up handlers set the clock to -1 and ask the UI module to close the
 * panel, leaving the revive or the game over to the close callback. Handlers bound to buttons, the
 * coin event and the video reward hold the panel weakly, so a destroyed panel ignores them.
 */
#include "game/screens/MRevivePanel.h"

#include <cmath>

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GamingScene.h"
#include "game/screens/MScreenFlow.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MShopPanel.h"

using namespace framework;
using screens::SetActive;

UIReviveStrategy::UIReviveStrategy(engine::Button* videoBtn, engine::Button* coinBtn)
    : mVideoBtn(videoBtn), mCoinBtn(coinBtn) {}

// Either pointer may be null, since SetActive skips a missing widget. The shown button is also
// made interactable, so one disabled earlier can be pressed again.
void UIReviveStrategy::Show(engine::Button* shown, engine::Button* hidden) {
    SetActive(hidden, false);
    SetActive(shown, true);
    if (shown) shown->setInteractable(true);
}

// The value is the ReviveState given to Open: 1 offers the video, while 2 and above offer coins.
// So does 0, which Open passes when it has no arguments.
void FirstVideoReviveStrategy::AdaptBtnShowStyle(int reviveTime) {
    if (reviveTime == 1)
        Show(mVideoBtn.get(), mCoinBtn.get());
    else
        Show(mCoinBtn.get(), mVideoBtn.get());
}

void OnlyCoinReviveStrategy::AdaptBtnShowStyle(int) { Show(mCoinBtn.get(), mVideoBtn.get()); }

void OnlyVideoReviveStrategy::AdaptBtnShowStyle(int) { Show(mVideoBtn.get(), mCoinBtn.get()); }

// The view type is registered here, ahead of the GetView calls in DoStart and UpdateLanguage.
MRevivePanel::MRevivePanel() : MPanel("revive_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MRevivePanelView>("MRevivePanelView");
}

void MRevivePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MRevivePanelView>(GetView<MRevivePanelView>());
    if (!MV) return;
    // The strategy takes its buttons from the view, so it can be built only once the view is
    // found.
    _UIReviveStrategy = std::make_unique<FirstVideoReviveStrategy>(MV->video_button(), MV->currency_button());
    auto self = shared_from_this();
    screens::Bind(MV->video_button(), self, &MRevivePanel::OnWatchAD);
    screens::Bind(MV->currency_button(), self, &MRevivePanel::OnPayCoinReviveGame);
    screens::Bind(MV->close_button(), self, &MRevivePanel::OnOverGame);
    screens::Bind(MV->shop_button(), self, &MRevivePanel::OnClickOpenShop);
    // A handle of 0 means not yet subscribed, so a repeated DoStart adds no second listener to the
    // coin event.
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _coinHandle == 0) {
        std::weak_ptr<VLogic> weak = self;
        _coinHandle = archive->onUpdateCoinText.Add([weak](int coins) {
            if (auto p = LogicCast<MRevivePanel>(weak.lock()); p && !p->isDestroyed())
                p->OnUpdateCoins(coins);
        });
    }
}

void MRevivePanel::OnUpdateCoins(int coins) {
    if (MV && MV->diamond_text()) MV->diamond_text()->text = std::to_string(coins);
}

void MRevivePanel::UpdateLanguage() {
    // Fetches the view itself, in case the texts are set before DoStart has done so.
    if (!MV) MV = engine::Ref<MRevivePanelView>(GetView<MRevivePanelView>());
    if (!MV) return;
    if (engine::Text* t = MV->title_text()) t->text = VTools::GetLanguageText(TITLE_TEXT);
    if (engine::Text* t = MV->content_text()) t->text = VTools::GetLanguageText(CONTENT_TEXT);
    if (engine::Text* t = MV->currency_text()) t->text = VTools::GetLanguageText(BUTTON_TEXT);
    if (engine::Text* t = MV->video_text()) t->text = VTools::GetLanguageText(BUTTON_TEXT);
}

void MRevivePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // The type is tested first because any_cast throws on a mismatch. Without a ReviveArgs in
    // front, those of an earlier Open stay in force.
    if (!args.empty() && args.front().type() == typeid(ReviveArgs))
        _reviveArgs = std::any_cast<ReviveArgs>(args.front());
    if (!MV) return;
    if (!_UIReviveStrategy)
        _UIReviveStrategy =
            std::make_unique<FirstVideoReviveStrategy>(MV->video_button(), MV->currency_button());
    // State 1 shows the video button and a price text of 200; state 2 shows the coin button and
    // 300.
    const int state = _reviveArgs ? _reviveArgs->ReviveState : 0;
    _UIReviveStrategy->AdaptBtnShowStyle(state);
    reviveCallBack = _reviveArgs ? _reviveArgs->GetAction : nullptr;
    if (auto archive = V::ArchiveModule<MArchiveModule>()) OnUpdateCoins(archive->GameCoin());
    if (engine::Text* t = MV->cc_text()) t->text = std::to_string(RevivePrice(state));
    if (engine::Text* t = MV->num_text()) t->text = "3";
}

void MRevivePanel::Opened() {
    MPanel::Opened();
    // The clock is filled only when opening has finished, so time spent on the opening is not
    // taken from the player's three seconds.
    _timeClock = TIME;
    _isCounting = true;
}

void MRevivePanel::DoUpdate() {
    MPanel::DoUpdate();
    // Zero or less is the stopped state. It also keeps the switch to the close button below from
    // running again on later frames.
    if (!_isCounting || _timeClock <= 0) return;
    auto ui = V::UIModule();
    // The count holds while another panel, such as the shop, lies on top.
    if (!ui || !ui->IsPanelOnTop(std::static_pointer_cast<VPanel>(shared_from_this()), false, nullptr, false))
        return;
    // With _speed at 3, a frame of 0.1 s takes off 0.3: the clock goes from 3.0 to 2.7 and the
    // ring to 0.9, while the number still reads 3.
    _timeClock -= engine::Time::deltaTime() * _speed;
    if (!MV) return;
    if (engine::Image* ring = MV->progress_image()) ring->fillAmount = _timeClock / TIME;
    // Rounding up makes 2.1 read 3 and 0.5 read 1, so 0 appears only when the time is used up.
    if (engine::Text* num = MV->num_text())
        num->text = std::to_string(static_cast<int>(std::ceil(_timeClock)));
    if (_timeClock <= 0) {
        SetActive(MV->close_button(), true);
        SetActive(MV->bg_progress_image(), false);
    }
}

void MRevivePanel::ResetCountdownLook() {
    if (!MV) return;
    SetActive(MV->close_button(), false);
    SetActive(MV->bg_progress_image(), true);
}

// With no video ready the player gets a toast and the panel stays open. The reward arrives later
// through the callback, which is why WatchAdSuccessed checks the panel's state again.
void MRevivePanel::OnWatchAD() {
    SDKManager* sdk = SDKManager::Instance();
    if (sdk && sdk->HasIncentiveVideo(PAGE)) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        sdk->ShowRewardVideo(PAGE, this, [weak] {
            if (auto p = LogicCast<MRevivePanel>(weak.lock()); p && !p->isDestroyed()) p->WatchAdSuccessed();
        });
    } else if (sdk) {
        sdk->ShowAndroidToast(VTools::GetLanguageText(NO_VIDEO_TEXT));
    }
}

void MRevivePanel::WatchAdSuccessed() {
    if (!isOpened() && !isOpening()) {
        // The level has moved on without the revive: a reward for it now would pay for nothing.
        engine::Log::Warning("----->revive video reward with the revive panel closed, nothing granted");
        return;
    }
    _timeClock = -1;
    // Copied into the close callback, so the revive does not depend on the panel's own member by
    // the time it runs.
    std::function<void()> revive = reviveCallBack;
    if (auto ui = V::UIModule())
        ui->ClosePanel<MRevivePanel>(false, [revive](const VPanelPtr&) {
            if (revive) revive();
        });
    TolvicSDKUtil::TolvicOnEvent("revive_video");
    TolvicSDKUtil::TolvicUMUse("videorevive", 1, 0);
    ResetCountdownLook();
    AdjustRecord::Instance().FinishedVideoAd();
}

void MRevivePanel::OnPayCoinReviveGame() {
    const int state = _reviveArgs ? _reviveArgs->ReviveState : 0;
    const int cost = RevivePrice(state);
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto ui = V::UIModule();
    if (!archive || !ui) return;
    // Too few coins leads to the shop with nothing charged and this panel still open, so the
    // player can come back and pay.
    if (!archive->CheckCoins(cost)) {
        ui->OpenPanel<MShopPanel>(false);
        MFBEvent::SetLogPurchaseMSG("Revive", 2);
        return;
    }
    // Checked before the charge, so no coins are taken when there is no revive to run. It also
    // lets the close callback call its copy without a test.
    if (!reviveCallBack) return;
    // The coins go before the revive runs: a revive is never given for coins not taken.
    if (!archive->CostCoins(cost)) return;
    LogInfo("花钱复活");
    std::function<void()> revive = reviveCallBack;
    _timeClock = -1;
    ui->ClosePanel<MRevivePanel>(false, [revive](const VPanelPtr&) { revive(); });
    MGAEvent::DesignRevive(state >= 4 ? "up3" : "at" + std::to_string(state));
    ResetCountdownLook();
    TolvicSDKUtil::TolvicUMUse("revive", 1, cost);
}

void MRevivePanel::OnOverGame() {
    _timeClock = -1;
    if (auto ui = V::UIModule())
        ui->ClosePanel<MRevivePanel>(false, [](const VPanelPtr&) {
            // The scene is looked up when the close callback runs, not at the click, and the call
            // is skipped if a different kind of scene is current by then.
            if (auto scene = screens::CurrentGamingScene()) scene->Deal2OverGame();
        });
    ResetCountdownLook();
}

void MRevivePanel::OnClickOpenShop() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(false);
    MFBEvent::SetLogPurchaseMSG("Revive", 2);
}

// Holding speeds the countdown up threefold, so a full 3 s count passes in one second.
void MRevivePanel::OnTouchDown(engine::GameObject*) { _speed = 3; }

void MRevivePanel::OnTouchUp(engine::GameObject*) { _speed = 1; }

// Resets the clock, speed and ring whichever way the panel closes, so a touch still held at that
// moment does not speed up the next count.
void MRevivePanel::Close(bool direct) {
    _timeClock = -1;
    _speed = 1;
    if (MV && MV->progress_image()) MV->progress_image()->fillAmount = 1;
    MPanel::Close(direct);
}

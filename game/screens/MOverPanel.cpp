/*
 * Presents the result of a level and leads the player on from it. Open stores the arguments and
 * sets up texts and buttons; Opened then runs AfterOpened, which updates the daily counters or
 * opens the rating prompt, and Deal2ShowDiamondReward, which sets the reward amount and times the
 * stars. Zero stars offers a replay, one or more the next level. Listeners, timers and video
 * results hold weak references and check isDestroyed, so a late call on a gone panel does nothing.
 * Close and Closed undo what an opening set up, ready for the next one.
 */
#include "game/screens/MOverPanel.h"

#include <algorithm>

#include "bridges/MFBEvent.h"
#include "bridges/MItemIconComponent.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/SDKManager.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MGetServerTime.h"
#include "game/data/MM.h"
#include "game/data/MTimeModule.h"
#include "game/play/GamingScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MScreenFlow.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPayRequest.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MVipPanels.h"

using namespace framework;
using screens::Bind;
using screens::SetActive;

namespace {

const engine::Color kVideoOn = engine::Color::FromRgba8(252, 120, 56, 255);
const engine::Color kVideoOff = engine::Color::FromRgba8(115, 115, 115, 255);

}  // namespace

// The ad's share of the screen comes from a 720 by 1280 layout: 560 / 720 is about 0.78 of the
// width and 315 / 1280 about 0.25 of the height. The casts to float matter, as integer division
// would give 0 for both.
MOverPanel::MOverPanel()
    : MPanel("over_panel", MPanelType::Full),
      _nativeAd("end", float(BaseNWidth) / BaseScreenWidth, float(BaseNHeight) / BaseScreenHeight,
                "隐藏Over 原生广告") {
    VUIView::RegisterViewType<MOverPanelView>("MOverPanelView");
}

std::vector<std::string> MOverPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {screens::GAME_ATLAS}; }

// Does the setup that lasts for the panel's life. The ad position and adTimer are set before the
// view check, so they exist even when the view is missing and the function returns early.
void MOverPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MOverPanelView>(GetView<MOverPanelView>());
    _next = screens::GameSprite("icon_next");
    _replay = screens::GameSprite("icon_replay");
    _nativeAd.CheckAndSetNativePosition();
    adTimer = std::make_unique<VTimer>(1.f);
    if (!MV) return;
    auto self = shared_from_this();
    Bind(MV->back_button(), self, &MOverPanel::OnHomeAction);
    Bind(MV->shop_button(), self, &MOverPanel::OnOpenShop);
    Bind(MV->superaim_button(), self, &MOverPanel::OnBuySuperAim);
    MPayRequest::MarkBuyButton(MV->superaim_button());
    Bind(MV->removead_button(), self, &MOverPanel::OnRemoveClick);
    Bind(MV->share_button(), self, &MOverPanel::OnShareAction);
    Bind(MV->videoPrize_button(), self, &MOverPanel::OnWatchAds);
    _img_stars = {engine::Ref<engine::Image>(MV->star1_image()),
                  engine::Ref<engine::Image>(MV->star2_image()),
                  engine::Ref<engine::Image>(MV->star3_image())};
    SetActive(MV->videoPrize_a_text(), false);
    SetActive(MV->videoPrize_image(), false);
    SetActive(MV->videoPrize_b_text(), true);
    // Subscribes once: a non-zero _coinHandle means the listener is already in place. The weak
    // reference keeps the archive from holding the panel alive, and DoDestroy removes the
    // listener.
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _coinHandle == 0) {
        std::weak_ptr<VLogic> weak = self;
        _coinHandle = archive->onUpdateCoinText.Add([weak](int coins) {
            if (auto p = LogicCast<MOverPanel>(weak.lock()); p && !p->isDestroyed()) p->OnUpdateCoins(coins);
        });
    }
    if (engine::Text* t = MV->supermoney_text()) t->text = SUPER_MONEY;
}

void MOverPanel::OnUpdateCoins(int coins) {
    if (MV && MV->shop_text()) MV->shop_text()->text = std::to_string(coins);
}

// MPanel::Open calls this before the rest of this panel's Open runs, so the view is fetched here
// when MV is still empty.
void MOverPanel::UpdateLanguage() {
    if (!MV) MV = engine::Ref<MOverPanelView>(GetView<MOverPanelView>());
    if (!MV) return;
    if (engine::Text* t = MV->removead_text()) t->text = VTools::GetLanguageText(REMOVEAD_TEXT);
    if (engine::Text* t = MV->videoPrize_b_text()) t->text = VTools::GetLanguageText(VIDEO_B_TEXT);
    if (engine::Text* t = MV->videoPrize_a_text()) t->text = VTools::GetLanguageText(VIDEO_A_TEXT);
    if (engine::Text* t = MV->superaim_text()) t->text = VTools::GetLanguageText(SUPERAIM_TEXT);
    if (engine::Text* t = MV->share_text()) t->text = VTools::GetLanguageText(SHARE_TEXT);
}

void MOverPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // The callback is empty because nothing here waits for the answer.
    if (MGetServerTime* clock = MGetServerTime::Instance())
        clock->GetServerTime(MGetServerTime::TimeCallBack{});
    // Counts openings, won or failed, for ShowInterstitial, which lets an ad through on even
    // counts only.
    ++_count;
    // An opening without MOverPanelArgs leaves the previous arguments in place; _openArgs is empty
    // only until the first opening that brings some.
    if (!args.empty() && args.front().type() == typeid(MOverPanelArgs))
        _openArgs = std::any_cast<MOverPanelArgs>(args.front());
    // Close removes this listener and zeroes the handle, so the next opening subscribes again,
    // while a repeated Open without a close does not subscribe twice.
    if (auto ui = V::UIModule(); ui && _stateHandle == 0) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        _stateHandle = ui->onPanelStateChange.Add([weak](const VPanelPtr&, EPanelState) {
            if (auto p = LogicCast<MOverPanel>(weak.lock()); p && !p->isDestroyed()) p->OnPanelStateChange();
        });
    }
    _currentGamingScene = screens::CurrentGamingScene();
    if (!MV) return;
    SetActive(MV->nativead_image(), false);
    refreshVideoButton();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (archive) OnUpdateCoins(archive->GameCoin());
    if (engine::Text* t = MV->title_text())
        t->text = VTools::GetLanguageText(TITLE_TEXT) + std::to_string(_openArgs ? _openArgs->sortIndex : 0);
    UpdateUIButtonsByArgs();
    if (!archive) return;
    SetActive(MV->removead_button(), !archive->IsRemovedAd());
    SetActive(MV->share_button(), archive->DailyShareTrack() == 0);
    SDKManager* sdk = SDKManager::Instance();
    // Ownership decides between the two buttons, so at most one stays active: super aim is offered
    // until it is owned, and ad removal appears afterwards if ShowAdTip agrees.
    const bool owned = archive->IsSuperAimPlayer();
    SetActive(MV->removead_button(), owned && sdk && sdk->ShowAdTip());
    SetActive(MV->superaim_button(), !owned);
}

// Ties the button's visibility, input and color to one readiness check. Open runs it, so a button
// hidden by WatchAdSuccessed can come back at the next opening when a video is ready.
void MOverPanel::refreshVideoButton() {
    engine::Button* button = MV ? MV->videoPrize_button() : nullptr;
    if (!button) return;
    // The button plays the "gift" video, so that is the one that must be ready.
    SDKManager* sdk = SDKManager::Instance();
    const bool ready = sdk && sdk->HasIncentiveVideo(VIDEO_PAGE);
    SetActive(button, ready);
    button->setInteractable(ready);
    if (auto* img = button->gameObject()->GetComponent<engine::Image>())
        img->color = ready ? kVideoOn : kVideoOff;
}

void MOverPanel::UpdateUIButtonsByArgs() {
    engine::Button* right = MV ? MV->right_button() : nullptr;
    if (!right) return;
    // The button changes its role between openings. Without this, a failed level followed by a won
    // one would leave both OnReplayAction and OnNextAction attached, and one press would run both.
    right->onClick.RemoveAllListeners();
    // Missing arguments count as zero stars and so lead to Replay.
    const int stars = _openArgs ? _openArgs->stars : 0;
    auto self = shared_from_this();
    if (stars <= 0) {
        right->onClick.AddListener(screens::Guard(self, &MOverPanel::OnReplayAction));
        if (MV->right_image()) MV->right_image()->sprite = _replay;
        SetActive(MV->videoPrize_b_text(), true);
    } else {
        right->onClick.AddListener(screens::Guard(self, &MOverPanel::OnNextAction));
        if (MV->right_image()) MV->right_image()->sprite = _next;
        if (stars < 3) SetActive(MV->videoPrize_b_text(), true);
    }
    // Has to follow the sprite change, because the native size is taken from the current sprite.
    if (MV->right_image()) MV->right_image()->SetNativeSize();
}

void MOverPanel::Opened() {
    MPanel::Opened();
    // When AfterOpened returns false it has already called Deal2ShowDiamondReward itself, so
    // returning here keeps the stars and the interstitial from being started twice.
    if (!AfterOpened()) return;
    // The sale's badge, while it hangs, takes the place of the cross-promotion icon.
    if (!Try2ShowLimitPromotion())
        MItemIconComponent::ShowOnPanel(_itemIcon, *this, MV ? MV->icon_recttransform() : nullptr,
                                        MIconType::overIcon);
    Deal2ShowDiamondReward();
}

bool MOverPanel::AfterOpened() {
    ShowNativeAD();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive || !_openArgs) return true;
    const MOverPanelArgs& a = *_openArgs;
    const bool rateLevel =
        std::find(std::begin(RATE_LEVELS), std::end(RATE_LEVELS), a.sortIndex) != std::end(RATE_LEVELS);
    // Asks when the level just won is the newest one: with sortIndex 14 the unlocked count must be
    // exactly 15, so a replay after further levels were unlocked does not ask. This path returns
    // before the win counter, so such a win is not counted there.
    if (a.stars > 0 && archive->UnlockedStageCount() == a.sortIndex + 1 && rateLevel) {
        std::weak_ptr<MArchiveModule> weakArchive = archive;
        // The game counts as rated only once the player has acted on the prompt.
        MRatePanel::MRatePanelArgs rateArgs([weakArchive](int result) {
            if (auto ar = weakArchive.lock(); ar && result == 1) ar->IsRate(true);
        });
        if (auto ui = V::UIModule()) ui->OpenPanel<MRatePanel>(true, nullptr, {rateArgs});
        // ShowNativeAD ran at the top of this function, so the ad is taken down again now that the
        // prompt opens over the panel.
        if (SDKManager* sdk = SDKManager::Instance()) sdk->HideNative();
        archive->IsShowRateBoard(1);
        Deal2ShowDiamondReward();
        return false;
    }
    bool windowOpen = false;
    // Wins and failures are counted apart. The fifth win or the second failure asks
    // Try2ShowPromotionPanel and resets its counter, whatever the answer; a true answer skips
    // CheckAndShowAD for this opening. With 4 wins stored, for example, the next win makes 5, runs
    // the check and stores 0.
    if (a.stars > 0) {
        archive->MDailyWinTimes(counters::Add(archive->MDailyWinTimes(), 1));
        if (archive->MDailyWinTimes() >= 5) {
            windowOpen = Try2ShowPromotionPanel();
            archive->MDailyWinTimes(0);
        }
    } else {
        archive->MDailyFalidTimes(counters::Add(archive->MDailyFalidTimes(), 1));
        if (archive->MDailyFalidTimes() >= 2) {
            windowOpen = Try2ShowPromotionPanel();
            archive->MDailyFalidTimes(0);
        }
    }
    if (!windowOpen) MADGameOverModule::CheckAndShowAD();
    return true;
}

// Returns true whenever the sale conditions hold, and builds a badge only when no live one exists,
// so repeated openings share one. The stored first opening time needs at least 4 characters, which
// also rules out the "-1" that Try2ShowPromotionPanel tests for.
bool MOverPanel::Try2ShowLimitPromotion() {
    auto promotions = MM::MPromotionModule();
    if (!promotions || !promotions->isShowingLimit() || DataRecord::IsBuyValueGfit() != 0 ||
        DataRecord::FirstOpenTime().size() < 4)
        return false;
    if (!MPromotionBadge::Alive(_limitSaleComp) && rectTransform()) {
        // The place is given on the design-size content.
        const engine::RectTransform& content = MPromotionBadge::Content(*rectTransform());
        _limitSaleComp = MPromotionBadge::Make<MLimitSaleComp>(
            *this, MPromotionBadge::FromContent(*rectTransform(), content, {BADGE_X, BADGE_Y}),
            MPromotionBadge::ScaleOf(*rectTransform(), content));
    }
    return true;
}

// Opens nothing itself and just answers whether the window is running. The value "-1" is refused
// before GetEndTime would have to read it as a time, and an end time equal to the current time
// still counts as inside.
bool MOverPanel::Try2ShowPromotionPanel() {
    const std::string first = DataRecord::FirstOpenTime();
    if (first == "-1" || DataRecord::IsBuyValueGfit() != 0) return false;
    return !(DataRecord::GetEndTime(first) < engine::WallClock::Now());
}

// Displays the amount and adds nothing to the balance. The text stays untouched when paidCoins is
// 0, and Closed hides it again.
void MOverPanel::ShowPaid() {
    if (!MV || !_openArgs) return;
    if (engine::Text* t = MV->coin_text(); t && _openArgs->paidCoins > 0) {
        t->text = "+" + std::to_string(_openArgs->paidCoins);
        SetActive(t, true);
    }
    if (_openArgs && _openArgs->stars > 0) {
        SetActive(MV->videoPrize_a_text(), false);
        SetActive(MV->videoPrize_image(), false);
        SetActive(MV->videoPrize_b_text(), true);
    }
}

// The index must be 0 to 2, as it is not checked here. A missing image is skipped, yet the sound
// still plays.
void MOverPanel::ShowStar(int index) {
    if (engine::Image* star = _img_stars[index].get()) SetActive(star, true);
    screens::PlaySound(SOUND_STAR);
}

// The range check comes first because the star count later indexes kRewardLogs, which has four
// entries for 0 to 3. Three stars put 5 coins in _rewardCoins; the first star is lit at once, the
// second and third after delays of 0.4 and 0.8.
void MOverPanel::Deal2ShowDiamondReward() {
    if (!_openArgs || _openArgs->stars < 0 || _openArgs->stars > 3) return;
    const MOverPanelArgs a = *_openArgs;
    _rewardCoins = CoinsOfStars(a.stars);
    auto callbacks = V::CallBackModule();
    std::weak_ptr<VLogic> weak = weak_from_this();
    // Stores the callback's id in its slot so that CancelStarCallbacks can remove it if the panel
    // closes first. The function f is copied into the callback, which outlives this call; the
    // reference captures of the helper itself are used only while this method runs.
    auto later = [&](int slot, float time, std::function<void(MOverPanel&)> f) {
        if (!callbacks) return;
        _callback[slot] = callbacks->AddCallBack(time, [weak, f](const ObjectArray&) {
            if (auto p = LogicCast<MOverPanel>(weak.lock()); p && !p->isDestroyed()) f(*p);
        });
    };
    static const char* const kRewardLogs[] = {"失败但是有鼓励奖", "一星获胜并且有奖励", "二星获胜并且有奖励",
                                              "三星获胜并且有奖励"};
    if (a.stars == 3) engine::Log::Error("三星获胜");
    if (a.isReward) {
        engine::Log::Error(kRewardLogs[a.stars]);
        ShowPaid();
    }
    // A failure stops here: no star is lit, and the interstitial is requested under "failed"
    // without the count and timer limits of ShowInterstitial. _rewardCoins is already 2, so the
    // video can still pay 8.
    if (a.stars == 0) {
        SDKManager* sdk = SDKManager::Instance();
        if (sdk && screens::PlayerSeesAds()) sdk->ShowInterstitial("failed");
        return;
    }
    if (a.stars == 3) screens::PlaySound(SOUND_THREE_STARS);
    ShowStar(0);
    if (a.stars >= 2) later(0, 0.4f, [](MOverPanel& p) { p.ShowStar(1); });
    if (a.stars == 3) {
        later(1, 0.8f, [](MOverPanel& p) { p.ShowStar(2); });
        if (a.isReward)
            later(2, 1.2f, [](MOverPanel&) {
                engine::Log::Error("三星获胜 获取奖励");
                screens::PlaySound(SOUND_THREE_STARS_REWARD);
            });
    }
    ShowInterstitial();
}

// Two limits apply to wins: the opening count must be even and adTimer must have expired. The very
// first opening shows nothing, as _count is then 1. The timer is set to 60 before the player
// check, so it restarts for players who see no ads too.
void MOverPanel::ShowInterstitial() {
    if (_count % 2 == 1 || !adTimer || !adTimer->IsExpired(false)) return;
    adTimer->SetTimer(60.f);
    SDKManager* sdk = SDKManager::Instance();
    if (sdk && screens::PlayerSeesAds()) sdk->ShowInterstitial("success");
}

void MOverPanel::OnWatchAds() {
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return;
    // Checked again at the press, since a video that was ready in Open may be gone by now; the
    // player then gets a toast instead.
    if (!sdk->HasIncentiveVideo(VIDEO_PAGE)) {
        sdk->ShowAndroidToast(VTools::GetLanguageText(NO_VIDEO_TEXT));
        return;
    }
    std::weak_ptr<VLogic> weak = weak_from_this();
    // Registered before the video is requested, so the failure action is in place even if the
    // video fails at once.
    sdk->AddAction("failed", [weak] {
        if (auto p = LogicCast<MOverPanel>(weak.lock()); p && !p->isDestroyed()) p->WatchAdFailed();
    });
    // Passing this marks the panel as the one that asked; MPanel::Close hands the same pointer to
    // DropVideoReward to give the reward up.
    sdk->ShowRewardVideo(VIDEO_PAGE, this, [weak] {
        if (auto p = LogicCast<MOverPanel>(weak.lock()); p && !p->isDestroyed()) p->WatchAdSuccessed();
    });
}

// Pays _rewardCoins times VIDEO_TIMES, for example 4 * 4 = 16 after a two-star win. The tips panel
// shows what CreditCoins returned, not the amount requested, and 0 when there is no archive.
// Hiding the button then keeps the player from asking for a second payout in the same opening.
void MOverPanel::WatchAdSuccessed() {
    const int coins = _rewardCoins * VIDEO_TIMES;
    int added = 0;
    if (auto archive = V::ArchiveModule<MArchiveModule>()) added = archive->CreditCoins(coins);
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(
            true, nullptr,
            {GiftTipsArgs{EGiftType::Coin, added, VTools::GetLanguageText(GIFT_TITLE_TEXT),
                          VTools::GetLanguageText(GIFT_CONTENT_TEXT)}});
    if (engine::Button* b = MV ? MV->videoPrize_button() : nullptr) {
        SetActive(b, false);
        b->setInteractable(false);
    }
}

// Puts the button back so the player can try again; no coins are credited.
void MOverPanel::WatchAdFailed() {
    if (engine::Button* b = MV ? MV->videoPrize_button() : nullptr) {
        SetActive(b, true);
        b->setInteractable(true);
    }
}

void MOverPanel::ShowNativeAD() {
    if (!MV) return;
    // Copied to locals, so the lambda needs no access to the panel. Half the width is taken off to
    // centre the ad on the anchor: with NWidth 560, an anchor at 400 gives x = 120.
    const int width = _nativeAd.NWidth, yPos = _nativeAd.NYpos;
    _nativeAd.Show(MV->logo_layout_image(), MV->nativead_image(), *this,
                   [width, yPos](int sx, int sy, int& x, int& y) {
                       x = sx - width / 2;
                       y = sy - yPos / 2 - 55;
                   });
}

void MOverPanel::HideNativeAD() { _nativeAd.Hide(MV ? MV->logo_layout_image() : nullptr); }

// Runs on the state changes of other panels too: one opened on top hides the ad, and the ad comes
// back once this panel is topmost again.
void MOverPanel::OnPanelStateChange() {
    auto ui = V::UIModule();
    if (!ui) return;
    if (ui->IsPanelOnTop(std::static_pointer_cast<VPanel>(shared_from_this()), false, nullptr, false)) {
        LogInfo("----->MOverPanel::OnPanelStateChange() ---- true");
        ShowNativeAD();
    } else {
        LogInfo("----->MOverPanel::OnPanelStateChange() ---- false");
        HideNativeAD();
    }
}

void MOverPanel::OnNextAction() {
    MADGameOverNextModule::CheckAndShowAD();
    // Read before the close so that the callback needs nothing from the panel. Levels count from 1
    // and the list from 0, so sortIndex is already the index of the next level: after level 5 the
    // callback starts entry 5, the sixth. After the last level sortIndex equals rows, and the
    // player goes home.
    const int sortIndex = _openArgs ? _openArgs->sortIndex : 0;
    auto ui = V::UIModule();
    if (!ui) return;
    ui->ClosePanel<MOverPanel>(false, [sortIndex](const VPanelPtr&) {
        auto ui = V::UIModule();
        auto data = MM::MDataAssetModule();
        const int rows = data ? static_cast<int>(data->levelInfoDataList().size()) : 0;
        auto scene = screens::CurrentGamingScene();
        // A next level that cannot start sends the player home, with its tip.
        if (sortIndex > 0 && sortIndex < rows && scene &&
            scene->StartGame(BlockMgrType::stageBlockMgr, data->levelInfoDataList()[sortIndex]->key)) {
            if (ui) ui->OpenPanel<MGamePanel>(false);
        } else {
            DataRecord::IsFirstOpenHome = counters::Add(DataRecord::IsFirstOpenHome, 1);
            if (ui) ui->OpenPanel<MHomePanel>(true);
        }
    });
}

void MOverPanel::OnReplayAction() {
    MADGameOverNextModule::CheckAndShowAD();
    auto ui = V::UIModule();
    if (!ui) return;
    // The restart waits inside two callbacks: this panel closes, the game panel opens, and then
    // the level restarts, so RestartGame runs with the game panel already open.
    ui->ClosePanel<MOverPanel>(false, [](const VPanelPtr&) {
        if (auto ui = V::UIModule())
            ui->OpenPanel<MGamePanel>(false, [](const VPanelPtr&) {
                if (auto scene = screens::CurrentGamingScene()) scene->RestartGame();
            });
    });
}

void MOverPanel::OnHomeAction() {
    screens::PlayClick();
    CloseSelfPanel(true);
    if (auto scene = screens::CurrentGamingScene()) scene->CloseGameAndToHomePanel(false);
    DataRecord::IsFirstOpenHome = counters::Add(DataRecord::IsFirstOpenHome, 1);
    // The nested callbacks keep the order: the game panel closes before the home panel opens, and
    // the VIP pop-up is considered once the home panel is up. Each one looks the UI module up
    // afresh instead of capturing it.
    if (auto ui = V::UIModule())
        ui->ClosePanel<MGamePanel>(false, [](const VPanelPtr&) {
            auto ui = V::UIModule();
            if (!ui) return;
            ui->OpenPanel<MHomePanel>(true, [](const VPanelPtr&) {
                auto time = MM::MTimeModule();
                auto ui = V::UIModule();
                if (time && ui && time->Try2ShowVipPop("GameResult"))
                    ui->OpenPanel<MVipPopPanel>(false, nullptr, {MVipPopPanel::MPopOpenArgs("GameResult")});
            });
        });
    MADInGameLeaveModule::CheckAndShowAD();
}

void MOverPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnHomeAction();
}

void MOverPanel::OnOpenShop() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true);
    MFBEvent::SetLogPurchaseMSG("GameResult", 0);
}

void MOverPanel::OnRemoveClick() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true);
}

// No completion callback is passed, so the button is not updated here; the next Open reads the
// ownership again.
void MOverPanel::OnBuySuperAim() { MPayRequest::Pay(SUPER_AIM_PRODUCT, nullptr); }

void MOverPanel::OnShareAction() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MDailySharePanel>(true);
}

// An id of 0 means an empty slot. The slots are zeroed even when the callback module is gone, so a
// second call, from DoDestroy after Closed, finds nothing to remove.
void MOverPanel::CancelStarCallbacks() {
    auto callbacks = V::CallBackModule();
    for (uint32_t& id : _callback) {
        if (id != 0 && callbacks) callbacks->RemoveCallBack(id);
        id = 0;
    }
}

// The listener goes before MPanel::Close so that state changes during the close cannot bring back
// the ad that was just hidden.
void MOverPanel::Close(bool direct) {
    HideNativeAD();
    if (auto ui = V::UIModule(); ui && _stateHandle != 0) ui->onPanelStateChange.Remove(_stateHandle);
    _stateHandle = 0;
    MPanel::Close(direct);
}

// Resets the panel for its next opening: the stars go dark and pending star callbacks are dropped.
// Otherwise a panel closed before the 0.8 delay ran out could light a star in the next result.
void MOverPanel::Closed() {
    for (auto& star : _img_stars) SetActive(star.get(), false);
    CancelStarCallbacks();
    if (MV) SetActive(MV->coin_text(), false);
    HideNativeAD();
    // The next level end counts and shows it again only when the settings still allow it.
    if (_itemIcon && !_itemIcon->isDestroyed()) _itemIcon->HideIcon();
    MPanel::Closed();
}

// The coin listener lasts across openings, so it ends here and not in Close. The state listener is
// removed as well, for a panel destroyed without a Close.
void MOverPanel::DoDestroy() {
    CancelStarCallbacks();
    MPromotionBadge::Drop(_limitSaleComp);
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _coinHandle != 0)
        archive->onUpdateCoinText.Remove(_coinHandle);
    _coinHandle = 0;
    if (auto ui = V::UIModule(); ui && _stateHandle != 0) ui->onPanelStateChange.Remove(_stateHandle);
    _stateHandle = 0;
    MPanel::DoDestroy();
}

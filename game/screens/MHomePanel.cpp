/*
 * Runs the home screen: each Open works out what Play will do, refreshes the red dots and may put
 * the subscription offer on top. Handlers for the fixed buttons are bound once in DoStart, while
 * Play's handler is chosen anew in CheckAndUpdateHasSaveMSG and dropped in Close. Opened then adds
 * the icon, the sale and gift badges and the free-reward button, and asks the SDK for the standard
 * time, whose answer settles the gift badge. Handlers fetch modules when they run and check them
 * for null. Callbacks given to longer-lived objects hold the panel weakly, so a late call on a
 * destroyed panel does nothing.
 */
#include "game/screens/MHomePanel.h"

#include "bridges/MFBEvent.h"
#include "bridges/MItemIconComponent.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/MPandrelModule.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MGetServerTime.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/play/GameScene.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MScreenFlow.h"
#include "game/screens/MTaskPanel.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MSettingPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MStoreTools.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVipPanels.h"

using namespace framework;
using screens::Bind;
using screens::SetActive;

void MHomePanelView::RegisterComponent() { RegisterViewType<MHomePanelView>("MHomePanelView"); }

MHomePanel::MHomePanel() : MPanel("home_panel", MPanelType::Full) {
    MHomePanelView::RegisterComponent();
    // Open passes this list to ClosePanel, so these panel types survive the sweep; without its own
    // type here, the home panel would be among those it closes.
    ignoreTypes = {MHomePanel::StaticType(), MOldToNewPanel::StaticType(), MDataErrorPanel::StaticType()};
}

std::vector<std::string> MHomePanel::PreLoadUGUIAtlas(const ObjectArray&) { return {screens::GAME_ATLAS}; }

// Adds the sale badge's prefab to whatever the base class preloads, so it is loaded along with the
// panel that later builds the badge.
std::vector<std::string> MHomePanel::PreLoadComponents(const ObjectArray& args) {
    std::vector<std::string> paths = MPanel::PreLoadComponents(args);
    paths.push_back(VUIModule::UIAssetShortPath(MLimitSaleComp::PREFAB_NAME, EUIAsset::Component));
    return paths;
}

void MHomePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MHomePanelView>(GetView<MHomePanelView>());
    _sound_on = screens::GameSprite("btn_sound_on");
    _sound_off = screens::GameSprite("btn_sound_off");
    _music_on = screens::GameSprite("btn_music_on");
    _music_off = screens::GameSprite("btn_music_off");
    _loginedSp = screens::GameSprite("btn_id_a");
    _loginOutSp = screens::GameSprite("btn_id_b");
    // Everything below needs the view, so without one the sprites are loaded but no button gets a
    // handler.
    if (!MV) return;
    // Tolerates a missing button and then yields an empty Ref, which is why Closed tests
    // _img_setting before using it.
    auto image = [](engine::Button* b) {
        return engine::Ref<engine::Image>(b ? b->gameObject()->GetComponent<engine::Image>() : nullptr);
    };
    _img_setting = image(MV->setting_button());
    _img_player = image(MV->player_button());
    auto self = shared_from_this();
    // These bindings are made once per panel and are not removed in Close. play_button is left out
    // on purpose of this list, because its handler depends on the saved level and is set on each
    // Open.
    Bind(MV->stage_button(), self, &MHomePanel::OnOpenChallengePanel);
    Bind(MV->shop_button(), self, &MHomePanel::OnShop);
    Bind(MV->fb_button(), self, &MHomePanel::OnShareFacebook);
    Bind(MV->setting_button(), self, &MHomePanel::OnShowSetting);
    Bind(MV->player_button(), self, &MHomePanel::OnOpenPlayer);
    Bind(MV->task_button(), self, &MHomePanel::OnOpenTask);
    Bind(MV->vip_button(), self, &MHomePanel::OnOpenVipFullPanel);
    Bind(MV->daily_button(), self, &MHomePanel::OnOpenDailyPanel);
    Bind(MV->qxtask_button(), self, &MHomePanel::OnShowTaskList);
    Bind(MV->free_button(), self, &MHomePanel::OnShowVideoPanel);
    Bind(MV->rate_button(), self, &MHomePanel::OnRateBtnClick);
}

void MHomePanel::UpdateLanguage() {
    // Fetches the view itself, so the texts can be set even if this runs before DoStart has filled
    // MV.
    if (!MV) MV = engine::Ref<MHomePanelView>(GetView<MHomePanelView>());
    if (!MV) return;
    // This is the default caption; CheckAndUpdateHasSaveMSG replaces it with the continue text
    // when the saved level can be resumed.
    if (engine::Text* t = MV->continue_text()) t->text = VTools::GetLanguageText(PLAY_TEXT);
    if (engine::Text* t = MV->stage_text()) t->text = VTools::GetLanguageText(STAGE_TEXT);
    if (engine::Text* t = MV->task_text()) t->text = VTools::GetLanguageText(TASK_TEXT);
    if (engine::Text* t = MV->title_text()) t->text = VTools::GetLanguageText(TITLE_TEXT);
}

// The order matters: other panels are closed first, then the close listener is attached, and the
// subscription offer is opened last. Opened any earlier, the offer would be swept away by
// ClosePanel, whose ignore list does not hold it.
void MHomePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    LogInfo(std::string("----->MHomePanel,isFirstOpen : ") + (isFirstOpen ? "True" : "False"));
    SDKManager* sdk = SDKManager::Instance();
    // The flag lives as long as this panel object, so CheckPay runs on its first opening and is
    // not repeated when the same object is opened again.
    if (isFirstOpen) {
        if (sdk) sdk->CheckPay();
        isFirstOpen = false;
    }
    ++_openTimes;
    // The time is requested with an empty callback, since nothing in this method waits for the
    // answer.
    if (MGetServerTime* clock = MGetServerTime::Instance())
        clock->GetServerTime(MGetServerTime::TimeCallBack{});
    if (MV) SetActive(MV->fbp_recttransform(), false);
    CheckAndUpdateHasSaveMSG();
    if (MV) SetActive(MV->qxtask_button(), false);
    auto ui = V::UIModule();
    if (ui) ui->ClosePanel(ignoreTypes, true);
    if (engine::GameObject* mark = engine::World::Find(SCENE_MARK)) mark->SetActive(true);
    RefreshTaskRedDot();
    // A handle of 0 means not subscribed. The test keeps a second Open without a Close in between
    // from adding a second listener, whose handle would overwrite the first and leave that one
    // impossible to remove.
    if (ui && _panelStateHandle == 0) {
        // The UI module outlives the panel's use of it, so the listener holds a weak pointer; a
        // shared one would keep the panel alive through its own subscription.
        std::weak_ptr<VLogic> weak = weak_from_this();
        _panelStateHandle = ui->onPanelStateChange.Add([weak](const VPanelPtr& panel, EPanelState state) {
            auto self = LogicCast<MHomePanel>(weak.lock());
            // The panel's own closing is skipped, as its red dot no longer matters then; another
            // panel's closing may follow a claimed task and so triggers a recount.
            if (self && !self->isDestroyed() && state == EPanelState::Closed && panel != self)
                self->RefreshTaskRedDot();
        });
    }
    auto archive = V::ArchiveModule<MArchiveModule>();
    // Players without a subscription see the offer on even openings, so on the 2nd, 4th and 6th,
    // and also on odd ones while IsFirstOpenHome is 0 or 1. _openTimes was raised above, so the
    // first opening counts as 1.
    if (ui && archive && !archive->IsInSubscriptionState() &&
        (_openTimes % 2 == 0 || DataRecord::IsFirstOpenHome <= 1))
        ui->OpenPanel<MVipFullPanel>(true);
}

// Decides between resuming and starting afresh, and sets Play's handler, its caption, the level
// label and _playRestores to match. If the view or a module is missing it returns before touching
// any of them.
void MHomePanel::CheckAndUpdateHasSaveMSG() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto data = MM::MDataAssetModule();
    if (!MV || !archive || !data) return;
    const auto& levels = data->levelInfoDataList();
    const int count = static_cast<int>(levels.size());
    // The start-up rule: a level within the unlocked count and the list, the last one included.
    int sortIndex = 0, key = 0;
    if (auto record = archive->GetRestorableStageMessage(count)) {
        sortIndex = record->_sortIndex;
        key = record->_key;
    }
    engine::Button* play = MV->play_button();
    // The panel can be opened many times; without this, handlers from earlier openings would pile
    // up and one tap could both restore and start a level.
    if (play) play->onClick.RemoveAllListeners();
    auto self = shared_from_this();
    _playRestores = false;
    // sortIndex counts from 1. With no restorable record it stays 0, fails this test and falls
    // through to the highest unlocked level.
    if (sortIndex > 0 && sortIndex <= count) {
        if (engine::Text* t = MV->level_text())
            t->text = VTools::GetLanguageText(LEVEL_TEXT) + std::to_string(sortIndex);
        // The position alone is not enough, as the level list may have been reordered since the
        // save. A record with sortIndex 7 must carry the key of levels[6]; if it differs, the
        // label still shows 7 but Play starts through OnPlayClassic.
        if (levels[sortIndex - 1]->key == key) {
            _playRestores = true;
            if (play) play->onClick.AddListener(screens::Guard(self, &MHomePanel::OnPlayRestoreGame));
            if (engine::Text* t = MV->continue_text()) t->text = VTools::GetLanguageText(CONTINUE_TEXT);
            LogInfo("存档信息顺序与key值正确，从存档打开，打开游戏界面。");
        } else {
            if (play) play->onClick.AddListener(screens::Guard(self, &MHomePanel::OnPlayClassic));
            if (engine::Text* t = MV->continue_text()) t->text = VTools::GetLanguageText(PLAY_TEXT);
            LogInfo("存档信息顺序与key值错乱，重新打开关卡，清楚存档，打开游戏界面。");
        }
        return;
    }
    if (engine::Text* t = MV->continue_text()) t->text = VTools::GetLanguageText(PLAY_TEXT);
    if (engine::Text* t = MV->level_text())
        t->text = VTools::GetLanguageText(LEVEL_TEXT) + std::to_string(archive->UnlockedStageCount());
    if (play) play->onClick.AddListener(screens::Guard(self, &MHomePanel::OnPlayClassic));
}

// Starts the highest unlocked level afresh, without looking at the saved record. CheckAndShowAD
// runs at the end whether or not a level started, but not when a module is missing.
void MHomePanel::OnPlayClassic() {
    screens::PlayClick();
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto data = MM::MDataAssetModule();
    if (!archive || !data) return;
    int u = archive->UnlockedStageCount();
    // Guards against a count of 0 or less, so that the first level is still reachable.
    if (u < 1) u = 1;
    const auto& levels = data->levelInfoDataList();
    // With every level unlocked the count runs past the list: the last level is the highest.
    const int index = std::min<int>(u, static_cast<int>(levels.size())) - 1;
    // With 120 unlocked and 100 levels the index is 99; with 5 unlocked it is 4. An empty list
    // gives -1 and nothing starts. The sortIndex test also refuses an entry whose own number lies
    // beyond the unlocked count.
    if (index >= 0 && levels[index]->sortIndex <= u) {
        // A level that cannot start leaves the player here, with its tip.
        auto scene = screens::CurrentGamingScene();
        // Without a scene the game panel is opened anyway; with one, StartGame has to succeed
        // first.
        if (!scene || scene->StartGame(BlockMgrType::stageBlockMgr, levels[index]->key))
            if (auto ui = V::UIModule()) ui->OpenPanel<MGamePanel>(false);
    }
    MADStartLevelModule::CheckAndShowAD();
}

// Reads the record again at the tap instead of keeping the one seen in Open. If it cannot be read
// the key stays 0, and RestoreGame decides whether the game panel opens.
void MHomePanel::OnPlayRestoreGame() {
    screens::PlayClick();
    int key = 0;
    if (auto archive = V::ArchiveModule<MArchiveModule>())
        if (auto record = archive->GetStageMessageFromJsonUtility()) key = record->_key;
    auto scene = screens::CurrentGamingScene();
    if (!scene || scene->RestoreGame(BlockMgrType::stageBlockMgr, key))
        if (auto ui = V::UIModule()) ui->OpenPanel<MGamePanel>(false);
}

// Runs the steps that need the panel on screen. The gift step comes last because it sends the time
// request, and the answer in OnGetStandardTimeBack sets the free button again.
void MHomePanel::Opened() {
    MPanel::Opened();
    MItemIconComponent::ShowOnPanel(_itemIcon, *this, MV ? MV->icon_recttransform() : nullptr,
                                    MIconType::homeIcon);
    Try2ShowLimitPromotion();
    UpdateVideoBtnState();
    Try2ShowNewPlayerGift();
    TolvicSDKUtil::TolvicHideNative();
}

// Shows the free-reward button when all conditions hold at once: videos left, no limited sale
// showing, the value gift flag equal to 1 and a video ready for this page. The limit is inclusive,
// so a count of 14 still shows the button and 15 hides it.
void MHomePanel::UpdateVideoBtnState() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    SDKManager* sdk = SDKManager::Instance();
    if (!MV || !archive) return;
    auto promotions = MM::MPromotionModule();
    const bool show = archive->MADVideoCount() <= MAX_FREE_VIDEOS &&
                      !(promotions && promotions->isShowingLimit()) && DataRecord::IsBuyValueGfit() == 1 &&
                      sdk && sdk->HasIncentiveVideo(FREE_PAGE);
    SetActive(MV->free_button(), show);
}

// Gives the anchor from which both badges take their place and scale. It is null without a view or
// button, so callers test it before dereferencing.
engine::RectTransform* MHomePanel::FreeRect() const {
    engine::Button* free = MV ? MV->free_button() : nullptr;
    return free ? free->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

// The sale's badge takes the free-reward button's place; the gift's hangs on the other side.
void MHomePanel::Try2ShowLimitPromotion() {
    // A live badge ends the call early, so reopening the panel does not stack a second one on top.
    if (!MV || !FreeRect() || !MPromotionBadge::InValueGiftWindow() || MPromotionBadge::Alive(_limitSaleComp))
        return;
    LogInfo("----->MHomePanel show LimitPromotion");
    // The last argument picks the side: false puts the badge at the button's place, true on the
    // opposite side. The drop is multiplied by the scale so the gap shrinks with the badge; at
    // scale 0.5 the sale hangs 6.5 lower instead of 13.
    const engine::Vec2 at = MPromotionBadge::PositionOf(*rectTransform(), *FreeRect(), false);
    const float scale = MPromotionBadge::ScaleOf(*rectTransform(), *FreeRect());
    _limitSaleComp =
        MPromotionBadge::Make<MLimitSaleComp>(*this, {at.x, at.y - SALE_BADGE_DROP * scale}, scale);
    SetActive(MV->free_button(), false);
}

// Called both on opening and when the time arrives, so it must be harmless to repeat; the Alive
// test makes the second call return without building another badge.
void MHomePanel::ShowNewPlayerGiftComp() {
    auto promotions = MM::MPromotionModule();
    if (!MV || !FreeRect() || !promotions || !promotions->isShowingNewPlayerGift() ||
        MPromotionBadge::Alive(_NewPlayerGifteComp))
        return;
    const engine::Vec2 at = MPromotionBadge::PositionOf(*rectTransform(), *FreeRect(), true);
    const float scale = MPromotionBadge::ScaleOf(*rectTransform(), *FreeRect());
    _NewPlayerGifteComp =
        MPromotionBadge::Make<MNewPlayerGiftComp>(*this, {at.x, at.y - GIFT_BADGE_DROP * scale}, scale);
}

void MHomePanel::Try2ShowNewPlayerGift() {
    ShowNewPlayerGiftComp();
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return;
    std::weak_ptr<VLogic> weak = weak_from_this();
    // The action is registered before the request below, so an answer that comes back at once
    // already finds its handler. Closed removes it under the same name.
    sdk->AddAction("standardTime", [weak] {
        if (auto p = LogicCast<MHomePanel>(weak.lock()); p && !p->isDestroyed()) p->OnGetStandardTimeBack();
    });
    sdk->GetStandardTime();
}

void MHomePanel::OnGetStandardTimeBack() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!MV || !archive) return;
    // The end time is passed on before the badge is judged, because ShowNewPlayerGiftComp below
    // asks the same module whether the gift is still showing.
    if (auto promotions = MM::MPromotionModule())
        promotions->SetNewPlayerEndTime(archive->preNewPlayerGiftTime());
    // Once the gift is collected and this is no longer the first open, the badge goes and the free
    // button returns. In the other cases the badge is offered and the button hidden. Both branches
    // set the button directly, replacing what UpdateVideoBtnState chose.
    if (!archive->IsFirstOpen() && archive->IsColloctNewPlayerGift()) {
        MPromotionBadge::Drop(_NewPlayerGifteComp);
        SetActive(MV->free_button(), true);
    } else {
        ShowNewPlayerGiftComp();
        SetActive(MV->free_button(), false);
    }
}

void MHomePanel::OnPressBack() {
    MPanel::OnPressBack();
    TolvicSDKUtil::TolvicShowExit();
    if (SDKManager* sdk = SDKManager::Instance()) sdk->ShowExit();
}

void MHomePanel::OnOpenChallengePanel() {
    screens::PlayClick();
    UpdateVideoBtnState();
    auto ui = V::UIModule();
    if (!ui) return;
    // The level list opens from the close callback, so it appears after the home panel has gone.
    // The callback captures nothing and fetches the UI module again, so it does not depend on this
    // panel still existing.
    ui->ClosePanel<MHomePanel>(true, [](const VPanelPtr&) {
        if (auto ui = V::UIModule()) ui->OpenPanel<MChallengePanel>(true);
    });
}

void MHomePanel::OnShop() {
    screens::PlayClick();
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(false);
    if (MV) SetActive(MV->shopredpoint_recttransform(), false);
}

void MHomePanel::OnShowSetting() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MNewSettingpanel>(true);
}

void MHomePanel::OnOpenPlayer() {
    screens::PlayClick();
    if (auto ui = V::UIModule()) ui->OpenPanel<MPlayerPanel>(false);
}

void MHomePanel::OnOpenTask() {
    screens::PlayClick();
    if (auto ui = V::UIModule()) ui->OpenPanel<MTaskPanel>(false);
    // Clears the dot at the tap; when the task panel closes, the listener set in Open recounts and
    // brings it back if steps remain.
    if (MV) SetActive(MV->taskredpoint_recttransform(), false);
}

void MHomePanel::OnOpenDailyPanel() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MDailyGiftPanel>(false);
    if (MV) SetActive(MV->dailyredpoint_recttransform(), false);
}

// Subscribers get the tip panel and everyone else the full offer, the same one Open may show
// unasked.
void MHomePanel::OnOpenVipFullPanel() {
    auto ui = V::UIModule();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!ui || !archive) return;
    if (archive->IsInSubscriptionState())
        ui->OpenPanel<MVipTipPanel>(true);
    else
        ui->OpenPanel<MVipFullPanel>(true);
}

void MHomePanel::OnShowVideoPanel() {
    screens::PlayClick();
    if (auto ui = V::UIModule()) ui->OpenPanel<MFreegemPanel>(false);
    MFBEvent::LogVideoHome();
}

void MHomePanel::OnRateBtnClick() {
    screens::PlayClick();
    if (auto ui = V::UIModule())
        ui->OpenPanel<MRatePanel>(true, nullptr, {MRatePanel::MRatePanelArgs([](int result) {
                                      // Result 1 hides the scene mark; other results leave it
                                      // showing. The next Open switches it on again if World::Find
                                      // returns it.
                                      if (result != 1) return;
                                      if (engine::GameObject* mark = engine::World::Find(SCENE_MARK))
                                          mark->SetActive(false);
                                  })});
}

void MHomePanel::OnShowTaskList() {
    // Availability is checked at the tap, as the offer may have gone since the button was shown;
    // in that case the button hides itself.
    if (TolvicSDKUtil::HasTaskOffer())
        TolvicSDKUtil::ShowTaskOffer("gamestart");
    else if (MV)
        SetActive(MV->qxtask_button(), false);
    LogInfo("首页调用ShowTaskOffer");
}

// The first time, a reward offer is shown and the page opens once the player accepts it. After the
// reward is marked as taken, the tap goes straight to the page.
void MHomePanel::OnShareFacebook() {
    screens::PlayClick();
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto data = MM::MDataAssetModule();
    if (!archive || !data) return;
    if (archive->IsClickFacebook()) {
        OpenFacebookEvent();
        return;
    }
    int amount = 0;
    EGiftType type = EGiftType::Ball;
    data->Easy2VerifyReward(FB_REWARD_BALL, amount, type);
    std::weak_ptr<VLogic> weak = weak_from_this();
    RewardPanelArgs args(
        type, amount, VTools::GetLanguageText(FB_TITLE_TEXT), VTools::GetLanguageText(FB_CONTENT_TEXT),
        ButtonStyle(FB_BUTTON_COLOR, screens::GameSprite("icon_f"), VTools::GetLanguageText(FB_BUTTON_TEXT)),
        [weak, type, amount] {
            // The offer panel may outlive this one, so the reward is granted through the weak
            // pointer and is skipped if the home panel was destroyed.
            if (auto p = LogicCast<MHomePanel>(weak.lock()); p && !p->isDestroyed())
                p->OnFacebookShared(type, amount);
        });
    if (auto ui = V::UIModule()) ui->OpenPanel<MGotFBRewardPanel>(false, nullptr, {args});
}

void MHomePanel::OnFacebookShared(EGiftType type, int amount) {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive) return;
    // Marked before the grant, so later taps on the button take the short path in OnShareFacebook
    // and do not offer the reward again.
    archive->IsClickFacebook(true);
    // The pop-up shows the coins actually added.
    if (type == EGiftType::Coin)
        amount = archive->CreditCoins(amount);
    else if (type == EGiftType::Ball)
        archive->Try2UnlockBall(amount);
    // For a ball, amount is the ball's id and not a quantity, so it is passed on unchanged.
    store::OpenGiftTips(static_cast<int>(type), amount);
    OpenFacebookEvent();
    if (MV) SetActive(MV->fbp_recttransform(), false);
}

void MHomePanel::OpenFacebookEvent() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto pandrel = MM::MPandrelModule();
    const std::string url = pandrel ? pandrel->GetFacebookEventURL() : std::string();
    if (archive) archive->FacebookEventURL(url);
    TolvicSDKUtil::OpenFaceboolURL(url);
    TolvicSDKUtil::TolvicOnEvent(FB_EVENT);
}

// Stops at the first chain with work left; a chain that is null counts as finished, and so does a
// missing task module.
bool MHomePanel::HasUnfinishedTask() {
    auto tasks = MM::MTaskModule();
    if (!tasks) return false;
    const MTaskPtr chains[] = {tasks->GetAddStarsTask(), tasks->GetPassLevelTask(), tasks->GetUsePropTask(),
                               tasks->GetUnlockSkinTask(), tasks->GetBreakBlockTask()};
    for (const MTaskPtr& chain : chains)
        if (chain && !chain->IsAllFinished()) return true;
    return false;
}

void MHomePanel::RefreshTaskRedDot() {
    if (MV) SetActive(MV->taskredpoint_recttransform(), HasUnfinishedTask());
}

// Undoes what Open attached, namely Play's handler and the panel listener, so the next Open can
// set both up from scratch.
void MHomePanel::Close(bool direct) {
    if (MV && MV->play_button()) MV->play_button()->onClick.RemoveAllListeners();
    if (auto ui = V::UIModule(); ui && _panelStateHandle != 0)
        ui->onPanelStateChange.Remove(_panelStateHandle);
    // Back to 0 even if the UI module was gone, so that Open subscribes again and DoDestroy does
    // not remove the same handle twice.
    _panelStateHandle = 0;
    if (_itemIcon && !_itemIcon->isDestroyed()) _itemIcon->HideIcon();
    MPanel::Close(direct);
}

void MHomePanel::Closed() {
    MPanel::Closed();
    // Restores full white, so a tint left on the settings icon does not carry over to the next
    // opening.
    if (_img_setting) _img_setting->color = engine::Color{1, 1, 1, 1};
    if (SDKManager* sdk = SDKManager::Instance()) sdk->RemoveAction("standardTime");
}

void MHomePanel::DoDestroy() {
    MPromotionBadge::Drop(_limitSaleComp);
    MPromotionBadge::Drop(_NewPlayerGifteComp);
    // Covers a panel destroyed without passing through Close; after a normal Close the handle is
    // already 0 and this is skipped.
    if (auto ui = V::UIModule(); ui && _panelStateHandle != 0)
        ui->onPanelStateChange.Remove(_panelStateHandle);
    _panelStateHandle = 0;
    MPanel::DoDestroy();
}

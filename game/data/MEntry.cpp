/*
 * Takes the game from launch to its first usable screen, then runs the per-frame and advertising
 * work. Start checks the saved data and hands over to the framework's start; LaunchComplete leads
 * to EnterGamingScene, which prepares the archive, binds the SDK callbacks and loads the play
 * scene. Once that scene is in, OnGamingSceneEntered picks a restored level, the first level or
 * home. Callbacks that may outlive the entry hold an engine::Ref and do nothing when it yields
 * null. The archive is fetched anew by each method and may be null.
 */
#include "game/data/MEntry.h"

#include <utility>

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/MFBModule.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/MPandrelModule.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicAndroidSDK.h"
#include "engine/assets/Prefab.h"
#include "engine/physics/Physics2D.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MConfig.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/data/MNewDayLogin.h"
#include "game/data/MTaskModule.h"
#include "game/data/MTimeModule.h"
#include "game/data/MZV3DataCheck.h"
#include "game/play/GameMachine.h"
#include "game/play/GameScene.h"
#include "game/play/MSceneLoaderModule.h"
#include "game/play/MSceneModule.h"
#include "game/play/MyDefine.h"
#include "game/play/ScreenAdapters.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MUIModule.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPromotionModule.h"

using namespace framework;

namespace {

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// The 2D layer pairs play needs; every other pair stays off.
constexpr std::pair<int, int> kPlayLayerPairs[] = {
    {MyDefine::LayerBall, MyDefine::LayerBlock},
    {MyDefine::LayerBall, MyDefine::LayerWall},
    {MyDefine::LayerBall, MyDefine::LayerFailCheck},
    {MyDefine::LayerBall, MyDefine::LayerBallProp},
    {MyDefine::LayerBallPre, MyDefine::LayerFailCheck},
    {MyDefine::LayerBallProp, MyDefine::LayerFailCheck},
    {MyDefine::LayerBallRebound, MyDefine::LayerBlock},
    {MyDefine::LayerBallRebound, MyDefine::LayerWall},
    {MyDefine::LayerBallRebound, MyDefine::LayerBallProp},
    {MyDefine::LayerBallRebound, MyDefine::LayerDownWall},
    {MyDefine::LayerBlock, MyDefine::LayerFailCheck},
};

// Attribution rows of the counted interstitial closes: the 5th, then every 10th.
constexpr int kWatchedAdFirstRow = 161;
// Compared with the count before the new close is added: at 30 a close still counts and makes 31,
// and after that none do.
constexpr int kWatchedAdMaxCount = 30;
// Measured from the click on the interstitial to its close, in whole seconds: 14.9 seconds
// truncates to 14 and is not counted.
constexpr int kWatchedAdMinSeconds = 15;

}  // namespace

// Must run before a template naming these components is instantiated. One factory serves both
// names, so either one yields an MEntry.
void MEntry::RegisterComponent() {
    auto make = [](engine::GameObject& go, const nlohmann::json& fields,
                   const engine::InstantiateContext&) -> engine::Component* {
        auto* entry = go.AddComponent<MEntry>();
        if (!entry) return nullptr;
        // The field is optional and its absence keeps the member's default. A value that is not a
        // boolean makes the factory return null instead of converting it.
        if (fields.contains("playLaunchVideo")) {
            if (!fields["playLaunchVideo"].is_boolean()) return nullptr;
            entry->_playLaunchVideo = fields["playLaunchVideo"].get<bool>();
        }
        return entry;
    };
    engine::ComponentFactory::Register("MEntry", make);
    // The packaged entry template names the framework's entry, which the framework's own tests
    // run; in the game the game's entry stands in for it.
    engine::ComponentFactory::Register("VEntry", make);
    // The entry template carries the launch screen with the game's view on it.
    MFirstLoadingPanel::RegisterComponents();
    // Its UI canvas and the first scene's start picture fit the screen's shape.
    RegisterScreenAdapters();
}

// ---- start ----

void MEntry::SetUpLayerCollisions() {
    // Both physics worlds start with every pair ignored, so the loop after this one only has to
    // open the listed 2D pairs. It must come second, or this loop would close them again. The 3D
    // pairs all stay off.
    for (int a = 0; a < engine::Physics2D::kLayerCount; ++a)
        for (int b = 0; b < engine::Physics2D::kLayerCount; ++b) {
            engine::Physics2D::IgnoreLayerCollision(a, b, true);
            engine::Physics::IgnoreLayerCollision(a, b, true);
        }
    for (const auto& [a, b] : kPlayLayerPairs) engine::Physics2D::IgnoreLayerCollision(a, b, false);
}

void MEntry::Start() {
    // The 60 frame target is set only when vertical sync is off, leaving the pacing to the display
    // otherwise.
    if (engine::Time::vSyncCount() == 0) engine::Time::setTargetFrameRate(60);
    engine::Input::setMultiTouchEnabled(false);
    SetUpLayerCollisions();

    auto coreData = std::make_shared<ZKQCoreDataAccess>();
    std::unique_ptr<IMZV3DataCheck> check;
    // A restart within the run and a fresh opening use different checks. The flag is cleared after
    // the choice, so the next start counts as an opening unless something sets it again.
    if (IsRestart)
        check = std::make_unique<MZV3RestartCheckStrategy>(coreData);
    else
        check = std::make_unique<MZV3OpenCheckStrategy>(coreData);
    // The check runs before the SDK and the framework start. Its result waits in _ZV3CheckResult
    // until AutoAdpatZVCheckResult can show a panel.
    _ZV3CheckResult = check->CheckAndBackupZV3Data();
    IsRestart = false;

    if (SDKManager* sdk = SDKManager::Instance()) sdk->Init();
    engine::Ref<MEntry> ref(this);
    // MGamePanel gets a second way into EnterGamingScene, besides LaunchComplete. The method can
    // therefore run more than once, and its steps have to bear repetition.
    MGamePanel::enterGamingScene = [ref] {
        if (MEntry* self = ref.get()) self->EnterGamingScene();
    };
    // Comes last, so the data check, the SDK and the panel hook are in place before the
    // framework's start-up begins.
    VEntry::Start();
}

void MEntry::AddAllModules() {
    VEntry::AddAllModules();
    AddModule(std::make_shared<MArchiveModule>());
    AddModule(std::make_shared<MSceneLoaderModule>());
    AddModule(std::make_shared<MSceneModule>());
    AddModule(std::make_shared<MDataAssetModule>());
    AddModule(std::make_shared<MTaskModule>());
    AddModule(std::make_shared<MPandrelModule>());
    AddModule(std::make_shared<MFBModule>());
    AddModule(std::make_shared<MTimeModule>());
    AddModule(std::make_shared<MUIModule>());
    AddModule(std::make_shared<MPromotionModule>());
}

std::shared_ptr<VGameMachine> MEntry::CreateGameMachine() { return std::make_shared<GameMachine>(); }

// MConfig::Get asks the framework for its configuration as an MConfig, so the object made here has
// to be one.
std::unique_ptr<VConfig> MEntry::CreateConfig() { return std::make_unique<MConfig>(); }

void MEntry::Initialize() { VEntry::Initialize(); }

void MEntry::OnApplicationPause(bool pause) { VEntry::OnApplicationPause(pause); }

void MEntry::LaunchComplete() {
    VEntry::LaunchComplete();
    EnterGamingScene();
}

// ---- launch completion ----

void MEntry::EnterGamingScene() {
    if (auto time = MM::MTimeModule()) time->InitTryGoldAimState();
    if (auto promotions = MM::MPromotionModule()) promotions->InitModule();
    MPandrelADModule::InitOnlineParams();
    MADGameOverModule::InitOnlineParams();
    MADGameOverNextModule::InitOnlineParams();
    MADInGameLeaveModule::InitOnlineParams();
    MADInGameReplayModule::InitOnlineParams();
    MADStartLevelModule::InitOnlineParams();
    MADClickPauseModule::InitOnlineParams();
    // The engine's tweens need no set-up: their driver starts with the first tween.

    ApplyFirstRunDefaults();
    if (auto archive = Archive())
        MFBEvent::LogLoginEvent(std::to_string(archive->UnlockedStageCount()), archive->GameCoin());
    BindSDKCallbacks();

    auto sheet = V::SheetData<SceneSheetData>();
    auto row = sheet ? sheet->GetRowData(PLAY_SCENE_KEY) : nullptr;
    // Without the scene row the launch ends here: OnGamingSceneEntered does not run, no first
    // panel opens, and the idle advert stays off because _IsLoadCompleted is not set by this
    // entry.
    if (!row) {
        engine::Log::Error("场景表缺少 " + std::to_string(PLAY_SCENE_KEY) + ",无法进入游戏场景");
        return;
    }
    auto loader = std::make_shared<GamingSceneLoader>(row->scenePath);
    auto scene = std::make_shared<GamingScene>(loader);
    engine::Ref<MEntry> self(this);
    // The callback holds the scene by shared pointer, so the scene lives until it is handed on,
    // but holds the entry only by Ref. The bool it receives is not used.
    V::Launch2Scene(loader, scene, [self, scene](bool) {
        if (MEntry* entry = self.get()) entry->OnGamingSceneEntered(scene);
    });
}

void MEntry::ApplyFirstRunDefaults() {
    auto archive = Archive();
    if (!archive) return;
    // A save that could not be read is no new player: its defaults would lower the mirrors.
    if (!archive->SaveFileRead()) {
        engine::Log::Warning("存档无法读取,不写入新玩家数据");
        return;
    }
    // Read before anything is written, because the coin key is what tells an existing save from a
    // new player.
    const bool hasCoins = archive->HasKey(MTag::CoinsNumber);
    // A save with coins but no play-time key belongs to an existing player. Both first-time flags
    // go off, so OnGamingSceneEntered does not send that player into the first level as a
    // newcomer.
    if (hasCoins && !archive->HasKey(MTag::MPlayGameTime)) {
        archive->MPlayGameTime(-9999);
        archive->MFirstEntryLevel_01(false);
        archive->MFirstShootBall(false);
        return;
    }
    // An existing save that already has the play-time key is left untouched; everything below is
    // for a new player.
    if (hasCoins) return;
    if (auto audio = V::AudioModule()) audio->music_volume(0);
    archive->GameCoin(FIRST_RUN_COINS);
    archive->BallMgrCtrl(0);
    archive->MPlayGameTime(0);
    archive->FirstOpenGameTime(engine::WallClock::Now());
    archive->MFirstEntryLevel_01(true);
    archive->MFirstShootBall(true);
}

void MEntry::AutoAdpatZVCheckResult() {
    // Zero means there is nothing to report; any other result becomes the panel's error code.
    if (_ZV3CheckResult != 0)
        if (auto ui = V::UIModule())
            ui->OpenPanel<MDataErrorPanel>(true, nullptr, {MDataErrorPanel::ErrorCode(_ZV3CheckResult)});
    // Cleared so that a later entry into the play scene does not report the same result again.
    _ZV3CheckResult = 0;
}

void MEntry::BindSDKCallbacks() {
    engine::Ref<MEntry> ref(this);
    // Turns a member function into a two-string callback. The Ref is copied into each one, so an
    // SDK event that arrives after the entry is gone is dropped.
    auto bind = [ref](void (MEntry::*handler)(const std::string&, const std::string&)) {
        return [ref, handler](const std::string& a, const std::string& b) {
            if (MEntry* self = ref.get()) (self->*handler)(a, b);
        };
    };
    TolvicAndroidSDK::EnsureReceiver();
    // Each list is emptied before it is filled. EnterGamingScene can run again, and without this a
    // second pass would credit a reward twice and log each advert event twice. It also means that
    // a handler added elsewhere before this point is lost.
    TolvicAndroidSDK::OnGetTaskRewardsCallBack.Clear();
    TolvicAndroidSDK::OnGetTaskRewardsCallBack.Add([ref](const std::string& name, int count) {
        if (MEntry* self = ref.get()) self->OnGetSDKTaskReward(name, count);
    });
    TolvicAndroidSDK::OnClickInterstitialADCallBack.Clear();
    TolvicAndroidSDK::OnClickInterstitialADCallBack.Add(bind(&MEntry::OnClickInitializeAdCallBack));
    TolvicAndroidSDK::OnClickInterstitialADCallBack.Add(&MFBEvent::InterClickCallBack);
    TolvicAndroidSDK::OnCloseInterstitialADCallBack.Clear();
    TolvicAndroidSDK::OnCloseInterstitialADCallBack.Add(bind(&MEntry::OnCloseInitializeAdCallBack));
    TolvicAndroidSDK::OnCloseInterstitialADCallBack.Add(&MFBEvent::InterCloseCallBack);
    TolvicAndroidSDK::OnClickVideoADCallBack.Clear();
    TolvicAndroidSDK::OnClickVideoADCallBack.Add(bind(&MEntry::OnClickVideoAdCallBack));
    TolvicAndroidSDK::OnClickVideoADCallBack.Add(&MFBEvent::VideoClickCallBack);
    TolvicAndroidSDK::OnRewardVideoADCallBack.Clear();
    TolvicAndroidSDK::OnRewardVideoADCallBack.Add(&MFBEvent::VideoRewardCallBack);
    TolvicAndroidSDK::OnCloseVideoADCallBack.Clear();
    TolvicAndroidSDK::OnCloseVideoADCallBack.Add(&MFBEvent::VideoCloseCallBack);
}

// ---- play scene entered ----

void MEntry::OnGamingSceneEntered(const std::shared_ptr<GamingScene>& scene) {
    // Lets DoNoActionAd show adverts from now on; until then an expired idle timer has no effect.
    _IsLoadCompleted = true;
    // Asked for once the play scene is in: entering it unloads the templates nobody uses yet,
    // which would drop a dialog still waiting for its template.
    AutoAdpatZVCheckResult();
    auto archive = Archive();
    // The flag alone is not enough: a player with two or more unlocked stages is no newcomer, even
    // if the flag is still set.
    const bool firstTime = archive && archive->MFirstEntryLevel_01() && archive->UnlockedStageCount() <= 1;
    auto data = MM::MDataAssetModule();
    const bool restorable =
        archive && data &&
        archive->GetRestorableStageMessage(static_cast<int>(data->levelInfoDataList().size())).has_value();
    // A first-time player without a level to resume goes straight into the first level: home
    // would close the bar again once its own open completes.
    if (restorable || !firstTime) AutoOpenValidPanel(scene);
    if (firstTime && !restorable) {
        engine::Ref<MEntry> ref(this);
        auto newDay = [ref](const VPanelPtr&) {
            if (MEntry* self = ref.get()) self->DealForNewDayLogin();
        };
        // A first level that cannot start leaves the newcomer at home, with its tip.
        const bool started = scene->StartGame(BlockMgrType::stageBlockMgr, FIRST_LEVEL_KEY);
        if (auto ui = V::UIModule()) {
            if (started)
                ui->OpenPanel<MGamePanel>(false, newDay);
            else
                ui->OpenPanel<MHomePanel>(true, newDay);
        }
    }
    AdjustRecord::Instance().Init();
    CheckSubscriptState();
}

void MEntry::AutoOpenValidPanel(const std::shared_ptr<GamingScene>& scene) {
    auto ui = V::UIModule();
    auto archive = Archive();
    auto data = MM::MDataAssetModule();
    if (!ui || !archive || !data) return;
    engine::Ref<MEntry> ref(this);
    // Both outcomes pass this to OpenPanel, so the new-day login work is tied to the first panel
    // whether the player lands in a level or at home.
    auto newDay = [ref](const VPanelPtr&) {
        if (MEntry* self = ref.get()) self->DealForNewDayLogin();
    };
    const auto& levels = data->levelInfoDataList();
    // The level count goes along so that the archive can judge the saved position against the
    // current table; the index below relies on that.
    auto message = archive->GetRestorableStageMessage(static_cast<int>(levels.size()));
    if (!message) {
        engine::Log::Info("存档信息不完整，或者存档信息错误，打开首页。");
        ui->OpenPanel<MHomePanel>(true, newDay);
        return;
    }
    // Saved positions count from 1 and the list from 0, so a sortIndex of 12 reads entry 11.
    const int key = levels[static_cast<size_t>(message->sortIndex() - 1)]->key;
    bool started = false;
    // The position and the key must name the same level. If the table now has another level at
    // that position, the saved board does not fit it, so that level starts afresh with the table's
    // key.
    if (message->key() == key) {
        started = scene->RestoreGame(BlockMgrType::stageBlockMgr, key);
        engine::Log::Info("存档信息顺序与key值正确，从存档打开，打开游戏界面。");
    } else {
        started = scene->StartGame(BlockMgrType::stageBlockMgr, key);
        engine::Log::Info("存档信息顺序与key值错乱，重新打开关卡，清楚存档，打开游戏界面。");
    }
    if (started)
        ui->OpenPanel<MGamePanel>(false, newDay);
    else
        ui->OpenPanel<MHomePanel>(true, newDay);
}

void MEntry::CheckSubscriptState() {
    auto archive = Archive();
    if (!archive) return;
    // Both conditions must hold: the end time lies in the future and at least one remaining time
    // is left. If either fails the stored state becomes 0, so an expired subscription is switched
    // off on entering the play scene.
    const bool active =
        archive->SubcriptEndTimeUTC() > engine::WallClock::Now() && archive->MSubscriptRemainTimes() >= 1;
    archive->MSubscriptionState(active ? MArchiveModule::SubscriptionKye : 0);
}

void MEntry::DealForNewDayLogin() { MNewDayLogin::DealForNewDayLogin(); }

// ---- per frame ----

void MEntry::Update() {
    VEntry::Update();
    // Requested on every frame, not just once on entering a screen.
    if (SDKManager* sdk = SDKManager::Instance()) sdk->ShowBanner(1, "main");
    DoNoActionAd();
}

void MEntry::DoNoActionAd() {
    // Created on the first frame, so the idle period starts with the first update and not with the
    // entry's construction.
    if (!timer) timer.emplace(NO_ACTION_SECONDS);
    // A press restarts the full idle period, and the return skips the expiry test for that frame.
    if (engine::Input::GetMouseButtonDown(0)) {
        timer->SetTimer(NO_ACTION_SECONDS);
        return;
    }
    // The timer is asked first, so IsExpired(true) is called on every frame without a press, even
    // while the play scene is still loading.
    if (timer->IsExpired(true) && _IsLoadCompleted) {
        engine::Log::Info("-----> NoAction timer is timeout.");
        // A player who bought ad removal or a subscription is shown no interstitial.
        auto archive = Archive();
        if (archive && (archive->IsRemovedAd() || archive->IsInSubscriptionState())) return;
        if (SDKManager* sdk = SDKManager::Instance()) sdk->ShowInterstitial("noaction");
    }
}

// ---- maker SDK bridge handlers ----

void MEntry::OnGetSDKTaskReward(const std::string& name, int count) {
    engine::Log::Info("获得任务奖励 ： name = " + name + "count = " + std::to_string(count));
    // "diamonds" is the one currency name accepted, and its amount is credited as game coins. The
    // comparison is exact, letter case included.
    if (name != "diamonds") {
        engine::Log::Error("货币类型名称不匹配.");
        return;
    }
    // The amount comes from outside the game: a negative or absurd one would wreck the coins.
    const MConfig* config = MConfig::Get();
    const int limit = config ? config->max_sdk_reward_coins : MConfig::DEFAULT_MAX_SDK_REWARD_COINS;
    // An amount outside 1 to the limit is dropped whole, not cut down to fit. With the default
    // limit 100000 is credited and 100001 is ignored.
    if (count <= 0 || count > limit) {
        engine::Log::Warning("任务奖励数量无效,已忽略: " + std::to_string(count));
        return;
    }
    auto archive = Archive();
    if (!archive) return;
    // The panel shows the amount CreditCoins returns, not the count that was requested.
    const int added = archive->CreditCoins(count);
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(true, nullptr,
                                      {GiftTipsArgs{EGiftType::Coin, added, VTools::GetLanguageText(110001),
                                                    VTools::GetLanguageText(110002)}});
}

void MEntry::OnClickVideoAdCallBack(const std::string&, const std::string&) {
    AdjustRecord::Instance().ClickVideoAd();
}

void MEntry::OnClickInitializeAdCallBack(const std::string&, const std::string&) {
    AdjustRecord::Instance().ClickInterstitialAd();
    // Starts the measurement that OnCloseInitializeAdCallBack finishes. A second click before the
    // close moves the start forward.
    watchADtime = engine::WallClock::Now();
}

void MEntry::OnCloseInitializeAdCallBack(const std::string&, const std::string&) {
    auto archive = Archive();
    // Without a recorded click there is nothing to measure, so an interstitial that was closed but
    // not clicked is not counted.
    if (!archive || !watchADtime || archive->WatchInitializeAdTimes() > kWatchedAdMaxCount) return;
    const auto watched =
        std::chrono::duration_cast<std::chrono::seconds>(engine::WallClock::Now() - *watchADtime);
    if (watched.count() < kWatchedAdMinSeconds) return;
    auto sheet = V::SheetData<AdjustidsSheetData>();
    // Checked before counting, so a close is not used up while there is no attribution table to
    // report it with.
    if (!sheet || sheet->rowCount() == 0) return;
    const int n = counters::Add(archive->WatchInitializeAdTimes(), 1);
    // Stored before the row is looked up, so the close counts even when its milestone has no row.
    archive->WatchInitializeAdTimes(n);
    // One click counts for one close: a later close without a new click is not measured from it.
    watchADtime.reset();
    std::shared_ptr<AdjustidsRowData> row;
    // Milestones map to consecutive rows: close 5 uses row 161, close 10 row 162, close 20 row 163
    // and close 30 row 164. Other counts are stored but send nothing.
    if (n == 5) {
        row = sheet->GetRowData(kWatchedAdFirstRow, true);
    } else if (n % 10 == 0) {
        row = sheet->GetRowData(kWatchedAdFirstRow + n / 10, true);
        if (!row) return;
        engine::Log::Info("发送完整观看插屏次数统计：" + row->ids);
    } else {
        return;
    }
    if (row) AdjustRecord::TrackOrKeep(row->ids);
}

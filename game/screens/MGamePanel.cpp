/*
 * Runs the bar shown during play: coins, level, score stars, prop buttons, the rewarded video
 * offer and the beginner's guide. DoStart caches widgets and adds listeners that stay until
 * DoDestroy, while Open ties the bar to the current GamingScene and Close unties it. During play
 * the scene's ball and block relays push state into the handlers, and DoUpdate ages the coin
 * labels and cycles the video button. The scene is held weakly, so handlers lock it on each use.
 * Deal2FixGameUIRect stores the scale factors that OnBallPositionChange later needs, so the layout
 * has to run before ball positions arrive.
 */
#include "game/screens/MGamePanel.h"

#include <chrono>
#include <cmath>
#include <string>

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/anim/Tween.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Screen.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VEventTriggerListener.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTimeModule.h"
#include "game/play/GamingCamera.h"
#include "game/play/GamingScene.h"
#include "game/play/aim/IAimStrategy.h"
#include "game/play/blocks/BaseBlockMgr.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MPropBtnComp.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MSettingPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVipPanels.h"

using namespace framework;
using engine::Vec2;

namespace {

constexpr const char* BALL_SKIN_PREFIX = "bundle_resources/assets/vmodels/balls/ball_";
// Levels whose first play as the newest level offers a super-aim trial.
constexpr int TRIAL_LEVELS[] = {9, 15, 21, 35, 44};
constexpr auto TRIAL_LENGTH = std::chrono::minutes(5);

// Gives null when there is no scene module or the current scene is not a GamingScene; Open takes
// that as a failed entry and closes the bar again.
std::shared_ptr<GamingScene> CurrentPlayScene() {
    auto scenes = V::SceneMudule();
    return scenes ? LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
}

void PlaySound(int key) {
    if (auto audio = V::AudioModule()) audio->Play(key);
}

engine::CanvasGroup* GroupOf(engine::RectTransform* rt) {
    return rt ? rt->gameObject()->GetComponent<engine::CanvasGroup>() : nullptr;
}

}  // namespace

// --- Floating coin label ----------------------------------------------------------------------

MCostCoinsComponent::MCostCoinsComponent(int cost, engine::RectTransform* anchor, bool isRemove)
    : VPoolUIComponent(PREFAB_NAME, anchor ? anchor->gameObject()->transform().parent() : nullptr) {
    MV = engine::Ref<MCostCoinCompView>(GetView<MCostCoinCompView>());
    engine::RectTransform* self = recttransform();
    engine::RectTransform* parent = anchor ? anchor->parentRect() : nullptr;
    if (self && parent) {
        // UI layout follows anchored positions, so the label is put where the anchor's pivot lies
        // in the parent they share, and rises from there.
        const engine::Rect area = parent->rect();
        const engine::Vec2 at = anchor->LocalToParent(area).Apply({0, 0});
        // The label is first put at zero to measure where its own pivot then falls in the parent;
        // the difference between the pivots is the anchored position it needs. With the anchor's
        // pivot at (120, 40) and the label's at (100, 0), it starts at (20, 40).
        self->setAnchoredPosition({0, 0});
        const engine::Vec2 start = at - self->LocalToParent(area).Apply({0, 0});
        self->setAnchoredPosition(start);
        // The label is pooled, so a move left running on this rect by an earlier use would pull
        // against the new rise.
        engine::Tweens::Kill(self);
        engine::Tweens::AnchorPos(*self, start + engine::Vec2{0, RISE}, 1.f);
    }
    if (MV) {
        if (engine::Text* text = MV->coin_text()) {
            text->color.a = 1;
            text->text = std::string(isRemove ? "-" : "+") + std::to_string(cost);
        }
        if (engine::Image* icon = MV->icon_image()) icon->color.a = 1;
    }
    _timer.emplace(LIFE_TIME);
}

// Has to be called every frame by the owner, which is MGamePanel::DoUpdate once the label was
// given to AddCostCoins. On expiry the label destroys itself and the owner drops it on its next
// pass.
void MCostCoinsComponent::DoUpdate() {
    VPoolUIComponent::DoUpdate();
    if (_timer && _timer->IsExpired(false)) DoDestroy();
}

void MCostCoinsComponent::DoDestroy() {
    // Both the label's own timer and the panel's DestroyCostComps can end a label, so a second
    // call has to do nothing.
    if (isDestroyed()) return;
    _timer.reset();
    if (engine::RectTransform* self = recttransform()) engine::Tweens::Kill(self);
    VPoolUIComponent::DoDestroy();
}

// --- Bar --------------------------------------------------------------------------------------

void MGamePanel::RegisterComponents() {
    VUIView::RegisterViewType<MGamePanelView>("MGamePanelView");
    VUIView::RegisterViewType<MCostCoinCompView>("MCostCoinCompView");
    VUIView::RegisterViewType<MBtnPropCompView>("MBtnPropCompView");
    screens::RegisterScreenComponents();
}

// The view types are registered before DoStart asks GetView for them. This runs for every panel
// constructed, so registering the same names again has to be harmless.
MGamePanel::MGamePanel() : MPanel("game_panel", MPanelType::Full) { RegisterComponents(); }

std::vector<std::string> MGamePanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {screens::GAME_ATLAS, screens::BALL_ATLAS};
}

// The prop buttons and coin labels are built from code by prefab name and are not part of the
// panel's own prefab, so their paths are added to the base list here.
std::vector<std::string> MGamePanel::PreLoadComponents(const ObjectArray& args) {
    std::vector<std::string> paths = MPanel::PreLoadComponents(args);
    paths.push_back(VUIModule::UIAssetShortPath(MPropBtnComp::PREFAB_NAME, EUIAsset::Component));
    paths.push_back(VUIModule::UIAssetShortPath(MCostCoinsComponent::PREFAB_NAME, EUIAsset::Component));
    return paths;
}

// Stores the button with its handle so that DoDestroy can take the listener off again. A zero
// handle is left out, which keeps the list to listeners that were really added.
void MGamePanel::Bind(engine::Button* button, void (MGamePanel::*handler)()) {
    if (int handle = screens::BindClick(button, this, handler))
        _listeners.emplace_back(engine::Ref<engine::Button>(button), handle);
}

void MGamePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MGamePanelView>(GetView<MGamePanelView>());
    if (!MV) return;
    // The order matters: OnAddSpeedControll uses 0, 1 and 2 as indexes here for the speeds 2, 4
    // and 6.
    _addspeedSP = {screens::AtlasSprite(screens::GAME_ATLAS, "x2"),
                   screens::AtlasSprite(screens::GAME_ATLAS, "x4"),
                   screens::AtlasSprite(screens::GAME_ATLAS, "x6")};
    _star_1 = screens::AtlasSprite(screens::GAME_ATLAS, "score_star_1");
    _star_2 = screens::AtlasSprite(screens::GAME_ATLAS, "score_star_2");
    _img_stars = {engine::Ref<engine::Image>(MV->star1_image()),
                  engine::Ref<engine::Image>(MV->star2_image()),
                  engine::Ref<engine::Image>(MV->star3_image())};
    if (engine::RectTransform* world = MV->gameworld_recttransform())
        _btn_touchArea = engine::Ref<engine::Button>(world->gameObject()->GetComponent<engine::Button>());
    if (engine::Text* count = MV->ballcount_text())
        _rect_ballCount =
            engine::Ref<engine::RectTransform>(count->gameObject()->GetComponent<engine::RectTransform>());

    auto archive = V::ArchiveModule<MArchiveModule>();
    // Called for its choice of guide, which it keeps in _preGuideObj. It also switches that guide
    // on, so the two lines that hide both guides have to follow it.
    OnBallMgrCtrlChange(archive ? archive->BallMgrCtrl() : 1);
    screens::SetActive(MV->guidehelp_recttransform(), false);
    screens::SetActive(MV->guidehelp2_recttransform(), false);
    InitPropBtnComponents();
    if (engine::RectTransform* world = MV->gameworld_recttransform()) {
        // The trigger callback holds the panel weakly: a strong pointer stored on a widget of the
        // panel's own view would keep the panel alive.
        std::weak_ptr<VLogic> weak = weak_from_this();
        VEventTriggerListener::Get(world->gameObject())->onDown = [weak](engine::GameObject* target) {
            if (auto self = LogicCast<MGamePanel>(weak.lock()); self && !self->isDestroyed())
                self->OnTouchDown(target);
        };
    }
    Bind(MV->pause_button(), &MGamePanel::OnPause);
    Bind(MV->shop_button(), &MGamePanel::OnOpenShop);
    Bind(MV->vip_button(), &MGamePanel::OnOpenVipFullPanel);
    Bind(MV->free_button(), &MGamePanel::OnShowFreeVideoPanel);
    Bind(MV->video_button(), &MGamePanel::OnWatchAds);

    // The module events below can fire after the bar is gone or while it is being destroyed, so
    // every handler locks this weak pointer and checks isDestroyed first.
    std::weak_ptr<VLogic> weak = weak_from_this();
    auto self = [weak] { return LogicCast<MGamePanel>(weak.lock()); };
    if (archive) {
        int h = archive->onUpdateCoinText.Add([self](int coins) {
            if (auto bar = self(); bar && !bar->isDestroyed()) bar->UpdateGameCoins(coins);
        });
        std::weak_ptr<MArchiveModule> weakArchive = archive;
        // The removal holds the module weakly as well, since the archive may be released before
        // the bar; in that case there is nothing left to remove.
        _startHandles.push_back({[weakArchive, h] {
            if (auto a = weakArchive.lock()) a->onUpdateCoinText.Remove(h);
        }});
    }
    if (auto time = MM::MTimeModule()) {
        std::weak_ptr<MTimeModule> weakTime = time;
        int text = time->onGoldAimTimeTxT.Add([self](const std::string& t) {
            if (auto bar = self(); bar && !bar->isDestroyed()) bar->UpdateGoldAimTryTime(t);
        });
        int state = time->onGoldAimState.Add([self](int s) {
            if (auto bar = self(); bar && !bar->isDestroyed()) bar->UpdateGoldAimTryState(s);
        });
        _startHandles.push_back({[weakTime, text, state] {
            if (auto t = weakTime.lock()) {
                t->onGoldAimTimeTxT.Remove(text);
                t->onGoldAimState.Remove(state);
            }
        }});
    }
}

void MGamePanel::InitPropBtnComponents() {
    _idelCanvasGroup = engine::Ref<engine::CanvasGroup>(GroupOf(MV->idel_recttransform()));
    _shootCanvasGroup = engine::Ref<engine::CanvasGroup>(GroupOf(MV->shooting_recttransform()));
    if (engine::RectTransform* shooting = MV->shooting_recttransform())
        _shootAnim = engine::Ref<engine::Animator>(shooting->gameObject()->GetComponent<engine::Animator>());
    Bind(MV->downBall_button(), &MGamePanel::OnDownBall);
    auto pool = V::Pool<VSheetDataPool>();
    _PropbtnSheetData = pool ? pool->GetSheet<PropbtnSheetData>("") : nullptr;
    if (!_PropbtnSheetData) return;
    // Index i reads sheet row 10001 + i, so index 0 is row 10001 and index 4 is row 10005. The
    // last index goes to the shooting row and the others to the idle row; the loops that stop at
    // PROP_COUNT - 1 rely on this split.
    for (int i = 0; i < PROP_COUNT; ++i) {
        auto row = _PropbtnSheetData->GetRowData(10001 + i);
        // A missing row leaves its place empty.
        if (!row) continue;
        engine::RectTransform* parent =
            i < PROP_COUNT - 1 ? MV->idel_recttransform() : MV->shooting_recttransform();
        _propBtnComps[static_cast<size_t>(i)] = std::make_shared<MPropBtnComp>(row, parent);
    }
}

// Fetches the view itself if DoStart has not cached it yet, so the text can be set whichever of
// the two runs first.
void MGamePanel::UpdateLanguage() {
    if (!MV) MV = engine::Ref<MGamePanelView>(GetView<MGamePanelView>());
    if (MV && MV->checkpoint_text()) MV->checkpoint_text()->text = VTools::GetLanguageText(CHECKPOINT_TEXT);
}

void MGamePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    auto ui = V::UIModule();
    if (!ui) return;
    // The listed types are the ones spared from closing. The bar has to be among them, or opening
    // it would close it.
    ui->ClosePanel({MGamePanel::StaticType(), MGameStartPanel::StaticType(), MOldToNewPanel::StaticType(),
                    MDataErrorPanel::StaticType()},
                   true);
    if (auto time = MM::MTimeModule()) time->InitTryGoldAimState();
    auto scene = CurrentPlayScene();
    // Without a play scene the bar cannot work: it forgets the old scene and leaves before any
    // layout, relay or video state is set up.
    if (!scene) {
        _gamingScene.reset();
        // Every other panel goes; this one is closed once its opening has run.
        ui->ClosePanel({MGamePanel::StaticType()}, true);
        std::weak_ptr<VLogic> weak = weak_from_this();
        if (auto callbacks = V::CallBackModule())
            callbacks->AddCallBack(0, [weak](const ObjectArray&) {
                if (auto self = LogicCast<MGamePanel>(weak.lock()); self && !self->isDestroyed())
                    self->CloseSelfPanel(true);
            });
        if (enterGamingScene) enterGamingScene();
        engine::Log::Error("获取gamingscene失败！");
        return;
    }
    _gamingScene = scene;
    if (!MV) return;
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (archive) UpdateGameCoins(archive->GameCoin());
    // The order of these steps counts. The layout sets the factors used for ball positions, the
    // resets clear the last level's texts, stars and prop rows, and then the relay handlers are
    // attached. Only after that is the scene asked for its current state, since an earlier request
    // would find no handlers or have its values wiped by the resets.
    Deal2FixGameUIRect();
    Deal2ResetAndUpdateUIComponent();
    SetFirstPropBtnOpenIdel();
    screens::SetActive(MV->addSpeed_image(), false);
    screens::SetActive(MV->guidehelp_recttransform(), false);
    screens::SetActive(MV->guidehelp2_recttransform(), false);
    Deal2AddGamingAction();
    scene->Deal2UpdateGameUIInfo();
    UpdatePropInventory();
    RandomChangeADprop();
    LogInfo("----->random==PropKey : " + std::to_string(_propKey));
    SDKManager* sdk = SDKManager::Instance();
    // Whether a video is on offer is settled once per opening. DoUpdate reads this flag and does
    // not ask the SDK again, so a video that becomes ready later shows up at the next Open.
    _hasVideo = sdk && sdk->HasIncentiveVideo(VIDEO_PLACEMENT);
    screens::SetActive(MV->video_button(), _hasVideo);
    if (MV->video_button()) MV->video_button()->setInteractable(true);
    _viewVideoTimes = 0;
    // Zero means no listener is attached. The check keeps a second Open without a Close in between
    // from adding another one.
    if (_stateHandle == 0) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        _stateHandle = ui->onPanelStateChange.Add([weak](const VPanelPtr& panel, EPanelState state) {
            if (auto self = LogicCast<MGamePanel>(weak.lock()); self && !self->isDestroyed())
                self->OnPanelStateChange(panel, state);
        });
    }
}

// Rechecks whether the bar is on top when another panel goes away. The bar's own changes and
// opening states are ignored and leave the flag as it was; a panel that is not an MPanel does lead
// to a recheck.
void MGamePanel::OnPanelStateChange(const VPanelPtr& panel, EPanelState state) {
    if (!panel || panel.get() == this || (state != EPanelState::Closing && state != EPanelState::Closed))
        return;
    // Among the game's own panels only a full page going away can leave the bar on top.
    if (auto game = LogicCast<MPanel>(panel); game && game->panelType() != MPanelType::Full) return;
    auto ui = V::UIModule();
    _isOnTopAgain =
        ui && ui->IsPanelOnTop(std::static_pointer_cast<VPanel>(shared_from_this()), false, nullptr, false);
}

// The handle is cleared even when the UI module is already gone. Close and DoDestroy both call
// this, and the second call then finds nothing to do.
void MGamePanel::RemovePanelStateListener() {
    if (auto ui = V::UIModule(); ui && _stateHandle != 0) ui->onPanelStateChange.Remove(_stateHandle);
    _stateHandle = 0;
}

// Fits the bar around the play board. The scene gives the board in screen units while widgets need
// canvas units, so each size is converted before use. It returns without changes when the scene,
// the root rect or the view is missing.
void MGamePanel::Deal2FixGameUIRect() {
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    engine::RectTransform* root = rectTransform();
    if (!scene || !root || !MV) return;
    const engine::Rect panel = root->rect();
    const float W = panel.width, H = panel.height;
    const float Hs = static_cast<float>(engine::Screen::height());
    if (Hs <= 0) return;
    const Vec2 board = scene->UI_Rect();
    const float p = scene->gamingCamera() ? scene->gamingCamera()->pixel2WorldUnit() : 0.f;

    // Canvas units per screen unit. A panel 1920 high on a screen 960 high gives 2, so a board of
    // 500 by 700 becomes 1000 by 1400 on the canvas. OnBallPositionChange uses the same factor.
    const float k = H / Hs;
    _canvasDivScreen = k;
    engine::RectTransform* world = MV->gameworld_recttransform();
    if (world) world->setSizeDelta({W, board.y * k});
    _worldWidth = board.x * k;
    if (_worldWidth > 0) {
        // Each side group moves inward by half of the unused width. With W 1080 and a board 1000
        // wide, both move 40 toward the middle.
        const float side = (W - _worldWidth) * 0.5f;
        if (auto* left = MV->left_recttransform()) left->setAnchoredPosition({side, 0});
        if (auto* right = MV->right_recttransform()) right->setAnchoredPosition({-side, 0});
        // A gap under 10 canvas units counts as full width, so a board of 1075 in 1080 keeps scale
        // 1, while 1000 in 1080 gives about 0.926.
        _worldDivCanvas = std::fabs(_worldWidth - W) < 10 ? 1.f : _worldWidth / W;
        const engine::Vec3 scale{_worldDivCanvas, _worldDivCanvas, 1};
        for (engine::Component* c : {static_cast<engine::Component*>(MV->guidehelp_recttransform()),
                                     static_cast<engine::Component*>(MV->guidehelp2_recttransform()),
                                     static_cast<engine::Component*>(MV->rows_text()),
                                     static_cast<engine::Component*>(MV->addSpeed_image())})
            if (c) c->gameObject()->transform().setLocalScale(scale);
        if (engine::Text* rows = MV->rows_text())
            if (auto* rt = rows->gameObject()->GetComponent<engine::RectTransform>())
                rt->setAnchoredPosition({_worldWidth * 0.5f, rt->anchoredPosition().y});
    } else {
        if (auto* left = MV->left_recttransform()) left->setAnchoredPosition({0, 0});
        if (auto* right = MV->right_recttransform()) right->setAnchoredPosition({0, 0});
    }
    // Moving the board up by y takes y from the top area and adds it to the lower one, so the
    // three heights still fill the panel. With H 1920, a board 1400 high and y 30, the top gets
    // 230 and the lower area 290.
    const float y = scene->offsetY() * p * k;
    const float boardH = world ? world->sizeDelta().y : 0.f;
    if (world) world->setAnchoredPosition({0, y});
    if (auto* top = MV->toparea_recttransform()) top->setSizeDelta({W, (H - boardH) * 0.5f - y});
    const float downH = y + (H - boardH) * 0.5f;
    if (auto* down = MV->downarea_recttransform()) {
        // Read once, before the next line overwrites the height. Later openings would otherwise
        // take an already fitted height for the designed one.
        if (_designedDownHeight <= 0) _designedDownHeight = down->sizeDelta().y;
        down->setSizeDelta({W, downH});
    }
    // The prop rows keep their designed spacing and place; a narrower or lower bar shrinks them
    // toward the lower area's middle.
    if (engine::RectTransform* idel = MV->idel_recttransform()) {
        // The idle row's width is not changed here, so it can be read afresh each time. A row 1200
        // wide in a panel of 1080 gives 0.9; a row that already fits keeps 1.
        const float designed = idel->sizeDelta().x;
        _propBarScale = designed > W && designed > 0 ? W / designed : 1.f;
        // The tighter of the two limits wins. A lower area of 290 against a designed 400 gives
        // 0.725, which replaces the 0.9 from the width.
        if (_designedDownHeight > downH && downH > 0)
            _propBarScale = std::min(_propBarScale, downH / _designedDownHeight);
        // Kept from the first run because the loop below overwrites the position. Reading it again
        // would shrink the offset at every opening: at scale 0.725, -100 would become -72.5 and
        // then about -52.6. The shooting row is given the idle row's height too.
        if (!_designedRowY) _designedRowY = idel->anchoredPosition().y;
        for (engine::RectTransform* group : {idel, MV->shooting_recttransform()})
            if (group) {
                group->gameObject()->transform().setLocalScale({_propBarScale, _propBarScale, 1});
                group->setAnchoredPosition({group->anchoredPosition().x, *_designedRowY * _propBarScale});
            }
    }
}

// Puts the widgets in their state for the start of a level. If the scene, block manager, sheet or
// row is missing, the level and ball count show 0 instead of keeping the last level's values.
void MGamePanel::Deal2ResetAndUpdateUIComponent() {
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    auto levels = V::SheetData<LevelInfoSheetData>();
    auto row =
        scene && scene->blockMgr() && levels ? levels->GetRowData(scene->blockMgr()->stageKey()) : nullptr;
    if (engine::Text* level = MV->sortindex_text())
        level->text = VTools::GetLanguageText(LEVEL_TEXT) + std::to_string(row ? row->sortIndex : 0);
    if (_rect_ballCount) _rect_ballCount->setAnchoredPosition({0, 0});
    if (engine::Text* count = MV->ballcount_text())
        count->text = "X" + std::to_string(row ? row->ballCount : 0);
    if (engine::Image* bar = MV->progress_image()) bar->fillAmount = 0;
    for (auto& star : _img_stars) SetStar(star.get(), false);
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto balls = V::SheetData<BallSheetData>();
    auto ball = archive && balls ? balls->GetRowData(archive->PrecentBallKey()) : nullptr;
    if (ball) {
        // The sprite name is the file name without the prefix and the extension: the prefix
        // followed by "12.prefab" becomes "12". A path without the prefix keeps its folders, and
        // one without a dot is kept to its end.
        std::string skin = ball->resPath;
        if (skin.rfind(BALL_SKIN_PREFIX, 0) == 0) skin = skin.substr(std::string(BALL_SKIN_PREFIX).size());
        skin = skin.substr(0, skin.rfind('.'));
        auto sprite = screens::AtlasSprite(screens::BALL_ATLAS, skin);
        for (engine::Image* guide : {MV->guideball_image(), MV->guideball2_image()})
            if (guide) guide->sprite = sprite;
    }
}

void MGamePanel::SetStar(engine::Image* star, bool lit) {
    if (!star) return;
    const auto& sprite = lit ? _star_1 : _star_2;
    // Score events repeat often, so the sprite is assigned just when it differs from the one
    // shown.
    if (star->sprite != sprite) star->sprite = sprite;
}

// Sets the idle state at once, without the delay that Change2ShowIdelStatePropBtn puts before the
// idle row accepts touches. The last prop is left out of the loop because it sits in the shooting
// row.
void MGamePanel::SetFirstPropBtnOpenIdel() {
    if (_idelCanvasGroup) {
        _idelCanvasGroup->blocksRaycasts = true;
        _idelCanvasGroup->alpha = 1;
    }
    for (int i = 0; i < PROP_COUNT - 1; ++i)
        if (auto& b = _propBtnComps[static_cast<size_t>(i)]; b && !b->isDestroyed()) b->SetInteractable(true);
    if (_shootCanvasGroup) {
        _shootCanvasGroup->alpha = 0;
        _shootCanvasGroup->blocksRaycasts = false;
    }
    // The row's animator holds the pose of the state it last played: leave it at the end of hiding.
    PlayShootingRow(false, true);
}

// Handles just the look of the shooting row. Touches are governed by blocksRaycasts, which the
// callers have to set themselves.
void MGamePanel::PlayShootingRow(bool show, bool atOnce) {
    const char* state = show ? SHOOTING_SHOW : SHOOTING_HIDE;
    engine::Animator* anim = _shootAnim.get();
    if (anim && anim->HasState(0, state)) {
        const engine::AnimatorStateInfo current = anim->GetCurrentAnimatorStateInfo(0);
        // The bar's reopening re-sends the idle state after its reset: the hidden row must not
        // play its hiding again and flash in for it.
        if (!atOnce && current.IsName(state)) return;
        // The last argument is the normalized start time: 0 plays the state from its beginning, 1
        // jumps to its final pose.
        anim->Play(state, 0, atOnce ? 1.f : 0.f);
        return;
    }
    // Without a usable animator the row switches at once.
    if (_shootCanvasGroup) _shootCanvasGroup->alpha = show ? 1.f : 0.f;
}

void MGamePanel::Deal2AddGamingAction() {
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    if (!scene) return;
    // Old handlers go first, so opening the bar again, perhaps with a new scene, does not leave
    // each event handled twice.
    Deal2RemoveGamingAction();
    std::weak_ptr<VLogic> weak = weak_from_this();
    auto bar = [weak] {
        auto self = LogicCast<MGamePanel>(weak.lock());
        return self && !self->isDestroyed() ? self : nullptr;
    };
    std::weak_ptr<VLogic> weakScene = scene;
    // Each handler is removed through the scene that still owns its relay.
    auto keep = [&](auto* relay, auto& event, int handle) {
        // The event is captured by reference and lives inside the scene's relay. Locking the scene
        // before Remove is what keeps this from touching an event that has been freed.
        _relayHandles.push_back({[weakScene, &event, handle] {
            if (auto s = weakScene.lock(); s && !s->isDestroyed()) event.Remove(handle);
        }});
        (void)relay;
    };
    if (BallMgrEventProxy* balls = scene->GetBallMgrEventProxy()) {
        keep(balls, balls->onChangeBallPosition,
             balls->onChangeBallPosition.Add([bar](int n, int extra, Vec2 at) {
                 if (auto b = bar()) b->OnBallPositionChange(n, extra, at);
             }));
        keep(balls, balls->onChangeTimeScale, balls->onChangeTimeScale.Add([bar](int speed) {
            if (auto b = bar()) b->OnAddSpeedControll(speed);
        }));
        keep(balls, balls->onChangeShootState,
             balls->onChangeShootState.Add([bar](bool shooting, bool allowed) {
                 if (auto b = bar()) b->OnChangeShootState(shooting, allowed);
             }));
    }
    if (BlockMgrEventProxy* blocks = scene->GetBlockMgrEventProxy()) {
        keep(blocks, blocks->onChangeScore, blocks->onChangeScore.Add([bar](int score, float fill) {
            if (auto b = bar()) b->OnChangeScore(score, fill);
        }));
        keep(blocks, blocks->onAllBlockCrashed, blocks->onAllBlockCrashed.Add([bar](int level) {
            if (auto b = bar()) b->OnCheckPoint(level);
        }));
        keep(blocks, blocks->onChangeRemainRow, blocks->onChangeRemainRow.Add([bar](int rows) {
            if (auto b = bar()) b->onChangeRemainRow(rows);
        }));
        keep(blocks, blocks->onClosedDeadWarning, blocks->onClosedDeadWarning.Add([bar] {
            if (auto b = bar()) b->OnClosedDeadWarning();
        }));
    }
    // The aim strategies show the guide to a beginner who waits and close it when they aim.
    int open = IAimStrategy::onOpenGuideAnim.Add([bar] {
        if (auto b = bar()) b->OpenGuideAnim();
    });
    int close = IAimStrategy::onCloseGuideAnim.Add([bar] {
        if (auto b = bar()) b->CloseGuideAnim();
    });
    // These two events are static and belong to no scene, so they are removed without the scene
    // check used above.
    _relayHandles.push_back({[open, close] {
        IAimStrategy::onOpenGuideAnim.Remove(open);
        IAimStrategy::onCloseGuideAnim.Remove(close);
    }});
}

// Clearing the list makes a repeated call harmless, which matters because Close, DoDestroy and
// Deal2AddGamingAction all call this.
void MGamePanel::Deal2RemoveGamingAction() {
    for (auto& h : _relayHandles) h.remove();
    _relayHandles.clear();
}

void MGamePanel::Opened() {
    MPanel::Opened();
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    // The guide opens while the stored count is 0 or 1 and stays closed from 2 on. A missing
    // archive also closes it.
    if (archive && archive->PlayChallengeTrack() < 2)
        OpenGuideAnim();
    else
        CloseGuideAnim();

    auto levels = V::SheetData<LevelInfoSheetData>();
    auto row = scene && scene->blockMgr() && levels ? levels->GetRowData(scene->blockMgr()->stageKey(), true)
                                                    : nullptr;
    auto time = MM::MTimeModule();
    if (row && archive && time) {
        bool trialLevel = false;
        for (int level : TRIAL_LEVELS) trialLevel = trialLevel || row->sortIndex == level;
        // The level has to be both on the list and the newest one unlocked: level 15 starts a
        // trial with 15 stages unlocked, but not on a replay with 16. Players who already have
        // super aim, through a running trial, ownership or a subscription, are passed over.
        if (trialLevel && row->sortIndex == archive->UnlockedStageCount() && !time->isInSuperAimState() &&
            !archive->IsSuperAimPlayer() && !archive->IsInSubscriptionState()) {
            // The end is a wall clock time, so the trial runs on in real time whatever the game's
            // time scale. The same value goes to the archive and the time module, which keeps the
            // stored end and the running countdown in step.
            const auto end = engine::WallClock::Now() + TRIAL_LENGTH;
            archive->MGoldAimTryEnd(end);
            archive->MGoldAimTryCount(counters::Add(archive->MGoldAimTryCount(), 1));
            time->SetBeginTryGoldAim(end);
            if (auto ui = V::UIModule())
                ui->OpenPanel<MSuperAimTipPanel>(
                    false, nullptr,
                    {SuperAimTipPanelArgs{VTools::GetLanguageText(SUPER_AIM_TITLE),
                                          VTools::GetLanguageText(SUPER_AIM_TRIAL)}});
            LogInfo("进入试用黄金瞄准阶段");
        }
    }
    TolvicSDKUtil::TolvicHideNative();
}

// Undoes what Open tied to the scene. Listeners from DoStart stay on, so the coin text still
// follows the archive while the bar is closed.
void MGamePanel::Close(bool direct) {
    RemovePanelStateListener();
    CloseGuideAnim();
    // CloseGuideAnim reaches just the currently chosen guide, so both are hidden here by name as
    // well.
    screens::SetActive(MV ? MV->guidehelp_recttransform() : nullptr, false);
    screens::SetActive(MV ? MV->guidehelp2_recttransform() : nullptr, false);
    Deal2RemoveGamingAction();
    // The time scale is global and may still be 2, 4 or 6 from OnAddSpeedControll. With the relay
    // handlers gone, no later event would bring it back to normal through this bar.
    engine::Time::setTimeScale(1);
    if (MV && MV->ballcount_text()) MV->ballcount_text()->text = "";
    DestroyCostComps();
    MPanel::Close(direct);
}

void MGamePanel::DestroyCostComps() {
    for (auto& label : _costCompList)
        if (label && !label->isDestroyed()) label->DoDestroy();
    _costCompList.clear();
}

// From here on the panel shares ownership of the label: DoUpdate drives its timer, and Close or
// DoDestroy ends it early. A null label is ignored.
void MGamePanel::AddCostCoins(std::shared_ptr<MCostCoinsComponent> label) {
    if (label) _costCompList.push_back(std::move(label));
}

void MGamePanel::DoUpdate() {
    MPanel::DoUpdate();
    // A label that expires during its own DoUpdate stays in the list for that frame and is erased
    // on the next pass. The iterator moves on only when nothing was erased.
    for (auto it = _costCompList.begin(); it != _costCompList.end();) {
        if (!*it || (*it)->isDestroyed()) {
            it = _costCompList.erase(it);
            continue;
        }
        (*it)->DoUpdate();
        ++it;
    }
    engine::Button* video = MV ? MV->video_button() : nullptr;
    if (!video || !isOpened()) return;
    // Once there is no video or the limit for this opening is reached, the button stays disabled
    // and the offer cycle below stops.
    if (!_hasVideo || _viewVideoTimes >= MAX_VIDEO_PROPS) {
        video->setInteractable(false);
        return;
    }
    // Unscaled time keeps the offer and pause lengths the same when the balls are sped up.
    if (startCDtime) _cdTime += engine::Time::unscaledDeltaTime();
    // The button's own interactable flag tells which half of the cycle is running. Enabled, it
    // waits for VIDEO_OFFER_TIME and then switches off; disabled, it shows the cooldown image
    // until VIDEO_PAUSE_TIME, then draws a new prop and switches on. Code that changes the flag
    // elsewhere has to reset _cdTime too, or the new half would start partly used up.
    if (video->interactable()) {
        screens::SetActive(MV->videoCD_image(), false);
        if (_cdTime >= VIDEO_OFFER_TIME) {
            video->setInteractable(false);
            _cdTime = 0;
        }
    } else {
        screens::SetActive(MV->videoCD_image(), true);
        if (_cdTime >= VIDEO_PAUSE_TIME) {
            RandomChangeADprop();
            video->setInteractable(true);
            _cdTime = 0;
        }
    }
}

// Draws the prop offered for the next video by weight and restarts the cycle timer. The timer
// restarts even when the sheet is missing.
void MGamePanel::RandomChangeADprop() {
    _cdTime = 0;
    startCDtime = true;
    if (!_PropbtnSheetData) return;
    const int roll = engine::Random::Range(0, 99);
    int sum = 0;
    // Probabilities are added up until the sum passes the roll. With 20, 30 and 50, a roll of 35
    // is not passed by 20 but is by 50, so the second row is taken. A row with probability 0 is
    // not picked, and if the total stays at or below the roll, the previous prop is kept.
    for (const auto& row : _PropbtnSheetData->rows()) {
        sum += row->probability;
        if (sum > roll) {
            _propKey = row->key;
            if (MV && MV->videoprop_image())
                MV->videoprop_image()->sprite = screens::AtlasSprite(screens::GAME_ATLAS, row->picname);
            return;
        }
    }
}

void MGamePanel::OnWatchAds() {
    LogInfo("----->PropKey : " + std::to_string(_propKey));
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return;
    // The SDK is asked again because the flag from Open may be out of date by now. Prop keys start
    // at 10001, so a key above 10000 shows that a prop has been drawn; otherwise the player gets a
    // message.
    if (sdk->HasIncentiveVideo(VIDEO_PLACEMENT) && _propKey > 10000) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        // The prop is granted in this callback and not on the click. The callback holds the bar
        // weakly and does nothing once the bar is destroyed.
        sdk->ShowRewardVideo(VIDEO_PLACEMENT, this, [weak] {
            if (auto self = LogicCast<MGamePanel>(weak.lock()); self && !self->isDestroyed())
                self->WatchAdSuccessed();
        });
    } else {
        sdk->ShowAndroidToast(VTools::GetLanguageText(NO_VIDEO_TEXT));
    }
}

// Grants one of the offered prop. _propKey has to stay the same until the tips panel has its
// arguments, so that the prop shown is the one added; the next draw waits for the pause in
// DoUpdate.
void MGamePanel::WatchAdSuccessed() {
    ++_viewVideoTimes;
    engine::Log::Error("----->成功获取道具,道具是" + std::to_string(_propKey));
    if (auto archive = V::ArchiveModule<MArchiveModule>()) archive->AddPropBtnCount(1, _propKey);
    // Disabling the button and clearing the timer starts the pause half of the offer cycle from
    // zero.
    if (MV && MV->video_button()) MV->video_button()->setInteractable(false);
    _cdTime = 0;
    // Has to follow AddPropBtnCount, since the buttons' texts are refreshed from here.
    refreshPropUI();
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(
            true, nullptr,
            {GiftTipsArgs{EGiftType::Prop, _propKey, VTools::GetLanguageText(GIFT_TITLE),
                          VTools::GetLanguageText(GIFT_CONTENT)}});
    AdjustRecord::Instance().FinishedVideoAd();
}

void MGamePanel::OnPressBack() {
    MPanel::OnPressBack();
    OnPause();
}

void MGamePanel::OnPause() {
    PlaySound(CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->OpenPanel<MPausePanel>(true);
    if (auto archive = V::ArchiveModule<MArchiveModule>())
        archive->MADInGamePause(counters::Add(archive->MADInGamePause(), 1));
}

void MGamePanel::OnOpenShop() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true, nullptr, {std::vector<bool>{true}});
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    // A missing scene or block manager counts as no warning and is logged as 1.
    const bool warning = scene && scene->blockMgr() && scene->blockMgr()->IsBlocksWarningTips();
    MFBEvent::SetLogPurchaseMSG("InGame", warning ? 3 : 1);
}

// Subscribers get the short tip panel and others the full offer. Without an archive the player is
// treated as not subscribed.
void MGamePanel::OnOpenVipFullPanel() {
    auto ui = V::UIModule();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!ui) return;
    if (archive && archive->IsInSubscriptionState())
        ui->OpenPanel<MVipTipPanel>(true);
    else
        ui->OpenPanel<MVipFullPanel>(true);
}

void MGamePanel::OnShowFreeVideoPanel() {
    PlaySound(CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->OpenPanel<MFreegemPanel>(false);
}

void MGamePanel::OnDownBall() {
    PlaySound(RECALL_SOUND);
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    if (!scene) return;
    scene->Deal2RecycleAllBalls();
    // Disabled so that one flight is recalled once; OnChangeShootState enables it again when the
    // next shooting starts. Without a scene the method returns earlier and the button stays as it
    // was.
    if (MV && MV->downBall_button()) MV->downBall_button()->setInteractable(false);
}

void MGamePanel::OnTouchDown(engine::GameObject*) {
    if (auto scene = LogicCast<GamingScene>(_gamingScene.lock())) scene->isTouching = true;
    TolvicSDKUtil::TolvicHideNative();
}

// Mode 1 selects the drag guide and any other value the point guide. The chosen guide is switched
// on at once, and OpenGuideAnim and CloseGuideAnim then act on it alone.
void MGamePanel::OnBallMgrCtrlChange(int mode) {
    if (!MV) return;
    engine::RectTransform* drag = MV->guidehelp_recttransform();
    engine::RectTransform* point = MV->guidehelp2_recttransform();
    _preGuideObj = engine::Ref<engine::RectTransform>(mode == 1 ? drag : point);
    screens::SetActive(mode == 1 ? drag : point, true);
    screens::SetActive(mode == 1 ? point : drag, false);
}

engine::RectTransform* MGamePanel::CurrentGuide() const { return _preGuideObj.get(); }

// The active check, here and in CloseGuideAnim, makes repeated calls from the aim strategies cost
// nothing.
void MGamePanel::OpenGuideAnim() {
    if (engine::RectTransform* guide = CurrentGuide(); guide && !guide->gameObject()->activeSelf())
        guide->gameObject()->SetActive(true);
}

void MGamePanel::CloseGuideAnim() {
    if (engine::RectTransform* guide = CurrentGuide(); guide && guide->gameObject()->activeSelf())
        guide->gameObject()->SetActive(false);
}

void MGamePanel::UpdateGameCoins(int coins) {
    if (MV && MV->diamond_text()) MV->diamond_text()->text = std::to_string(coins);
}

void MGamePanel::UpdateGoldAimTryTime(const std::string& text) {
    if (MV && MV->goldaimtyr_text()) MV->goldaimtyr_text()->text = text;
}

void MGamePanel::UpdateGoldAimTryState(int state) {
    LogInfo("黄金瞄准试用阶段状态：" + std::to_string(state));
    // The countdown label shows in state 0 and is hidden in every other state.
    screens::SetActive(MV ? MV->goldaimtyr_text() : nullptr, state == 0);
}

void MGamePanel::UpdatePropInventory() {
    for (auto& b : _propBtnComps)
        if (b && !b->isDestroyed()) b->RefleshText();
}

void MGamePanel::refreshPropUI() {
    for (auto& b : _propBtnComps)
        if (b) b->RefleshText();
}

void MGamePanel::OnBallPositionChange(int ballCount, int extraBalls, Vec2 position) {
    if (!MV || !MV->ballcount_text()) return;
    engine::Text* label = MV->ballcount_text();
    // 12 balls with 3 extra read "X12+3", 12 with none read "X12", and with no balls left the
    // label is empty.
    if (ballCount <= 0)
        label->text = "";
    else if (extraBalls <= 0)
        label->text = "X" + std::to_string(ballCount);
    else
        label->text = "X" + std::to_string(ballCount) + "+" + std::to_string(extraBalls);
    if (!canvas()) {
        if (_rect_ballCount) _rect_ballCount->setAnchoredPosition({0, 0});
        return;
    }
    // This factor is a divisor for the guide balls below, so nothing is moved while it is not
    // positive.
    if (_worldDivCanvas <= 0) return;
    auto scene = LogicCast<GamingScene>(_gamingScene.lock());
    const float p = scene && scene->gamingCamera() ? scene->gamingCamera()->pixel2WorldUnit() : 0.f;
    // The ball's x goes to screen units by p and then to canvas units, as in the layout. With x
    // 1.5, p 100 and factor 2, c is 300.
    const float c = position.x * p * _canvasDivScreen;
    for (engine::Image* guide : {MV->guideball_image(), MV->guideball2_image()})
        if (auto* rt = guide ? guide->gameObject()->GetComponent<engine::RectTransform>() : nullptr)
            rt->setAnchoredPosition({c / _worldDivCanvas, rt->anchoredPosition().y});
    // Near either side wall the label stops half its width inside the board and steps aside.
    const float limit = _worldWidth * 0.5f - 80;
    // With a board 1000 wide the limit is 420: c 300 puts the label at (300, 0), while c -450 puts
    // it at (-420, 15).
    if (_rect_ballCount)
        _rect_ballCount->setAnchoredPosition(std::fabs(c) < limit ? Vec2{c, 0}
                                                                  : Vec2{std::copysign(limit, c), 15});
}

// Accepts 2, 4 and 6; any other value returns the game to normal speed and hides the badge. The
// time scale is set before the badge is checked, so the speed changes even without a badge.
void MGamePanel::OnAddSpeedControll(int speed) {
    engine::Image* badge = MV ? MV->addSpeed_image() : nullptr;
    const int index = speed == 2 ? 0 : speed == 4 ? 1 : speed == 6 ? 2 : -1;
    if (index < 0) {
        engine::Time::setTimeScale(1);
        screens::SetActive(badge, false);
        return;
    }
    engine::Time::setTimeScale(static_cast<float>(speed));
    if (!badge) return;
    screens::SetActive(badge, true);
    badge->sprite = _addspeedSP[static_cast<size_t>(index)];
}

void MGamePanel::OnChangeShootState(bool isShooting, bool addBallAllowed) {
    if (isShooting) {
        if (auto& back = _propBtnComps[PROP_COUNT - 1]) back->SetInteractable(true);
        // The idle props cannot be used while the balls fly; the shooting row comes in over them.
        if (_idelCanvasGroup) _idelCanvasGroup->blocksRaycasts = false;
        if (_shootCanvasGroup) _shootCanvasGroup->blocksRaycasts = true;
        if (MV && MV->downBall_button()) MV->downBall_button()->setInteractable(true);
        PlayShootingRow(true);
    } else {
        Change2ShowIdelStatePropBtn(IDLE_UNLOCK_DELAY);
    }
    // Has to come after both branches, because they enable prop buttons and could otherwise undo
    // this.
    if (!addBallAllowed)
        if (auto& balls = _propBtnComps[4]) balls->SetInteractable(false);
}

// Brings the idle row back after shooting. The shooting row stops taking touches at once and the
// idle buttons become interactable, but their canvas group keeps blocking them until the delay is
// over.
void MGamePanel::Change2ShowIdelStatePropBtn(float delay) {
    if (_shootCanvasGroup) _shootCanvasGroup->blocksRaycasts = false;
    PlayShootingRow(false);
    for (int i = 0; i < PROP_COUNT - 1; ++i)
        if (auto& b = _propBtnComps[static_cast<size_t>(i)]; b && !b->isDestroyed()) b->SetInteractable(true);
    auto callbacks = V::CallBackModule();
    // An unlock still waiting from an earlier call is cancelled, or it would open the idle row
    // before the new delay has passed.
    if (callbacks && _idleUnlockCall) callbacks->RemoveCallBack(_idleUnlockCall);
    _idleUnlockCall = 0;
    // Delays under 0.2 seconds open the row at once. So does a missing callback module, since
    // nothing would be there to open it later.
    if (delay < 0.2f || !callbacks) {
        if (_idelCanvasGroup) _idelCanvasGroup->blocksRaycasts = true;
    } else {
        std::weak_ptr<VLogic> weak = weak_from_this();
        // On the game clock: while paused the idle props stay closed.
        _idleUnlockCall = callbacks->AddCallBack(delay, [weak](const ObjectArray&) {
            auto self = LogicCast<MGamePanel>(weak.lock());
            if (!self || self->isDestroyed()) return;
            // Cleared as soon as it has run, so that the next call does not try to remove a
            // callback that is already finished.
            self->_idleUnlockCall = 0;
            if (self->_idelCanvasGroup) self->_idelCanvasGroup->blocksRaycasts = true;
        });
    }
    LogInfo("回收完毕");
}

void MGamePanel::OnChangeScore(int score, float fill) {
    // A negative score is ignored and leaves both the progress bar and the stars as they were.
    if (score < 0 || !MV) return;
    // A level without a three-star score gives no fill to show.
    if (!std::isfinite(fill)) fill = 0;
    if (engine::Image* bar = MV->progress_image()) bar->fillAmount = fill;
    // Stars are only lit here; the widget reset unlights them.
    const float thresholds[3] = {0.f, 0.7f, 1.0f};
    // A fill of 0.75 lights two stars and 1.0 lights three. The first threshold is 0, so the first
    // star lights with the first score event, even at score 0.
    for (size_t i = 0; i < 3; ++i)
        if (fill >= thresholds[i]) SetStar(_img_stars[i].get(), true);
}

void MGamePanel::OnCheckPoint(int) {
    engine::RectTransform* mark = MV ? MV->checkpoint_animation() : nullptr;
    // While the mark is showing, another event is ignored; otherwise the hide call of the first
    // would cut the second one short.
    if (!mark || mark->gameObject()->activeSelf()) return;
    mark->gameObject()->SetActive(true);
    engine::Transform& t = mark->gameObject()->transform();
    t.setLocalScale({0.5f, 0.5f, 1});
    engine::Tweens::Scale(t, {1, 1, 1}, 0.35f)->SetUpdate(true);
    // The mark may be destroyed before the 1.2 seconds are over, so the delayed call holds a
    // checked reference and not the raw pointer.
    engine::Ref<engine::RectTransform> ref(mark);
    engine::Tweens::DelayedCall(
        1.2f,
        [ref] {
            if (ref) ref->gameObject()->SetActive(false);
        },
        true);
}

void MGamePanel::onChangeRemainRow(int rows) {
    // The event's count is one below the number shown: 0 is displayed as 1 row.
    if (MV && MV->rows_text()) MV->rows_text()->text = VTools::GetCountText(ROWS_TEXT, rows + 1);
}

void MGamePanel::OnClosedDeadWarning() { MyTools::Easy2SeeLogWhatYouWant2See("显示警告提示！"); }

// Repeats the cleanup done in Close, because the bar may be destroyed without being closed first.
// Each of those steps does nothing the second time.
void MGamePanel::DoDestroy() {
    for (auto& b : _propBtnComps)
        if (b && !b->isDestroyed()) b->DoDestroy();
    _propBtnComps = {};
    // A button may be destroyed before the bar, so each reference is checked before its listener
    // is removed.
    for (auto& [button, handle] : _listeners)
        if (button) button->onClick.RemoveListener(handle);
    _listeners.clear();
    Deal2RemoveGamingAction();
    RemovePanelStateListener();
    for (auto& h : _startHandles) h.remove();
    _startHandles.clear();
    DestroyCostComps();
    // The base runs last, after the handlers and components that use this panel's widgets have
    // been released.
    MPanel::DoDestroy();
}

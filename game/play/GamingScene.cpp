/*
 * Runs play from scene start to teardown. DoStart sets up the camera, board offset, walls, event
 * relays and ball manager, and has to come before a level operation. StartGame or RestoreGame then
 * builds a block manager for the level; when the balls are back, the ball relay leads to
 * Deal2EndOfTurn, which finishes the level or brings the next line. A block settling on the fail
 * line leads through FailedCheck to a revive offer or the end of the game. The block manager is
 * null between levels, so the methods here test for it.
 */
#include "game/play/GamingScene.h"

#include <string>

#include "bridges/SDKManager.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/ui/Screen.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MZV3DataCheck.h"
#include "game/play/BaseZKQSceneBuilder.h"
#include "game/play/GamingCamera.h"
#include "game/play/MyDefine.h"
#include "game/play/balls/Ball.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseBlockMgr.h"
#include "game/play/blocks/BounceFactory.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MRevivePanel.h"

using namespace framework;

namespace {
// The free canvas margin above and below the board, in canvas units, within which the board is
// raised to keep the bars clear.
constexpr float MARGIN_LOW = 150.f;
constexpr float MARGIN_HIGH = 240.f;
bool HasReviveVideo() {
    SDKManager* sdk = SDKManager::Instance();
    return sdk && sdk->HasIncentiveVideo("relive");
}
}  // namespace

GamingScene::GamingScene(VSceneLoaderPtr loader)
    : GameScene(std::move(loader), SCENE_KEY),
      _mZV3DataCheck(std::make_shared<MZV3GaimgCheckStrategy>(std::make_shared<ZKQCoreDataAccess>())) {}

GamingScene::~GamingScene() = default;

bool GamingScene::isReady() const {
    // Stays false while no level is loaded, since the block manager exists only between
    // CreateBlockMgr and DestroyBlockMgr.
    return _ballMgr && _blockMgr && _ballMgr->isReady() && _blockMgr->isReady();
}

int GamingScene::currentLevelKey() const {
    return _blockMgr && !_blockMgr->isDestroyed() ? _blockMgr->stageKey() : 0;
}

float GamingScene::offsetY() {
    // -999 marks an offset not yet worked out. A call before the camera exists stores 0, which
    // DoStart later replaces.
    if (_uiOffsetY <= -999) _uiOffsetY = CalculateUIOffset();
    return _uiOffsetY;
}

float GamingScene::CalculateUIOffset() {
    const float S = static_cast<float>(engine::Screen::height());
    const float H = GamingCamera::ReferenceCanvasSize().y;
    if (S <= 0 || H <= 0 || !_gamingCamera) return 0;
    // Turns the board's pixel height into canvas units: 1800 pixels on a 2560 pixel screen with a
    // 1280 canvas are 900 units, which leaves a margin m of 190.
    const float boardH = _uiRect.y * H / S;
    const float m = (H - boardH) * 0.5f;
    if (m < MARGIN_HIGH && m > MARGIN_LOW) {
        // For m = 190 the smaller distance to a limit is 40 canvas units. At 200 pixels, or 100
        // canvas units, per world unit the board is raised by 0.4. The raise falls to 0 towards
        // both limits, so it does not jump where the range ends.
        const float offset =
            std::min(m - MARGIN_LOW, MARGIN_HIGH - m) / (_gamingCamera->pixel2WorldUnit() * H / S);
        LogInfo("补偿偏差值为 ： " + std::to_string(offset));
        return offset;
    }
    return 0;
}

void GamingScene::DoStart() {
    GameScene::DoStart();
    // Play's effects are rows of the effect table.
    VEffect::SetRowLookup([](int key) -> std::shared_ptr<const EffectRowData> {
        // The sheet is looked up at each call and nothing is captured, so the lookup can outlive
        // this scene.
        auto sheet = V::SheetData<EffectSheetData>();
        return sheet ? sheet->GetRowData(key) : nullptr;
    });
    // The subscript creates an empty slot on first use; a camera already in the dictionary is
    // kept.
    auto& cam = _type2LCameraDict[GamingCamera::StaticType()];
    if (!cam) cam = VGameObject::Create<GamingCamera>(this, nullptr);
    _gamingCamera = GetCamera<GamingCamera>();
    if (engine::Transform* t = _gamingCamera ? _gamingCamera->transform() : nullptr)
        t->setPosition({0, 0, 0});
    if (_gamingCamera) {
        // The board's size in screen pixels, which CalculateUIOffset reads, so it has to be set
        // before the offset is computed.
        const engine::Rect& view = _gamingCamera->view_Rect();
        _uiRect = {view.width * _gamingCamera->pixel2WorldUnit(),
                   view.height * _gamingCamera->pixel2WorldUnit()};
    }
    _uiOffsetY = CalculateUIOffset();
    if (_gamingCamera) {
        // Both rates include the offset, so they describe the board where it is finally placed.
        TopRate = _gamingCamera->GetTopOperateAreaPercent(offsetY());
        DownRate = _gamingCamera->GetDownOperateAreaPercent(offsetY());
    }
    if (baseZKQSceneBuilder && !baseZKQSceneBuilder->isDodestroyed()) baseZKQSceneBuilder->Dodestroy();
    baseZKQSceneBuilder = std::make_unique<BaseZKQSceneBuilder>(this);
    if (_gamingCamera) {
        // The scene's drawn board and launch line follow the board's offset.
        const float h = _gamingCamera->view_Rect().height;
        if (engine::GameObject* board = engine::World::Find("Board"))
            board->transform().setPosition({0, offsetY(), 0});
        // The line lies on the board's lower edge, half a board height below its shifted centre.
        if (engine::GameObject* line = engine::World::Find("LaunchLine"))
            line->transform().setPosition({0, offsetY() - h * 0.5f, 0});
        baseZKQSceneBuilder->Create3DCanvas(_gamingCamera->camera());
        baseZKQSceneBuilder->CreateRebounceWall(_gamingCamera->view_Rect(), offsetY());
    }
    // The managers receive raw pointers to these relays, so the relays must exist before a manager
    // is created and must stay in place while it lives.
    _blockMgrEventProxy = std::make_shared<BlockMgrEventProxy>();
    _ballMgrEventProxy = std::make_shared<BallMgrEventProxy>();
    CreateBallMgr();
    // The handlers hold a bare this, which relies on the relay not firing once the scene that owns
    // it is gone.
    _recycleHandle = _ballMgrEventProxy->onRecycledAllBall.Add([this] { NotifyRecycleAllBalls(); });
    _shootHandle = _ballMgrEventProxy->onChangeShootState.Add(
        [this](bool begin, bool extra) { NotifyChangeShootState(begin, extra); });
    if (auto audio = V::AudioModule()) audio->Play(MyDefine::GAMESCENE_AUDIO);
}

template <class T>
static bool LiveLogic(const std::shared_ptr<T>& p) {
    // A pointer can still refer to an object whose DoDestroy has already run, so null is not the
    // only case to exclude.
    return p && !p->isDestroyed();
}

void GamingScene::DoUpdate() {
    GameScene::DoUpdate();
    if (LiveLogic(_ballMgr)) _ballMgr->DoUpdate();
    // Tested only after the balls have updated, so a level closed during that update is not ticked
    // again. The other frame passes keep the same order.
    if (LiveLogic(_blockMgr)) _blockMgr->DoUpdate();
}

void GamingScene::DoFixedUpdate() {
    GameScene::DoFixedUpdate();
    if (LiveLogic(_ballMgr)) _ballMgr->DoFixedUpdate();
    if (LiveLogic(_blockMgr)) _blockMgr->DoFixedUpdate();
}

void GamingScene::DoLateUpdate() {
    GameScene::DoLateUpdate();
    if (LiveLogic(_ballMgr)) _ballMgr->DoLateUpdate();
    if (LiveLogic(_blockMgr)) _blockMgr->DoLateUpdate();
}

void GamingScene::DoOnGUI() {
    GameScene::DoOnGUI();
    if (LiveLogic(_ballMgr)) _ballMgr->DoOnGUI();
    if (LiveLogic(_blockMgr)) _blockMgr->DoOnGUI();
}

void GamingScene::DoDestroy() {
    // A repeated call skips the teardown and goes straight to the base class.
    if (!isDestroyed()) {
        // The managers go first, while the relays they point to and the canvas they were given
        // still exist.
        DestroyBallMgr();
        DestroyBlockMgr();
        auto effects = _allEffectEntity;
        for (auto& e : effects)
            if (LiveLogic(e)) e->DoDestroy();
        _allEffectEntity.clear();
        if (baseZKQSceneBuilder && !baseZKQSceneBuilder->isDodestroyed()) baseZKQSceneBuilder->Dodestroy();
        baseZKQSceneBuilder.reset();
        for (auto& [type, cam] : _type2LCameraDict)
            if (LiveLogic(cam)) cam->DoDestroy();
        _type2LCameraDict.clear();
        _gamingCamera.reset();
    }
    GameScene::DoDestroy();
}

// ---- managers

void GamingScene::CreateBlockMgr(BlockMgrType type, int key) {
    // Prop listeners last for one level: whoever wants onUseProp has to subscribe after this call.
    onUseProp.Clear();
    // The old manager is taken down before the new one is given the same canvas and relay.
    DestroyBlockMgr();
    _blockMgr = BounceFactory::TryCreateBlockMgrByType(
        type, baseZKQSceneBuilder ? baseZKQSceneBuilder->TF3DCanvas() : nullptr, this, key,
        _blockMgrEventProxy.get());
}

void GamingScene::DestroyBlockMgr() {
    if (LiveLogic(_blockMgr)) _blockMgr->DoDestroy();
    _blockMgr.reset();
}

void GamingScene::CreateBallMgr() {
    DestroyBallMgr();
    _ballMgr = std::make_shared<BallMgr>(baseZKQSceneBuilder ? baseZKQSceneBuilder->TF3DCanvas() : nullptr,
                                         this, _ballMgrEventProxy.get());
}

void GamingScene::DestroyBallMgr() {
    if (LiveLogic(_ballMgr)) _ballMgr->DoDestroy();
    _ballMgr.reset();
}

// ---- level operations

bool GamingScene::StartGame(BlockMgrType type, int key) {
    LogInfo("GamingScene StartGame " + std::to_string(key));
    _restored = false;
    CreateBlockMgr(type, key);
    // After a refusal the board has no level at all: CreateBlockMgr dropped the previous one and
    // LevelCanStart the new one.
    if (!LevelCanStart(key)) return false;
    return RestartGame();
}

bool GamingScene::LevelCanStart(int key) {
    // An empty reason means the level can be played; a null manager gets a reason of its own and
    // so is refused as well.
    const std::string why = _blockMgr ? _blockMgr->CannotStartReason() : "no block manager for it";
    if (why.empty()) return true;
    engine::Log::Error("GamingScene level " + std::to_string(key) + " not started: " + why);
    DestroyBlockMgr();
    if (auto ui = V::UIModule())
        ui->OpenPanel<MErrorTipPanel>(
            false, nullptr, {ErrorTipArgs(VTools::GetLanguageText(LEVEL_NOT_STARTED_TEXT), nullptr)});
    return false;
}

bool GamingScene::RestartGame() {
    // With either manager absent there is nothing to restart, so the player is sent home and the
    // caller gets false.
    if (!_ballMgr || !_blockMgr) {
        CloseGameAndToHomePanel(true);
        return false;
    }
    DestroyAllEffect();
    Deal2ClearAllMsg(true, false);
    // Left set, this flag would make EntityContactFailLine ignore the blocks of the new run.
    _isFailing = false;
    // The blocks restart first because the number they return is what the ball manager restarts
    // with.
    const int n = _blockMgr->RestartGame();
    _ballMgr->RestartGame(n);
    _ballMgr->prepareNextLine();
    return true;
}

bool GamingScene::RestoreGame(BlockMgrType type, int key) {
    LogInfo("GamingScene RestoreGame " + std::to_string(key));
    _restored = true;
    CreateBlockMgr(type, key);
    if (!LevelCanStart(key)) return false;
    // A restore is a step back made on a fresh block manager, so both share one way of rebuilding
    // the field.
    Back2LastStep();
    return true;
}

void GamingScene::Back2LastStep() {
    // A failure being dealt with is over once the field is rebuilt.
    _isFailing = false;
    if (_ballMgr && _blockMgr) {
        int ballCount = 0, tempBallCount = 0;
        float positionX = 0;
        // This copy keeps the manager alive through the call even if _blockMgr is replaced
        // meanwhile; backStepRestarted is read from it afterwards.
        auto blockMgr = _blockMgr;
        blockMgr->Deal2BackLastStep(ballCount, tempBallCount, positionX);
        // Without a saved record the level was restarted instead: the balls are set already.
        if (!blockMgr->backStepRestarted()) {
            _ballMgr->Deal2BackLastStep(ballCount, positionX);
            // The 1 is the number of turns passed for the temporary balls.
            _ballMgr->AddTempBalls(tempBallCount, 1);
        }
    } else {
        LogInfo("出现异常");
    }
    Deal2UpdateGameUIInfo();
}

// The last ball coming back ends the turn; false means that the next line is wanted too.
void GamingScene::NotifyRecycleAllBalls() { Deal2EndOfTurn(false); }

void GamingScene::NotifyChangeShootState(bool isBeginShoot, bool) {
    // Only the beginning of a shot matters here, as the end of the turn arrives through the
    // recycle event.
    if (!isBeginShoot) return;
    LogInfo("OnShootBall");
    if (_blockMgr) _blockMgr->CalculateCrashedScore(0, {}, true);
}

void GamingScene::Deal2EndOfTurn(bool saveOnly) {
    if (!_blockMgr) return;
    bool finished = false;
    _blockMgr->Deal2EndOfTurn(gameSceneKey(), finished);
    // A finished level is dealt with even when saveOnly is set; that flag only holds back the next
    // line.
    if (finished) {
        Deal2FinishedGame();
    } else if (!saveOnly) {
        CreateNextLine({});
    }
}

void GamingScene::CreateNextLine(const ObjectArray&) {
    if (_blockMgr) _blockMgr->CreateNextLineBlocks();
    if (_ballMgr) _ballMgr->prepareNextLine();
}

void GamingScene::EntityContactFailLine(engine::Collider2D* collider) {
    engine::GameObject* go = collider ? collider->gameObject() : nullptr;
    if (!go) return;
    const int layer = go->layer();
    if (layer == MyDefine::LayerBall || layer == MyDefine::LayerBallPre) {
        if (!_ballMgr) return;
        Ball* ball = _ballMgr->GetEntityByGameObjectID(go);
        // The collider may belong to a child of the ball's object, so the direct parent is tried
        // as well, but nothing higher.
        if (!ball && go->transform().parent())
            ball = _ballMgr->GetEntityByGameObjectID(go->transform().parent()->gameObject());
        if (ball) _ballMgr->DownBall(ball);
    } else if (layer == MyDefine::LayerBlock && !_isFailing) {
        // Checked before the flag is set, so a block merely passing through leaves later contacts
        // able to fail the level.
        if (!BlockSettlesOnFailLine(go->transform())) return;
        // Several blocks can reach the line together: of five that settle, the first starts the
        // failure and the other four are ignored until a restart, a step back or a revive clears
        // the flag.
        _isFailing = true;
        FailedCheck(&go->transform());
    }
}

bool GamingScene::BlockSettlesOnFailLine(const engine::Transform& colliderTf) const {
    BaseBlock* block = _blockMgr ? _blockMgr->BlockOfCollider(&colliderTf) : nullptr;
    // A collider without a known block counts as settling. A non-null block also implies a block
    // manager, so the second half can use it unchecked.
    return !block || _blockMgr->SettlesOnFailLine(block->row());
}

void GamingScene::FailedCheck(engine::Transform* transform) {
    LogInfo("游戏失败！");
    isTouching = false;
    // A revive is offered only in state 1 and with a video available; without a UI module to show
    // the offer, the game ends as usual.
    if (_blockMgr && _blockMgr->ReviveState() == 1 && HasReviveVideo()) {
        if (auto ui = V::UIModule()) {
            engine::Ref<engine::Transform> tf(transform);
            // The panel may call back after the scene is gone; the weak pointer then makes the
            // action do nothing.
            std::weak_ptr<VLogic> weak = weak_from_this();
            auto action = [weak, tf] {
                if (auto self = LogicCast<GamingScene>(weak.lock())) self->ReviveGame(tf.get());
            };
            ui->OpenPanel<MRevivePanel>(false, nullptr,
                                        {MRevivePanel::ReviveArgs(_blockMgr->ReviveState(), action)});
            // _isFailing is still set here, so further blocks on the line do not open a second
            // panel.
            return;
        }
    }
    Deal2OverGame();
}

void GamingScene::ReviveGame(engine::Transform* transform) {
    if (_blockMgr) {
        bool finished = false;
        if (_blockMgr->Deal2ReviveGame(transform, finished)) LogInfo("游戏复活调用成功！");
        // The revive can itself finish the level; only a level that goes on gets its balls readied
        // and its progress saved.
        if (finished) {
            Deal2FinishedGame();
        } else {
            if (_ballMgr) _ballMgr->prepareNextLine();
            _blockMgr->Deal2SaveGameProcess();
        }
    }
    // Cleared last, so a block contact during the revive does not start another failure.
    _isFailing = false;
}

void GamingScene::Deal2OverGame() {
    // The block manager handles the loss before Deal2ClearAllMsg clears it, and the save check
    // follows once both are done.
    if (_blockMgr) _blockMgr->Deal2FailedGame();
    Deal2ClearAllMsg(true, true);
    CheckAndBackupData();
}

void GamingScene::Deal2FinishedGame() {
    if (_blockMgr) _blockMgr->Deal2FinishedGame();
    // Same order as after a loss, but showEffect is off.
    Deal2ClearAllMsg(true, false);
    CheckAndBackupData();
}

void GamingScene::Deal2ClearAllMsg(bool clearPrefs, bool showEffect) {
    if (_blockMgr) _blockMgr->Deal2ClearAllMsg(clearPrefs, showEffect);
    if (_ballMgr) _ballMgr->Deal2ClearAllMsg();
}

void GamingScene::CheckAndBackupData() {
    if (!_mZV3DataCheck) return;
    const int code = _mZV3DataCheck->CheckAndBackupZV3Data();
    // Zero means there is nothing to report; other codes are shown to the player.
    if (code == 0) return;
    if (auto ui = V::UIModule())
        ui->OpenPanel<MDataErrorPanel>(true, nullptr, {MDataErrorPanel::ErrorCode(code)});
}

void GamingScene::CloseGameAndToHomePanel(bool AutoClose) {
    // Leaving passes false for clearPrefs, unlike a restart, a loss or a win.
    Deal2ClearAllMsg(false, false);
    if (AutoClose)
        if (auto ui = V::UIModule())
            ui->ClosePanel<MGamePanel>(false, [](const VPanelPtr&) {
                // Home opens only once the game panel has closed, and the UI module is fetched
                // again because it may be gone by then.
                if (auto u = V::UIModule()) u->OpenPanel<MHomePanel>(true);
            });
    DestroyBlockMgr();
}

void GamingScene::Deal2UpdateGameUIInfo() {
    if (_ballMgr) _ballMgr->Deal2UpdateGameUIInfo();
    if (_blockMgr) _blockMgr->Deal2UpdateGameUIInfo();
}

void GamingScene::UpdateUIMessage() {
    if (_ballMgr) _ballMgr->UpdateUIMessage();
    if (_blockMgr) _blockMgr->UpdateUIMessage();
}

// ---- props

void GamingScene::Deal2RecycleAllBalls() {
    if (_ballMgr) _ballMgr->RecycleAllBall();
}

bool GamingScene::Deal2AddTempBalls(int, int turns) {
    // The amount comes from the current ball count, not from the first argument: with 20 balls, 20
    // temporary ones are requested. Progress is saved only if the ball manager accepts.
    if (!_ballMgr || !_ballMgr->AddTempBalls(_ballMgr->ballsCount(), turns)) return false;
    if (_blockMgr) _blockMgr->Deal2SaveGameProcess();
    return true;
}

void GamingScene::Deal2Back2LastStep() { Back2LastStep(); }

void GamingScene::FinishedOrSaveAfterProp() {
    if (!_blockMgr) return;
    // A prop changes the board outside the normal end of turn, so the finish has to be tested
    // here.
    if (_blockMgr->Deal2JudgeGameFinished()) {
        // Finished through a prop: the same ending as any finish, save check included.
        Deal2FinishedGame();
    } else {
        _blockMgr->Deal2SaveGameProcess();
    }
}

void GamingScene::Deal2HitAllBlock() {
    auto effect = VGameObject::Create<VEffect>(MyDefine::THUNDER_EFFECT, true);
    if (engine::Transform* t = effect->transform()) t->setPosition({0, 0, 0});
    // Being in the list is what gets the effect updated each frame and destroyed with the scene.
    AddEffect(effect);
    if (_blockMgr) _blockMgr->DestroyHalfBlocks();
    FinishedOrSaveAfterProp();
}

void GamingScene::DealCrashRandomColumn() {
    if (!_blockMgr) return;
    // A column of this board, whatever its width.
    const int columns = std::max(1, _blockMgr->attributes().GridColumn);
    // The lower limit of 1 on columns keeps the upper bound at 0 or more, even for a grid that
    // reports no columns.
    _blockMgr->DestroyBlocksByColumn(engine::Random::Range(0, columns - 1));
}

void GamingScene::Deal2CrashLowestRowBlock(int count) {
    if (_blockMgr) _blockMgr->CrashLowestRowBlock(count);
    FinishedOrSaveAfterProp();
}

bool GamingScene::Deal2ChangeBlocksToBoomBlock() { return _blockMgr && _blockMgr->ChangeBlocksToBoomBlock(); }

void GamingScene::OnUseProp(int key) {
    // With no listener added since the last CreateBlockMgr, the index is dropped.
    if (onUseProp) onUseProp(key);
}

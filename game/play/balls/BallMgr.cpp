/*
 * Runs a turn from aiming to the last ball's return. DoLateUpdate passes touches to the aim
 * strategy and, once ShootBall has opened the stream, releases balls one by one; DoUpdate updates
 * the balls already out. The first shot ball down fixes _aimPosition and the others glide there;
 * after the last report FinishGathering calls in the spawned balls, and OnRecycleAllBall ends the
 * turn. _turnRunning tells a running shot from the pause after temporary balls, as _isReady is
 * false in both. _allBallEntityList holds the balls to update, while the shooting and additional
 * lists track who has yet to report.
 */
#include "game/play/balls/BallMgr.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bridges/TolvicSDKUtil.h"
#include "engine/anim/Tween.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Screen.h"
#include "framework/core/V.h"
#include "framework/core/VRefs.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"
#include "game/play/BallMgrEventProxy.h"
#include "game/play/GamingCamera.h"
#include "game/play/GamingScene.h"
#include "game/play/aim/ArrowLine.h"

using engine::Vec2;

namespace {

// The maker SDK's player level of a first shot.
constexpr int FIRST_SHOT_PLAYER_LEVEL = 6;

std::shared_ptr<MArchiveModule> Archive() { return framework::V::ArchiveModule<MArchiveModule>(); }

float StandSize(int key) {
    auto sheet = framework::V::SheetData<framework::BallSheetData>();
    auto row = sheet ? sheet->GetRowData(key, false) : nullptr;
    return row ? row->standSize : 0.f;
}

}  // namespace

void AddTempBallTextEffect::BeginShowEffect(int begincount, int addcount) {
    _textEffectShowing = true;
    _preBallCount = begincount;
    _addBallCount = addcount;
    _maxBallCount = begincount + addcount;
}

// The step is rounded up, so the count moves by at least one a frame: for 100 balls at 1/60 s it
// is ceil(1.67) = 2, which takes 50 frames. The last step is cut to the exact total. Unscaled time
// keeps the pace when play is sped up.
void AddTempBallTextEffect::DoUpdate() {
    framework::VLogic::DoUpdate();
    if (!_textEffectShowing) return;
    _preBallCount +=
        static_cast<int>(std::ceil(engine::Time::unscaledDeltaTime() * static_cast<float>(_addBallCount)));
    if (_preBallCount >= _maxBallCount) {
        _preBallCount = _maxBallCount;
        _textEffectShowing = false;
    }
    onUpdateTextEffect(_preBallCount);
}

// _root must exist before anything is put under it, and _arrowLine before NotifyChangeAimStrategy
// hands it to a strategy. The archive handlers capture this, so DoDestroy has to remove them by
// the handles kept here.
BallMgr::BallMgr(engine::Transform* parent, GamingScene* scene, BallMgrEventProxy* eventProxy)
    : _gamingScene(scene), _eventProxy(eventProxy) {
    _speedStrategy = std::make_unique<APlanAddSpeedStrategy>();
    _speedStrategy->onChangeTimeScale.Add([this](int speed) {
        if (_eventProxy) _eventProxy->NotifyChangeTimeScale(speed);
    });
    _ballCountTextEffect = std::make_shared<AddTempBallTextEffect>();
    _ballCountTextEffect->onUpdateTextEffect.Add([this](int count) { UpdateAddBallTextEffect(count); });
    _helperCompDriver.push_back(_ballCountTextEffect);
    _ballKey = DEFAULT_BALL_KEY;
    _ballSize = StandSize(_ballKey);
    _downLinePosition = WorkOutDownLine();
    _root = engine::GameObject::Create("BallMgr");
    if (parent) _root->transform().SetParent(parent, false);
    _root->transform().setPosition({_downLinePosition.x, _downLinePosition.y, 0});
    _arrowLine = framework::VGameObject::Create<ArrowLine>(scene);
    PutUnderRoot(*_arrowLine);
    _arrowLine->SetVisible(false);
    _helperCompDriver.push_back(_arrowLine);
    CreateBaseBall();
    auto archive = Archive();
    NotifyChangeAimStrategy(archive ? archive->BallMgrCtrl() : 1);
    if (archive) {
        _skinHandle = archive->onChangePrecentBallKey.Add([this](int key) { OnUpdateBallKey(key); });
        _ctrlHandle = archive->onBallMgrCtrlChange.Add([this](int type) { NotifyChangeAimStrategy(type); });
    }
}

engine::Transform* BallMgr::transform() const { return _root ? &_root->transform() : nullptr; }

void BallMgr::PutUnderRoot(framework::VGameObject& entity) {
    // Each entity has an object of its own; a given object would be the entity's, not its parent.
    if (engine::Transform* t = entity.transform(); t && _root) t->SetParent(&_root->transform(), true);
}

// The line where balls come to rest lies half a view height below offsetY: an offset of 0 and a
// height of 20 give y = -10. Without a camera the height comes from the block rows; without a
// scene the result is the origin.
Vec2 BallMgr::WorkOutDownLine() const {
    if (!_gamingScene) return {};
    float height = 0;
    if (GamingCamera* cam = _gamingScene->gamingCamera())
        height = cam->view_Rect().height;
    else if (auto row = _gamingScene->sceneRowData())
        height = row->blockSize.y * static_cast<float>(row->maxContentRow);
    return {0, _gamingScene->offsetY() - height * 0.5f};
}

template <class T>
void BallMgr::AutoSetActive(const std::shared_ptr<T>& entity, bool isActive) {
    if (!entity || entity->isDestroyed()) return;
    if (engine::GameObject* go = entity->gameobject()) go->SetActive(isActive);
}

bool BallMgr::IsShown(const std::shared_ptr<Ball>& ball) {
    return ball && !ball->isDestroyed() && ball->gameobject() && ball->gameobject()->activeSelf();
}

void BallMgr::PlaceBall(const std::shared_ptr<Ball>& ball, Vec2 p) {
    if (ball && !ball->isDestroyed()) ball->SetPosition2D(p);
}

// Makes a hidden marker ball. It is driven through _helperCompDriver and does not enter
// _allBallEntityList, so the lookups by game object do not find it.
std::shared_ptr<Ball> BallMgr::CreateTAGBall(const char* /*name*/) {
    auto ball = framework::VGameObject::Create<Ball>(_gamingScene, this, _ballKey, false, BallState::normal);
    PutUnderRoot(*ball);
    if (engine::GameObject* go = ball->gameobject()) {
        go->setLayer(0);
        go->SetActive(false);
    }
    return ball;
}

void BallMgr::CreateBaseBall() {
    for (auto* marker : {&_arrowBall, &_downBall}) {
        if (!*marker) continue;
        auto logic = std::static_pointer_cast<framework::VLogic>(*marker);
        // The old marker leaves the driver list before it is replaced, or dead entries would pile
        // up there with each skin change.
        std::erase(_helperCompDriver, logic);
        if (!(*marker)->isDestroyed()) (*marker)->DoDestroy();
    }
    _arrowBall = CreateTAGBall("arrowBall");
    _downBall = CreateTAGBall("downBall");
    _helperCompDriver.push_back(_arrowBall);
    _helperCompDriver.push_back(_downBall);
}

// Assigning destroys the strategy in use, so no pointer to it may be kept across this call. The
// limits are worked out here from the present screen height; ViewHeight stays 0 without a camera.
void BallMgr::NotifyChangeAimStrategy(int type) {
    _ctrlType = type;
    AimStrategyArgs args{TopRateLimit(), DownRateLimit(), 0};
    if (_gamingScene && _gamingScene->gamingCamera())
        args.ViewHeight = _gamingScene->gamingCamera()->view_Rect().height;
    if (type == 1)
        _aimStrategy = std::make_unique<DrawLineAimStrategy>(this, _arrowLine, args);
    else
        _aimStrategy = std::make_unique<PointAimStrategy>(this, _arrowLine, args);
    if (_arrowLine) _arrowLine->setLineRenderState(type == 1);
    if (auto archive = Archive()) _aimStrategy->UpdatePlayCount(archive->PlayChallengeTrack());
}

void BallMgr::OnUpdateBallKey(int key) {
    if (key == _ballKey) {
        engine::Log::Info("不需要切换皮肤");
        return;
    }
    _ballKey = key;
    _ballSize = StandSize(key);
    const bool alive = _arrowBall && !_arrowBall->isDestroyed() && _downBall && !_downBall->isDestroyed();
    if (!alive) {
        engine::Log::Error("some error happen in OnUpdateBallKey");
        CreateBaseBall();
        return;
    }
    // Read before CreateBaseBall destroys the markers and then given to the new ones, so a skin
    // change leaves the launcher where it was. Balls already out keep their old key.
    const bool arrowShown = IsShown(_arrowBall), downShown = IsShown(_downBall);
    const Vec2 arrowAt = _arrowBall->position2D(), downAt = _downBall->position2D();
    CreateBaseBall();
    PlaceBall(_arrowBall, arrowAt);
    PlaceBall(_downBall, downAt);
    AutoSetActive(_arrowBall, arrowShown);
    AutoSetActive(_downBall, downShown);
}

float BallMgr::TopRateLimit() const {
    return _gamingScene ? _gamingScene->TopRate * static_cast<float>(engine::Screen::height()) : 0.f;
}

float BallMgr::DownRateLimit() const {
    return _gamingScene ? _gamingScene->DownRate * static_cast<float>(engine::Screen::height()) : 0.f;
}

// Turns y over before asking the camera: y = 100 on a 1920-pixel screen becomes 1820.
Vec2 BallMgr::GetScreenToWorldPoint(Vec2 screenPoint) const {
    GamingCamera* cam = _gamingScene ? _gamingScene->gamingCamera() : nullptr;
    if (!cam) return {};
    auto w = cam->ScreenToWorldPoint(
        {screenPoint.x, static_cast<float>(engine::Screen::height()) - screenPoint.y});
    return {w.x, w.y};
}

// Despite its name this returns a screen point, with y turned over so that it matches the input of
// GetScreenToWorldPoint.
Vec2 BallMgr::GetBaseBallWorldPosition() const {
    GamingCamera* cam = _gamingScene ? _gamingScene->gamingCamera() : nullptr;
    if (!cam) return {};
    Vec2 s = cam->WorldToScreenPoint({_ballCountUIPosition.x, _ballCountUIPosition.y, 0});
    return {s.x, static_cast<float>(engine::Screen::height()) - s.y};
}

void BallMgr::SetGamingSceneTouchingState(bool state) {
    if (_gamingScene) _gamingScene->isTouching = state;
}

void BallMgr::NotifyBallPosition(int count, int extra) {
    if (_eventProxy) _eventProxy->NotifyChangeBallPositionUI(count, extra, _ballCountUIPosition);
}

// Id 0 means that no pause is pending. A shot or reset has to call this, since a late callback
// would set _isReady in the middle of it.
void BallMgr::CancelTempBallPause() {
    if (_tempBallPauseId == 0) return;
    if (auto callbacks = framework::V::CallBackModule()) callbacks->RemoveCallBack(_tempBallPauseId);
    _tempBallPauseId = 0;
}

void BallMgr::RestartGame(int ballsCount) {
    RestartGame();
    _ballsCount = ballsCount;
    NotifyBallPosition();
}

// Deal2ClearAllMsg goes first because it hides the markers and clears _isReady, which are set anew
// below. The skin comes before the position, as it may change _ballSize: with the line at -10 and
// a size of 0.5 the launcher rests at -9.75.
void BallMgr::RestartGame() {
    Deal2ClearAllMsg();
    if (auto archive = Archive()) OnUpdateBallKey(archive->PrecentBallKey());
    _isReady = true;
    AutoSetActive(_arrowBall, true);
    AutoSetActive(_downBall, false);
    _downLinePosition = WorkOutDownLine();
    if (_root) _root->transform().setPosition({_downLinePosition.x, _downLinePosition.y, 0});
    _ballCountUIPosition = _downLinePosition + Vec2{0, _ballSize * 0.5f};
    PlaceBall(_arrowBall, _ballCountUIPosition);
    if (auto archive = Archive()) _aimStrategy->UpdatePlayCount(archive->PlayChallengeTrack());
}

// _ballCountUIPosition is kept, so the next shot leaves from where this one gathered. A zero
// _aimPosition stands for no ball landed yet. With the lists emptied, a late report from this turn
// counts for nothing.
void BallMgr::prepareNextLine() {
    _isReady = true;
    _turnRunning = false;
    _aimPosition = {};
    _allShootingBallList.clear();
    _additionalBallList.clear();
    _speedStrategy->ResetState();
    _aimStrategy->ResetTimeCounter();
    NotifyBallPosition();
}

void BallMgr::ShootBall(float angle, IAimStrategy* aimStrategy) {
    if (aimStrategy != _aimStrategy.get())
        throw std::logic_error("ShootBall from a strategy that is not in use");
    // A pause callback still waiting would set _isReady during the shot, and ShootBallOneByOne
    // would then stop the stream.
    CancelTempBallPause();
    _aimPosition = {};
    _isReady = false;
    _turnRunning = true;
    _speedStrategy->BeginTiming();
    _shootBallArgs.SetBeginShoot(angle, _ballsCount + _extraBallsCount);
    if (_eventProxy) _eventProxy->NotifyChangeShootState(true, true);
    if (auto archive = Archive(); archive && archive->MFirstShootBall() && archive->MPlayGameTime() >= 0) {
        TolvicSDKUtil::TolvicUMSetPlayerLevel(FIRST_SHOT_PLAYER_LEVEL);
        archive->MFirstShootBall(false);
    }
}

std::shared_ptr<Ball> BallMgr::MakeBall(bool isNewBall) {
    auto ball =
        framework::VGameObject::Create<Ball>(_gamingScene, this, _ballKey, isNewBall, BallState::normal);
    PutUnderRoot(*ball);
    _allBallEntityList.push_back(ball);
    return ball;
}

void BallMgr::ShootBallOneByOne() {
    _shootBallArgs.AddShootTimeClock(engine::Time::deltaTime());
    if (_isReady) {
        _shootBallArgs.SetStopShoot();
        engine::Log::Error("Error");
        return;
    }
    if (!_shootBallArgs.IsNextShootDue()) return;
    // shootedBallCount holds the balls still to leave and is tested after the decrement: from 3,
    // the ticks give 2, 1 and 0 with a ball each, and a fourth gives -1 and ends the stream. The
    // stream thus stays open for one interval after its last ball.
    _shootBallArgs.ReduceShootedBallCount();
    _shootBallArgs.SetNextShootTime();
    if (_shootBallArgs.shootedBallCount < 0) {
        _shootBallArgs.SetStopShoot();
        AutoSetActive(_arrowBall, false);
        // Every ball of the stream came back before it ended: the stream's end is the turn's.
        if (_allShootingBallList.empty()) {
            FinishGathering();
            return;
        }
    } else {
        auto ball = MakeBall(false);
        _allShootingBallList.push_back(ball);
        // The whole stream starts from _ballCountUIPosition, even after its first ball has landed
        // elsewhere; that is why DownBall writes only _aimPosition.
        ball->ShootInGame(_shootBallArgs.shootAngle, _ballCountUIPosition);
    }
    // The extra balls leave first.
    const int r = _shootBallArgs.shootedBallCount;
    // With 5 balls and 2 extra, 6 left to leave show as 5 and 1, and 4 left as 4 and 0.
    if (_ballsCount < r)
        NotifyBallPosition(_ballsCount, r - _ballsCount);
    else
        NotifyBallPosition(r, 0);
}

void BallMgr::CorrectDownBallPosition(Ball* ball) {
    Vec2 p = ball->position2D();
    ball->SetPosition2D({p.x, _downLinePosition.y + _ballSize * 0.5f});
}

void BallMgr::DownBall(Ball* ball) {
    if (!ball || _isReady) return;
    CorrectDownBallPosition(ball);
    // A spawned ball is only parked on the line; it waits there until FinishGathering sends it in.
    if (ball->isNewBall()) {
        if (auto* body = ball->rigidbody2D()) body->setVelocity({0, 0});
        return;
    }
    // The first shot ball down sets the landing point: at x = 1.2, with the line at -10 and a size
    // of 0.5, it is (1.2, -9.75). The marker check covers a landing point that really is (0, 0),
    // which by itself would look like none.
    if (!IsShown(_downBall) && _aimPosition.x == 0 && _aimPosition.y == 0) {
        _aimPosition = {ball->position2D().x, _downLinePosition.y + _ballSize * 0.5f};
        PlaceBall(_downBall, _aimPosition);
        AutoSetActive(_downBall, true);
    }
    ball->NeedToDown(false, _aimPosition);
}

void BallMgr::CheckShootingBallRecycle(Ball* ball) {
    auto it = std::find_if(_allShootingBallList.begin(), _allShootingBallList.end(),
                           [ball](const auto& b) { return b.get() == ball; });
    // A second report, or one from a ball of an earlier turn, must not end a turn again.
    if (it == _allShootingBallList.end()) return;
    _allShootingBallList.erase(it);
    // A ball back before the stream has ended is not the shot's last: the rest are still to
    // leave the launcher.
    if (!_allShootingBallList.empty() || _shootBallArgs.isShooting) return;
    FinishGathering();
}

// Moves the launch point to where the balls gathered. The arrow marker is placed before the down
// marker is hidden, because IsShown decides which position it takes. With spawned balls still out,
// the turn ends later, in CheckAdditionalBallRecycle.
void BallMgr::FinishGathering() {
    _ballCountUIPosition = _aimPosition;
    PlaceBall(_arrowBall, IsShown(_downBall) ? _downBall->position2D() : _ballCountUIPosition);
    AutoSetActive(_arrowBall, true);
    AutoSetActive(_downBall, false);
    if (_additionalBallList.empty())
        OnRecycleAllBall();
    else
        RecycleNewBall(_aimPosition);
}

// Each spawned ball becomes a lasting one: 20 balls with 3 spawned make 23 for the next shot.
// NeedToDown only records the recall, so the list does not change under the loop.
void BallMgr::RecycleNewBall(Vec2 aimPosition) {
    for (const auto& b : _additionalBallList) {
        b->NeedToDown(false, aimPosition);
        ++_ballsCount;
    }
}

void BallMgr::CheckAdditionalBallRecycle(Ball* ball) {
    auto it = std::find_if(_additionalBallList.begin(), _additionalBallList.end(),
                           [ball](const auto& b) { return b.get() == ball; });
    if (it == _additionalBallList.end()) return;
    _additionalBallList.erase(it);
    // Spawned balls still falling wait for the shot's last ball.
    if (_additionalBallList.empty() && _allShootingBallList.empty() && !_shootBallArgs.isShooting)
        OnRecycleAllBall();
}

void BallMgr::OnRecycleAllBall() {
    // Dropped before the handlers run, so that a RecycleAllBall made from one of them does
    // nothing.
    _turnRunning = false;
    RemoveAddTempBall();
    NotifyBallPosition();
    if (_eventProxy) {
        // The scene ends the turn here; the next row is placed and prepareNextLine runs first.
        if (_eventProxy->onRecycledAllBall) _eventProxy->onRecycledAllBall();
        _eventProxy->NotifyChangeShootState(false, true);
    }
}

// Counts finished turns: with 2 turns the first call leaves 1 and keeps the balls, the second
// reaches 0 and takes them back. Balls gained from spawned ones stay. The value -1 means there is
// nothing to count.
void BallMgr::RemoveAddTempBall() {
    if (_tempAddBallTurns < 1) return;
    if (--_tempAddBallTurns > 0) return;
    _ballsCount -= _tempAddBallCount;
    _tempAddBallCount = 0;
    _tempAddBallTurns = -1;
    engine::Log::Info("回收临时的球球");
}

void BallMgr::RecycleAllBall() {
    // Nothing to call back between turns (the pause after temporary balls included).
    if (_isReady || !_turnRunning) return;
    // Stopping the stream first keeps the unshot balls back and lets CheckShootingBallRecycle end
    // the turn with the last ball; while isShooting is set it would not.
    _shootBallArgs.SetStopShoot();
    if (IsShown(_downBall)) {
        _aimPosition = _downBall->position2D();
        PlaceBall(_arrowBall, _aimPosition);
        AutoSetActive(_arrowBall, true);
        AutoSetActive(_downBall, false);
        _ballCountUIPosition.x = _arrowBall->position2D().x;
    } else {
        PlaceBall(_arrowBall, _ballCountUIPosition);
        _aimPosition = _ballCountUIPosition;
        AutoSetActive(_arrowBall, true);
        AutoSetActive(_downBall, false);
    }
    NotifyBallPosition(0, 0);
    // A ball destroyed without landing would never report: it must not hold the turn open.
    auto gone = [](const std::shared_ptr<Ball>& b) { return !b || b->isDestroyed(); };
    std::erase_if(_allShootingBallList, gone);
    std::erase_if(_additionalBallList, gone);
    if (_allShootingBallList.empty()) {
        // Recalled before the first ball left (or with none left out): the turn ends now.
        FinishGathering();
        return;
    }
    // Spawned balls are not called here; FinishGathering brings them in once the shot ones are
    // back.
    for (const auto& b : std::vector<std::shared_ptr<Ball>>(_allShootingBallList))
        b->NeedToDown(false, _aimPosition);
}

bool BallMgr::AddTempBalls(int count, int turns) {
    // Only between shots: the pause below must never make the manager ready mid-turn.
    if (count <= 0 || _tempAddBallCount > 0 || _shootBallArgs.isShooting || !_isReady) return false;
    _tempAddBallCount = count;
    _tempAddBallTurns = turns;
    ShowAddBallAnimation();
    // Must run before _ballsCount grows below: adding 5 to 20 then shows a count from 20 to 25.
    _ballCountTextEffect->BeginShowEffect(_ballsCount, count);
    _isReady = false;
    CancelTempBallPause();
    if (auto callbacks = framework::V::CallBackModule()) {
        // The callback holds a weak reference, so the pause does not keep a dropped manager alive.
        // It zeroes the id because it has already run and there is nothing left to cancel.
        std::weak_ptr<framework::VLogic> weak = weak_from_this();
        _tempBallPauseId = callbacks->AddCallBack(
            TEMP_BALL_PAUSE, framework::RegisterEvent([weak](const framework::ObjectArray&) {
                auto self = std::static_pointer_cast<BallMgr>(weak.lock());
                if (!self || self->isDestroyed()) return;
                self->_tempBallPauseId = 0;
                self->_isReady = true;
            }));
    } else {
        _isReady = true;
    }
    _ballsCount += count;
    engine::Log::Info("加球后的数量为 = " + std::to_string(_ballsCount));
    return true;
}

void BallMgr::ShowAddBallAnimation() {
    if (_gamingScene) {
        auto effect = framework::VGameObject::Create<framework::VEffect>(ADD_BALL_EFFECT, true);
        if (engine::Transform* t = effect->transform())
            t->setPosition({_ballCountUIPosition.x, _ballCountUIPosition.y, -2});
        _gamingScene->AddEffect(effect);
    }
    // An even number of yoyo loops ends at the starting scale; 10 of 0.06 s take 0.6 s after the
    // delay.
    if (_arrowBall && !_arrowBall->isDestroyed())
        if (engine::Transform* t = _arrowBall->transform())
            engine::Tweens::Scale(*t, {1.25f, 1.25f, 1}, 0.06f)
                ->SetLoops(10, engine::LoopType::Yoyo)
                ->SetDelay(0.2f);
}

void BallMgr::UpdateAddBallTextEffect(int precount) { NotifyBallPosition(precount, _extraBallsCount); }

// Replaces the number and does not add to it. The extra balls stay out of _ballsCount and join it
// only in the total that ShootBall passes on; Deal2ClearAllMsg zeroes them.
void BallMgr::AddExtraBallsCount(int num) {
    _extraBallsCount = num;
    isAddBall = 1;
    NotifyBallPosition(_ballsCount, num);
}

void BallMgr::AddNewBall(Vec2 point, bool /*downBall*/) {
    auto ball = MakeBall(true);
    ball->SetPosition2D(point);
    _additionalBallList.push_back(ball);
}

// RestartGame zeroes the extra balls, so they are saved around it. Only x is restored; y comes
// from the line it has just worked out.
void BallMgr::Deal2BackLastStep(int ballsCount, float positionX) {
    const int extra = _extraBallsCount;
    RestartGame();
    if (extra > 0) _extraBallsCount = extra;
    _ballsCount = ballsCount;
    _ballCountUIPosition.x = positionX;
    PlaceBall(_arrowBall, _ballCountUIPosition);
    NotifyBallPosition();
}

// Either the ball's own object or its loaded model may be asked for. Destroyed balls can stay in
// the list until DoUpdate drops them, so they are skipped.
Ball* BallMgr::GetEntityByGameObjectID(int instanceId) const {
    for (const auto& e : _allBallEntityList) {
        if (!e || e->isDestroyed()) continue;
        engine::GameObject* own = e->gameobject();
        engine::GameObject* model = e->asyncGameObject();
        if ((own && own->instanceId() == instanceId) || (model && model->instanceId() == instanceId))
            return dynamic_cast<Ball*>(e.get());
    }
    return nullptr;
}

Ball* BallMgr::GetEntityByGameObjectID(const engine::GameObject* go) const {
    const framework::HandleMatch names(go);
    for (const auto& e : _allBallEntityList) {
        if (!e || e->isDestroyed()) continue;
        if (names(e->gameobjectHandle()) || names(e->asyncGameObjectHandle()))
            return dynamic_cast<Ball*>(e.get());
    }
    return nullptr;
}

void BallMgr::Deal2UpdateGameUIInfo() {
    // The last argument is false while temporary balls are held, which is also when AddTempBalls
    // refuses more.
    if (_eventProxy) _eventProxy->NotifyChangeShootState(false, _tempAddBallCount <= 0);
    NotifyBallPosition();
}

void BallMgr::UpdateUIMessage() { NotifyBallPosition(); }

// Leaves an empty field and a manager that is not ready; RestartGame makes it ready again.
// Destroyed balls remain in _allBallEntityList until DoUpdate drops them.
void BallMgr::Deal2ClearAllMsg() {
    CancelTempBallPause();
    _isReady = false;
    _turnRunning = false;
    _ballsCount = 0;
    _ballCountUIPosition = {};
    _aimPosition = {};
    _shootBallArgs.ResetAllParams();
    _extraBallsCount = 0;
    _tempAddBallCount = 0;
    _tempAddBallTurns = -1;
    _allShootingBallList.clear();
    _additionalBallList.clear();
    for (auto& e : std::vector<std::shared_ptr<BounceEntity>>(_allBallEntityList))
        if (e && !e->isDestroyed()) e->DoDestroy();
    if (_arrowLine && !_arrowLine->isDestroyed()) _arrowLine->SetVisible(false);
    AutoSetActive(_arrowBall, false);
    AutoSetActive(_downBall, false);
    if (_aimStrategy) {
        _aimStrategy->ResetShootArgs();
        _aimStrategy->ResetTimeCounter();
    }
    _speedStrategy->ResetState();
    if (_eventProxy) {
        _eventProxy->NotifyChangeShootState(false, true);
        _eventProxy->NotifyChangeBallPositionUI(0, 0, {0, 0});
    }
}

void BallMgr::DoUpdate() {
    framework::VLogic::DoUpdate();
    if (_gamingScene) _boardTouch.Update(*_gamingScene);
    // Walks a copy, because a helper's update may rebuild the markers and so change the list.
    for (auto& comp : std::vector<std::shared_ptr<framework::VLogic>>(_helperCompDriver))
        if (comp && !comp->isDestroyed()) comp->DoUpdate();
    // By index: a ball's update may end the turn, which adds to or clears this list.
    for (size_t i = 0; i < _allBallEntityList.size();) {
        // The local pointer keeps the ball alive if its own update empties the list. A ball made
        // during the pass is updated in the same pass; one that dies in its update is dropped on
        // the next.
        auto e = _allBallEntityList[i];
        if (!e || e->isDestroyed()) {
            _allBallEntityList.erase(_allBallEntityList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        e->DoUpdate();
        ++i;
    }
}

void BallMgr::DoLateUpdate() {
    framework::VLogic::DoLateUpdate();
    if (_gamingScene && _gamingScene->isReady() && _aimStrategy)
        _aimStrategy->Touch2Shoot(_gamingScene->isTouching);
    // A shot begun by Touch2Shoot just above can release its first ball in this same frame. The
    // second test is not an else because the stream may have ended in between; the speed strategy
    // is updated only while no stream is open.
    if (_shootBallArgs.isShooting) ShootBallOneByOne();
    if (!_shootBallArgs.isShooting) _speedStrategy->DoUpdate();
}

// The handlers go first, so that no archive change reaches a half-destroyed manager.
// Deal2ClearAllMsg uses the markers and the arrow line and still calls _eventProxy, so it runs
// before the helpers are destroyed, and the proxy must still be alive here. _root goes last, being
// the parent of them all.
void BallMgr::DoDestroy() {
    if (!isDestroyed()) {
        if (auto archive = Archive()) {
            archive->onChangePrecentBallKey.Remove(_skinHandle);
            archive->onBallMgrCtrlChange.Remove(_ctrlHandle);
        }
        Deal2ClearAllMsg();
        for (auto& comp : _helperCompDriver)
            if (comp && !comp->isDestroyed()) comp->DoDestroy();
        _helperCompDriver.clear();
        _allBallEntityList.clear();
        if (_root) engine::World::Destroy(_root.get());
        _root.reset();
    }
    framework::VLogic::DoDestroy();
}

#include "game/play/balls/BallMgr.h"

#include "engine/core/World.h"
#include "game/play/BallMgrEventProxy.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/Ball.h"

BallMgr::BallMgr(engine::Transform* parent, GamingScene* scene, BallMgrEventProxy* eventProxy)
    : _gamingScene(scene), _eventProxy(eventProxy) {
    _root = engine::GameObject::Create("BallMgr");
    if (parent) _root->transform().SetParent(parent, false);
    if (scene) {
        const float height = scene->sceneRowData()
                                 ? scene->sceneRowData()->blockSize.y *
                                       static_cast<float>(scene->sceneRowData()->maxContentRow)
                                 : 0.f;
        _downLinePosition = {0, scene->offsetY() - height * 0.5f};
    }
    _root->transform().setPosition({_downLinePosition.x, _downLinePosition.y, 0});
}

engine::Transform* BallMgr::transform() const { return _root ? &_root->transform() : nullptr; }

void BallMgr::RestartGame(int ballsCount) {
    Deal2ClearAllMsg();
    _ballsCount = ballsCount;
    _ballCountUIPosition = _downLinePosition;
    if (_eventProxy)
        _eventProxy->NotifyChangeBallPositionUI(_ballsCount, _extraBallsCount, _ballCountUIPosition);
}

void BallMgr::prepareNextLine() { _isReady = true; }

void BallMgr::Deal2BackLastStep(int ballsCount, float positionX) {
    Deal2ClearAllMsg();
    _ballsCount = ballsCount;
    _ballCountUIPosition = {positionX, _downLinePosition.y};
    _isReady = true;
    if (_eventProxy)
        _eventProxy->NotifyChangeBallPositionUI(_ballsCount, _extraBallsCount, _ballCountUIPosition);
}

bool BallMgr::AddTempBalls(int count, int turns) {
    if (count <= 0 || !_isReady || _tempAddBallCount > 0) return false;
    _tempAddBallCount = count;
    _tempAddBallTurns = turns;
    _ballsCount += count;
    if (_eventProxy)
        _eventProxy->NotifyChangeBallPositionUI(_ballsCount, _extraBallsCount, _ballCountUIPosition);
    return true;
}

void BallMgr::RecycleAllBall() {}

void BallMgr::DownBall(Ball*) {}

Ball* BallMgr::GetEntityByGameObjectID(int instanceId) const {
    for (const auto& e : _allBallEntityList) {
        if (!e || e->isDestroyed() || !e->gameobject()) continue;
        if (e->gameobject()->instanceId() == instanceId) return dynamic_cast<Ball*>(e.get());
        if (e->asyncGameObject() && e->asyncGameObject()->instanceId() == instanceId)
            return dynamic_cast<Ball*>(e.get());
    }
    return nullptr;
}

void BallMgr::Deal2ClearAllMsg() {
    _isReady = false;
    _ballsCount = 0;
    _ballCountUIPosition = {};
    _extraBallsCount = 0;
    _tempAddBallCount = 0;
    _tempAddBallTurns = -1;
    for (auto& e : _allBallEntityList)
        if (e && !e->isDestroyed()) e->DoDestroy();
    _allBallEntityList.clear();
    if (_eventProxy) _eventProxy->NotifyChangeShootState(false, true);
}

void BallMgr::Deal2UpdateGameUIInfo() {
    if (!_eventProxy) return;
    _eventProxy->NotifyChangeShootState(false, _tempAddBallCount <= 0);
    _eventProxy->NotifyChangeBallPositionUI(_ballsCount, _extraBallsCount, _ballCountUIPosition);
}

void BallMgr::UpdateUIMessage() {
    if (_eventProxy)
        _eventProxy->NotifyChangeBallPositionUI(_ballsCount, _extraBallsCount, _ballCountUIPosition);
}

void BallMgr::DoDestroy() {
    if (!isDestroyed()) {
        for (auto& e : _allBallEntityList)
            if (e && !e->isDestroyed()) e->DoDestroy();
        _allBallEntityList.clear();
        if (_root) engine::World::Destroy(_root.get());
        _root.reset();
    }
    framework::VLogic::DoDestroy();
}

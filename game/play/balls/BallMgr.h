#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/VLogic.h"

class Ball;
class BallMgrEventProxy;
class BounceEntity;
class GamingScene;

// The balls of the whole stay in the play scene: launcher count, launch point, the stream of a
// shot, the return, recall and temporary balls. Least form: it keeps the count, the launch
// point and the ready state and answers the scene's turn operations; shots and flight come
// with the balls.
class BallMgr : public framework::VLogic {
    ENGINE_TYPE(BallMgr, framework::VLogic)
  public:
    BallMgr(engine::Transform* parent, GamingScene* scene, BallMgrEventProxy* eventProxy);

    // Turn operations of the scene.
    void RestartGame(int ballsCount);
    void prepareNextLine();
    void Deal2BackLastStep(int ballsCount, float positionX);
    bool AddTempBalls(int count, int turns);
    void RecycleAllBall();
    void DownBall(Ball* ball);
    void Deal2ClearAllMsg();
    void Deal2UpdateGameUIInfo();
    void UpdateUIMessage();

    // The ball whose scene object has this instance id; null when none.
    Ball* GetEntityByGameObjectID(int instanceId) const;

    int ballsCount() const { return _ballsCount; }
    bool isReady() const { return _isReady; }
    int tempAddBallCount() const { return _tempAddBallCount; }
    int tempAddBallTurns() const { return _tempAddBallTurns; }
    int extraBallsCount() const { return _extraBallsCount; }
    engine::Vec2 ballCountUIPosition() const { return _ballCountUIPosition; }
    engine::Vec2 downLinePosition() const { return _downLinePosition; }
    engine::Transform* transform() const;
    // 1 once extra balls were granted by video; the level statistics clear it.
    int isAddBall = 0;

    void DoDestroy() override;

  private:
    GamingScene* _gamingScene;
    BallMgrEventProxy* _eventProxy;
    std::shared_ptr<engine::GameObject> _root;
    std::vector<std::shared_ptr<BounceEntity>> _allBallEntityList;
    bool _isReady = false;
    int _ballsCount = 0;
    int _extraBallsCount = 0;
    int _tempAddBallCount = 0;
    int _tempAddBallTurns = -1;
    engine::Vec2 _downLinePosition{};
    engine::Vec2 _ballCountUIPosition{};
};

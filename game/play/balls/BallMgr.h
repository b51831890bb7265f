#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/VEffect.h"
#include "framework/core/VLogic.h"
#include "game/play/aim/BoardTouchArea.h"
#include "game/play/aim/IAimStrategy.h"
#include "game/play/balls/AddSpeedStrategy.h"
#include "game/play/balls/Ball.h"
#include "game/play/balls/ShootBallArgs.h"

class ArrowLine;
class BallMgrEventProxy;
class BounceEntity;
class GamingScene;

// The launcher's count-up after temporary balls were added: at least one per frame, all of
// them in about a second of real time.
class AddTempBallTextEffect : public framework::VLogic {
    ENGINE_TYPE(AddTempBallTextEffect, framework::VLogic)
  public:
    framework::VMulticast<int> onUpdateTextEffect;
    void BeginShowEffect(int begincount, int addcount);
    bool showing() const { return _textEffectShowing; }
    void DoUpdate() override;

  private:
    int _preBallCount = 0;
    int _addBallCount = 0;
    int _maxBallCount = 0;
    bool _textEffectShowing = false;
};

// The balls of the whole stay in the play scene: the launcher's count and launch point, the
// stream of a shot, the landing point and the gathering there, recall, extra and temporary
// balls, balls spawned by the add-ball prop, the skin, the aim and the speed-up.
class BallMgr : public framework::VLogic {
    ENGINE_TYPE(BallMgr, framework::VLogic)
  public:
    static constexpr int DEFAULT_BALL_KEY = 10001;
    static constexpr int ADD_BALL_EFFECT = 10010;
    // The manager is not ready for this long after temporary balls were added.
    static constexpr float TEMP_BALL_PAUSE = 1;

    BallMgr(engine::Transform* parent, GamingScene* scene, BallMgrEventProxy* eventProxy);

    // Turn operations of the scene.
    void RestartGame(int ballsCount);
    void RestartGame();
    void prepareNextLine();
    void Deal2BackLastStep(int ballsCount, float positionX);
    bool AddTempBalls(int count, int turns);
    void RecycleAllBall();
    void DownBall(Ball* ball);
    void Deal2ClearAllMsg();
    void Deal2UpdateGameUIInfo();
    void UpdateUIMessage();

    // The aim strategies.
    void ShootBall(float angle, IAimStrategy* aimStrategy);
    void SetGamingSceneTouchingState(bool state);
    // Screen points count from the bottom of the screen.
    engine::Vec2 GetScreenToWorldPoint(engine::Vec2 screenPoint) const;
    engine::Vec2 GetBaseBallWorldPosition() const;
    float TopRateLimit() const;
    float DownRateLimit() const;

    // The balls.
    void CheckShootingBallRecycle(Ball* ball);
    void CheckAdditionalBallRecycle(Ball* ball);
    // A ball spawned by the add-ball prop, falling from point.
    void AddNewBall(engine::Vec2 point, bool downBall);
    void AddExtraBallsCount(int num);

    // The ball whose model or own object has this instance id; null when none.
    Ball* GetEntityByGameObjectID(int instanceId) const;
    // The same for the object itself, without visiting every ball's objects.
    Ball* GetEntityByGameObjectID(const engine::GameObject* go) const;
    template <class T>
    T* GetEntityByGameObjectID(int instanceId) const {
        Ball* b = GetEntityByGameObjectID(instanceId);
        return b && b->GetType()->IsOrDerivesFrom(T::StaticType()) ? static_cast<T*>(b) : nullptr;
    }

    void NotifyChangeAimStrategy(int type);
    void OnUpdateBallKey(int key);

    int ballsCount() const { return _ballsCount; }
    bool isReady() const { return _isReady; }
    bool isShooting() const { return _shootBallArgs.isShooting; }
    int tempAddBallCount() const { return _tempAddBallCount; }
    int tempAddBallTurns() const { return _tempAddBallTurns; }
    int extraBallsCount() const { return _extraBallsCount; }
    int ballKey() const { return _ballKey; }
    engine::Vec2 ballCountUIPosition() const { return _ballCountUIPosition; }
    engine::Vec2 aimPosition() const { return _aimPosition; }
    engine::Vec2 downLinePosition() const { return _downLinePosition; }
    engine::Transform* transform() const;
    const ShootBallArgs& shootBallArgs() const { return _shootBallArgs; }
    IAimStrategy* aimStrategy() const { return _aimStrategy.get(); }
    AddSpeedStrategy* speedStrategy() const { return _speedStrategy.get(); }
    ArrowLine* arrowLine() const { return _arrowLine.get(); }
    Ball* arrowBall() const { return _arrowBall.get(); }
    Ball* downBallMarker() const { return _downBall.get(); }
    const std::vector<std::shared_ptr<Ball>>& shootingBalls() const { return _allShootingBallList; }
    const std::vector<std::shared_ptr<Ball>>& additionalBalls() const { return _additionalBallList; }
    size_t entityCount() const { return _allBallEntityList.size(); }
    // 1 once extra balls were granted by video; the level statistics clear it.
    int isAddBall = 0;

    void DoUpdate() override;
    void DoLateUpdate() override;
    void DoDestroy() override;

  private:
    template <class T>
    static void AutoSetActive(const std::shared_ptr<T>& entity, bool isActive);
    static bool IsShown(const std::shared_ptr<Ball>& ball);
    static void PlaceBall(const std::shared_ptr<Ball>& ball, engine::Vec2 p);
    void PutUnderRoot(framework::VGameObject& entity);
    void CreateBaseBall();
    std::shared_ptr<Ball> CreateTAGBall(const char* name);
    std::shared_ptr<Ball> MakeBall(bool isNewBall);
    void ShowAddBallAnimation();
    void UpdateAddBallTextEffect(int precount);
    void RemoveAddTempBall();
    void RecycleNewBall(engine::Vec2 aimPosition);
    void OnRecycleAllBall();
    // The last shot ball is back (or none is out): the landing point becomes the launch point.
    void FinishGathering();
    void CorrectDownBallPosition(Ball* ball);
    void ShootBallOneByOne();
    engine::Vec2 WorkOutDownLine() const;
    void NotifyBallPosition(int count, int extra);
    void NotifyBallPosition() { NotifyBallPosition(_ballsCount, _extraBallsCount); }
    void CancelTempBallPause();

    std::vector<std::shared_ptr<BounceEntity>> _allBallEntityList;
    std::vector<std::shared_ptr<framework::VLogic>> _helperCompDriver;
    // Held, not borrowed: a ball destroyed from outside leaves the entity list first.
    std::vector<std::shared_ptr<Ball>> _allShootingBallList;
    std::vector<std::shared_ptr<Ball>> _additionalBallList;
    int _ballKey = DEFAULT_BALL_KEY;
    float _ballSize = 0;
    std::shared_ptr<Ball> _arrowBall;
    std::shared_ptr<Ball> _downBall;
    std::shared_ptr<ArrowLine> _arrowLine;
    GamingScene* _gamingScene;
    std::shared_ptr<engine::GameObject> _root;
    bool _isReady = false;
    int _ballsCount = 0;
    engine::Vec2 _downLinePosition{};
    engine::Vec2 _aimPosition{};
    engine::Vec2 _ballCountUIPosition{};
    BallMgrEventProxy* _eventProxy;
    std::unique_ptr<AddSpeedStrategy> _speedStrategy;
    std::unique_ptr<IAimStrategy> _aimStrategy;
    std::shared_ptr<AddTempBallTextEffect> _ballCountTextEffect;
    ShootBallArgs _shootBallArgs;
    int _extraBallsCount = 0;
    int _tempAddBallCount = 0;
    int _tempAddBallTurns = -1;
    int _ctrlType = 0;
    // A shot is under way, from ShootBall until all balls are back or the field is cleared.
    bool _turnRunning = false;
    uint32_t _tempBallPauseId = 0;
    BoardTouchArea _boardTouch;
    int _skinHandle = 0;
    int _ctrlHandle = 0;
};

#pragma once
#include <memory>

#include "framework/core/VCallBackModule.h"
#include "game/play/BallMgrEventProxy.h"
#include "game/play/BlockMgrEventProxy.h"
#include "game/play/GameScene.h"

class BallMgr;
class Ball;
class BaseBlockMgr;
class BaseZKQSceneBuilder;
class GamingCamera;
class IMZV3DataCheck;

// The play scene: camera, frame, both event relays, the ball manager for the whole stay and
// one block manager per level. Its level operations are where the managers and the screens
// meet.
class GamingScene : public GameScene {
    ENGINE_TYPE(GamingScene, GameScene)
  public:
    static constexpr int SCENE_KEY = 10001;
    // The error tip's text for a level that cannot be played.
    static constexpr int LEVEL_NOT_STARTED_TEXT = 112014;
    explicit GamingScene(framework::VSceneLoaderPtr loader);
    ~GamingScene() override;

    // Prop index 0 change blocks, 1 crash lowest rows, 2 crash a column, 3 hit every block,
    // 4 temporary balls, 5 step back.
    framework::VMulticast<int> onUseProp;
    // The board is pressed (the in-game bar's touch area sets it).
    bool isTouching = false;

    GamingCamera* gamingCamera() const { return _gamingCamera.get(); }
    engine::Vec2 UI_Rect() const { return _uiRect; }
    float TopRate = 0, DownRate = 0;
    float offsetY();
    float CalculateUIOffset();
    BallMgr* ballMgr() const { return _ballMgr.get(); }
    const std::shared_ptr<BallMgr>& ballMgrPtr() const { return _ballMgr; }
    BallMgrEventProxy* GetBallMgrEventProxy() const { return _ballMgrEventProxy.get(); }
    BaseBlockMgr* blockMgr() const { return _blockMgr.get(); }
    BlockMgrEventProxy* GetBlockMgrEventProxy() const { return _blockMgrEventProxy.get(); }
    BaseZKQSceneBuilder* sceneBuilder() const { return baseZKQSceneBuilder.get(); }
    bool isFailing() const { return _isFailing; }
    int gameSceneKey() const { return sceneKey(); }
    bool isReady() const;
    // The level-table key of the level on the board; 0 when none.
    int currentLevelKey() const;
    // The last level operation was a restore rather than a start.
    bool restored() const { return _restored; }

    // Level operations.
    virtual void NotifyRecycleAllBalls();
    virtual void NotifyChangeShootState(bool isBeginShoot, bool hasExtralBall);
    virtual bool StartGame(BlockMgrType type, int key);
    virtual bool RestartGame();
    // False, with nothing started, when the level cannot be played (see LevelCanStart).
    virtual bool RestoreGame(BlockMgrType type, int key);
    virtual void Deal2EndOfTurn(bool saveOnly);
    virtual void CreateNextLine(const framework::ObjectArray& args);
    virtual void FailedCheck(engine::Transform* transform);
    virtual void ReviveGame(engine::Transform* transform);
    virtual void Deal2OverGame();
    virtual void Deal2FinishedGame();
    virtual void Deal2ClearAllMsg(bool clearPrefs, bool showEffect);

    void EntityContactFailLine(engine::Collider2D* collider);
    // A block entering the fail trigger fails the level unless the row move is only dipping it
    // through on its way to the lowest line.
    bool BlockSettlesOnFailLine(const engine::Transform& colliderTf) const;
    void CloseGameAndToHomePanel(bool AutoClose);
    void CheckAndBackupData();
    void Deal2UpdateGameUIInfo();
    void UpdateUIMessage();

    // Prop actions.
    void Deal2RecycleAllBalls();
    bool Deal2AddTempBalls(int count, int turns);
    void Deal2Back2LastStep();
    void Deal2HitAllBlock();
    void DealCrashRandomColumn();
    void Deal2CrashLowestRowBlock(int count);
    bool Deal2ChangeBlocksToBoomBlock();
    void OnUseProp(int key);

    // Manager life.
    void CreateBlockMgr(BlockMgrType type, int key);
    // A level without a row, or with a number below 1, is never played: it would start on an
    // empty board and pay for a win at once. Such a level is logged, the player sees the error
    // tip and the new block manager goes; the caller leaves for the list or home.
    bool LevelCanStart(int key);
    void DestroyBlockMgr();
    void CreateBallMgr();
    void DestroyBallMgr();
    void Back2LastStep();

    void DoStart() override;
    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoOnGUI() override;
    void DoDestroy() override;

    // Tests swap the in-play save check.
    void SetDataCheck(std::shared_ptr<IMZV3DataCheck> check) { _mZV3DataCheck = std::move(check); }

  private:
    void FinishedOrSaveAfterProp();

    std::shared_ptr<GamingCamera> _gamingCamera;
    engine::Vec2 _uiRect{};
    std::unique_ptr<BaseZKQSceneBuilder> baseZKQSceneBuilder;
    float _uiOffsetY = -999;
    std::shared_ptr<IMZV3DataCheck> _mZV3DataCheck;
    std::shared_ptr<BallMgr> _ballMgr;
    std::shared_ptr<BallMgrEventProxy> _ballMgrEventProxy;
    std::shared_ptr<BaseBlockMgr> _blockMgr;
    std::shared_ptr<BlockMgrEventProxy> _blockMgrEventProxy;
    bool _isFailing = false;
    bool _restored = false;
    int _recycleHandle = 0;
    int _shootHandle = 0;
};

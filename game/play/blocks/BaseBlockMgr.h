#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/VLogic.h"
#include "game/data/MDataAssetModule.h"
#include "game/play/BounceEntity.h"
#include "game/play/GameScene.h"

class BaseBlock;
class BaseProp;
class BlockMgrEventProxy;
class BounceEntity;
class GamingScene;

// The block manager of one level: grid geometry, the block parent that carries the whole
// field, the live block and prop lists with their drive, cell placement, the row move and the
// area operations. The stage rules derive from it.
class BaseBlockMgr : public framework::VLogic {
    ENGINE_TYPE(BaseBlockMgr, framework::VLogic)
  public:
    BaseBlockMgr(engine::Transform* parent, GamingScene* scene, int key, BlockMgrType type,
                 BlockMgrEventProxy* eventProxy);
    ~BaseBlockMgr() override;

    BlockMgrType blockMgrType() const { return _blockMgrType; }
    int stageKey() const { return _key; }
    int stageLevel() const { return _stageLevel; }
    int presentScore() const { return _presentScore; }
    int presentHighestNum() const { return _presentHighestNum; }
    bool isReady() const { return _isReady; }
    int ReviveState() const { return _reviveState; }
    int parentDownCounter() const { return _parentDownCounter; }
    const StageMgrArrtibute& attributes() const { return mgrAttr; }
    GamingScene* gamingScene() const { return _gamingScene; }
    engine::Transform* blockParent() const;
    const std::vector<std::shared_ptr<BaseBlock>>& allBlocks() const { return _allBlocksEntityList; }
    const std::vector<std::shared_ptr<BaseProp>>& allProps() const { return _allPropsEntityList; }
    // Live (not destroyed) blocks, in list order.
    std::vector<BaseBlock*> LiveBlocks() const;
    // The last back step found no saved record and restarted the level instead.
    bool backStepRestarted() const { return _backStepRestarted; }
    bool isMoving() const { return _needToMoveDown || _needToMoveCenter; }

    // Stage rules.
    virtual void UpdateUIMessage() = 0;
    virtual int RestartGame() = 0;
    virtual void CreateNextLineBlocks() = 0;
    virtual void Deal2EndOfTurn(int key, bool& isGameFinished) = 0;
    virtual bool Deal2ReviveGame(engine::Transform* transform, bool& isGameFinished) = 0;
    virtual void Deal2ClearAllMsg(bool clearPrefs, bool showEffect) = 0;
    virtual void CalculateCrashedScore(int score, engine::Vec3 position, bool isReset) = 0;
    virtual void Deal2BackLastStep(int& ballCount, int& tempBallCount, float& positionX) = 0;
    virtual void Deal2FinishedGame() = 0;
    virtual void Deal2FailedGame() = 0;
    virtual void Deal2SaveGameProcess() = 0;
    virtual void Deal2UpdateGameUIInfo() = 0;
    virtual bool Deal2JudgeGameFinished() = 0;
    virtual void Deal2ParentTFMoved();
    // Why the level cannot be played; empty when it can.
    virtual std::string CannotStartReason() { return {}; }

    void CreateEntityByInfo(int type, int number, int row, int column, GameScene* scene);
    bool IsAllBlockCrashed() const;
    bool IsBlocksWarningTips() const;
    // An entity of that grid row is on the fail line below the board, or the running row move
    // leaves it there. The move's overshoot dips the row bound for the lowest line through the
    // fail trigger for a moment; an entity that comes to rest inside the board has not failed.
    bool SettlesOnFailLine(int row) const;

    void HitBlocksByRow(int row, int damage, bool isCrashed);
    void HitBlocksByColumn(int column, int damage, bool isCrashed);
    void HitBlocksByColumn(int column, int minRow, int maxRow, int damage, bool isCrashed);
    void HitBlocksSmallerRow(int row, int damage, bool isCrashed);
    void DestroyBlocksByColumn(int column);
    void DestroyHalfBlocks();
    bool ChangeBlocksToBoomBlock();
    void CrashLowestRowBlock(int count);

    void MoveBlocksDownOneLine(int animLine);
    void ResetBlocksParentTF();
    void DestoryAllBlocksEntity(bool showEffect);
    void DestoryAllPropsEntity(bool showEffect);

    template <class T>
    T* GetEntityByTransform(const engine::Transform* childTf) const {
        BounceEntity* e = FindEntityByTransform(childTf);
        return e && e->GetType()->IsOrDerivesFrom(T::StaticType()) ? static_cast<T*>(e) : nullptr;
    }
    BounceEntity* FindEntityByTransform(const engine::Transform* childTf) const;
    // The block whose collider's object is t; the collider may sit below the block's model.
    BaseBlock* BlockOfCollider(const engine::Transform* t) const;

    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoDestroy() override;

  protected:
    // Effect of that key at a world position, handed to the scene.
    void MakeEffect(int key, engine::Vec3 position);
    void PruneAndDrive(void (framework::VLogic::*pass)());
    void RunRowMove();
    // Block parent back at its start position.
    void PlaceParentAt(int downCount);

    BlockMgrType _blockMgrType;
    BlockMgrEventProxy* _eventProxy;
    int _key;
    int _stageLevel = 0;
    int _presentScore = 0;
    int _presentHighestNum = 0;
    bool _isReady = false;
    int _reviveState = 1;
    GamingScene* _gamingScene;
    StageMgrArrtibute mgrAttr;
    std::shared_ptr<engine::GameObject> _blockParent;
    std::vector<std::shared_ptr<BaseBlock>> _allBlocksEntityList;
    std::vector<std::shared_ptr<BaseProp>> _allPropsEntityList;
    engine::Vec3 _moveCenterPos{};
    engine::Vec3 _moveDownPos{};
    bool _needToMoveDown = false;
    bool _needToMoveCenter = false;
    int _moveCountDown = 0;
    int _parentDownCounter = 0;
    int _moveAnimLine = 1;
    bool _backStepRestarted = false;
};

#pragma once
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "framework/ui_data/TableRowData.h"
#include "game/play/BounceEntity.h"

class BallMgr;

enum class BallState : int { normal = 0, copyball = 1 };

// One ball on the field: launched with a single push along the aim, moved by the physics layer
// without gravity or drag, stopped at the fail line and glided to the landing point, where it
// reports its arrival and is destroyed. Two guards keep it from looping between walls or
// between a block and a wall.
class Ball : public BounceEntity {
    ENGINE_TYPE(Ball, BounceEntity)
  public:
    static constexpr float MASS = 0.01f;
    static constexpr float RETURN_RATE = 6;
    static constexpr float ARRIVE_DISTANCE = 0.05f;
    static constexpr float WALL_NUDGE = 0.1f;
    static constexpr int VERTICAL_BLOCK_HITS = 4;

    Ball(GameScene* scene, BallMgr* ballMgr, int key, bool isNewBall, BallState state);

    void ShootInGame(float angle, engine::Vec2 shootPosition);
    void NeedToDown(bool isFirstBall, engine::Vec2 aimPosition);
    void Deal2BallDie();

    BallState ballState() const { return _ballState; }
    const std::shared_ptr<framework::BallRowData>& rowData() const { return _rowData; }
    engine::Rigidbody2D* rigidbody2D() const { return _rigidBody2D.get(); }
    bool isNewBall() const { return _isNewBall; }
    bool isRebounding() const { return _isReboundedBall; }
    bool isDownBall() const { return _isDownBall; }
    bool needToShoot() const { return _needToShoot; }
    float force() const { return _force; }
    // Where the ball is: its model when loaded, else its own object.
    engine::Vec2 position2D() const;
    void SetPosition2D(engine::Vec2 p);

    // Hooks of rebound and copy props, which no field prop uses.
    void TouchReboundProp() {}
    void CanCelRebouding();
    bool TouchCopyProp();
    void Reset2NormalBall();

    // The contact rule (wall nudge, stuck vertical ball); public for the contact relay and tests.
    void OnBallCollisionEnter(const engine::Collision2D& collision);

    int wallCounter = 0;
    int blockCounter = 0;
    bool isCanTouchReboundProp = true;
    bool isCanTouchCopyProp = true;

    void DoUpdate() override;
    void DoDestroy() override;

  protected:
    void Init() override;
    void InitGameObject() override;

  private:
    void SetModelLayer(int layer);

    std::shared_ptr<framework::BallRowData> _rowData;
    int _key;
    engine::Ref<engine::CircleCollider2D> _ccollider2D;
    engine::Ref<engine::Rigidbody2D> _rigidBody2D;
    engine::Ref<engine::Animator> _animation;
    float _force = 0;
    engine::Vec2 _aimPosition{};
    bool _isDownBall = false;
    bool _isNewBall;
    BallMgr* _ballMgr;
    bool _needToShoot = false;
    engine::Vec2 _shootForce{};
    engine::Vec2 _shootPosition{};
    BallState _ballState;
    bool _isReboundedBall = false;
};

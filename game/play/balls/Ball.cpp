/*
 * Carries one ball from creation through launch and bouncing to its glide home. ShootInGame and
 * NeedToDown only record what is wanted; DoUpdate carries it out, because the model and its rigid
 * body may still be missing when they are called. Once launched, the ball is moved by physics
 * while OnBallCollisionEnter watches its contacts. At the landing point it reports to BallMgr
 * through Deal2BallDie, and such reports are what let the manager end the turn.
 */
#include "game/play/balls/Ball.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/play/GamingScene.h"
#include "game/play/MyDefine.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseBlockMgr.h"

using engine::Vec2;

namespace {
constexpr const char* BALL_PATH_PREFIX = "bundle_resources/assets/vmodels/balls/ball_";
constexpr const char* PREFAB_SUFFIX = ".prefab";
constexpr const char* BALL_ANIM_STATE = "ball";
}  // namespace

Ball::Ball(GameScene* scene, BallMgr* ballMgr, int key, bool isNewBall, BallState state)
    : BounceEntity(0, 0, scene), _key(key), _isNewBall(isNewBall), _ballMgr(ballMgr), _ballState(state) {
    isCanTouchCopyProp = state != BallState::copyball;
}

// Without a table row no model is requested and _force stays 0; DoUpdate then reports the ball as
// soon as it is recalled.
void Ball::Init() {
    BounceEntity::Init();
    if (auto sheet = framework::V::SheetData<framework::BallSheetData>())
        _rowData = sheet->GetRowData(_key, false);
    if (!_rowData) return;
    LoadGameObject(_rowData->resPath, false);
    _force = static_cast<float>(_rowData->speed);
}

void Ball::SetModelLayer(int layer) {
    if (engine::GameObject* model = asyncGameObject()) model->SetLayerRecursively(layer);
}

void Ball::InitGameObject() {
    BounceEntity::InitGameObject();
    engine::GameObject* model = asyncGameObject();
    if (!model) return;
    SetModelLayer(MyDefine::LayerBallPre);
    _rigidBody2D = engine::Ref<engine::Rigidbody2D>(model->GetComponentInChildren<engine::Rigidbody2D>(true));
    _ccollider2D =
        engine::Ref<engine::CircleCollider2D>(model->GetComponentInChildren<engine::CircleCollider2D>(true));
    if (auto* body = _rigidBody2D.get()) {
        // MASS helps set the launch speed: with a physics step of 0.02 s, a push of F gives F *
        // 0.02 / 0.01 = 2F, the figure a spawned ball gets below.
        body->setMass(MASS);
        body->setGravityScale(0);
        body->setDrag(0);
        body->setAngularDrag(0);
        body->setVelocity({0, 0});
        // A spawned ball falls straight down at the launch speed.
        if (_isNewBall) body->setVelocity({0, -2 * _force});
    } else {
        engine::Log::Error("这个球球没有设置刚体！");
    }
    _animation = engine::Ref<engine::Animator>(model->GetComponentInChildren<engine::Animator>(true));
    if (!_animation) engine::Log::Error("这个球球没有设置Animation！");
    if (_ccollider2D)
        AttachCollisionRelay(MyDefine::LayerBallPre,
                             [this](const engine::Collision2D& c) { OnBallCollisionEnter(c); });
}

// Physics moves the model and not the ball's own object, so the model is asked first.
Vec2 Ball::position2D() const {
    if (engine::GameObject* model = asyncGameObject()) {
        auto p = model->transform().position();
        return {p.x, p.y};
    }
    if (engine::Transform* t = transform()) return {t->position().x, t->position().y};
    return {};
}

void Ball::SetPosition2D(Vec2 p) {
    if (engine::Transform* t = transform()) t->setPosition({p.x, p.y, 0});
    if (engine::GameObject* model = asyncGameObject()) {
        if (auto* body = _rigidBody2D.get())
            body->setPosition(p);
        else
            model->transform().setPosition({p.x, p.y, 0});
    }
}

// The angle is in degrees: 0 pushes along +x, 90 straight up. The push waits in _shootForce until
// DoUpdate finds a body.
void Ball::ShootInGame(float angle, Vec2 shootPosition) {
    _needToShoot = true;
    _shootPosition = shootPosition;
    const float rad = angle * static_cast<float>(M_PI) / 180.f;
    _shootForce = Vec2{std::cos(rad), std::sin(rad)} * _force;
}

void Ball::NeedToDown(bool /*isFirstBall*/, Vec2 aimPosition) {
    if (auto* body = _rigidBody2D.get()) {
        SetModelLayer(MyDefine::LayerBallPre);
        body->setVelocity({0, 0});
    }
    _isDownBall = true;
    _aimPosition = aimPosition;
    _needToShoot = false;  // a recall before the model arrived must not launch it later
}

void Ball::DoUpdate() {
    BounceEntity::DoUpdate();
    if (isDestroyed()) return;
    if (_needToShoot && _rigidBody2D) {
        // Placed before it changes layer and is pushed, so that it does not enter play from
        // wherever its model appeared.
        SetPosition2D(_shootPosition);
        SetModelLayer(MyDefine::LayerBall);
        _rigidBody2D->AddForce(_shootForce, engine::ForceMode2D::Force);
        if (auto* anim = _animation.get(); anim && anim->HasState(0, BALL_ANIM_STATE))
            anim->Play(BALL_ANIM_STATE);
        _needToShoot = false;
    }
    if (!_isDownBall) return;
    // With no model there is nothing to glide, and waiting for one would hold the turn open.
    if (!asyncGameObject()) {
        Deal2BallDie();
        return;
    }
    SetModelLayer(MyDefine::LayerBallPre);
    if (_rigidBody2D) _rigidBody2D->setVelocity({0, 0});
    // At 6x the factor 6 * dt passes 1: clamped, the ball lands instead of overshooting.
    float t = std::min(1.f, RETURN_RATE * engine::Time::deltaTime());
    // Each frame covers the share t of the way left: at 1/60 s t is 0.1, so a ball 1 unit away
    // comes within ARRIVE_DISTANCE after 29 frames (0.9^29 is about 0.047).
    Vec2 p = position2D();
    p = p + (_aimPosition - p) * t;
    SetPosition2D(p);
    Vec2 d = _aimPosition - p;
    if (std::sqrt(d.x * d.x + d.y * d.y) < ARRIVE_DISTANCE) Deal2BallDie();
}

void Ball::OnBallCollisionEnter(const engine::Collision2D& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other) return;
    engine::Rigidbody2D* body = _rigidBody2D.get();
    Vec2 v = body ? body->velocity() : Vec2{};
    if (other->layer() == MyDefine::LayerWall) {
        ++wallCounter;
        // A nudge does not reset wallCounter, so further wall hits in a row can push again. From a
        // vertical speed of 1 upwards, in either direction, neither branch applies.
        if (wallCounter >= 2 && body && (v.x != 0 || v.y != 0)) {
            // Almost level between the walls: push it along its vertical direction, down when none.
            if (v.y > 0 && v.y < 1)
                body->AddForce({0, WALL_NUDGE});
            else if (v.y > -1 && v.y <= 0)
                body->AddForce({0, -WALL_NUDGE});
        }
        return;
    }
    wallCounter = 0;
    if (other->layer() != MyDefine::LayerBlock) return;
    // Wall hits leave blockCounter alone, so a ball going straight up and down between a block and
    // a wall still adds up: the fourth block hit with v.x exactly 0 sets that block's number to 0.
    // Sideways speed at a block hit starts the count again.
    if (v.x != 0) {
        blockCounter = 0;
        return;
    }
    if (++blockCounter < VERTICAL_BLOCK_HITS) return;
    blockCounter = 0;
    engine::Log::Info("垂直运动，直接销毁。");
    auto* scene = dynamic_cast<GamingScene*>(_ownerScene);
    BaseBlockMgr* mgr = scene ? scene->blockMgr() : nullptr;
    if (!mgr) return;
    if (BaseBlock* block = mgr->BlockOfCollider(collision.transform)) block->setNumber(0);
}

// The report comes first because DoDestroy clears _isNewBall, which picks the list to report to.
// The report may end the turn and destroy this ball on the way, hence the check afterwards.
void Ball::Deal2BallDie() {
    if (_ballMgr) {
        if (_isNewBall)
            _ballMgr->CheckAdditionalBallRecycle(this);
        else
            _ballMgr->CheckShootingBallRecycle(this);
    }
    if (!isDestroyed()) DoDestroy();
}

void Ball::CanCelRebouding() {
    SetModelLayer(MyDefine::LayerBall);
    _isReboundedBall = false;
}

// Answers true once, then false until Reset2NormalBall arms it again.
bool Ball::TouchCopyProp() {
    if (!isCanTouchCopyProp) return false;
    isCanTouchCopyProp = false;
    return true;
}

void Ball::Reset2NormalBall() {
    // Only a copy ball ever wears another picture; the model of a normal one already shows the
    // skin (and the atlas may not be loaded at all).
    const bool wasCopy = _ballState == BallState::copyball;
    _ballState = BallState::normal;
    if (auto* sprite = spriteRenderer(); sprite && _rowData && wasCopy) {
        std::string name = _rowData->resPath;
        // Cuts the path down to the sprite name: the prefix followed by 3.prefab becomes 3. If the
        // atlas has no such sprite, the old one stays.
        if (name.rfind(BALL_PATH_PREFIX, 0) == 0) name = name.substr(std::string(BALL_PATH_PREFIX).size());
        if (auto pos = name.rfind(PREFAB_SUFFIX); pos != std::string::npos) name = name.substr(0, pos);
        if (auto atlas = framework::V::Pool<framework::VAtlasPool>())
            if (auto s = atlas->GetSprite("Ball_Atlas", name)) sprite->sprite = s;
        sprite->color = engine::Color{1, 1, 1, 1};
    }
    isCanTouchReboundProp = true;
    isCanTouchCopyProp = true;
}

// Resets the model and body while the references still reach them, then drops the references and
// hands over to the base class. A repeated call goes straight to the base.
void Ball::DoDestroy() {
    if (isDestroyed()) {
        BounceEntity::DoDestroy();
        return;
    }
    _isDownBall = false;
    _isNewBall = false;
    _needToShoot = false;
    if (engine::GameObject* go = gameobject(); go && !go->activeSelf()) go->SetActive(true);
    Reset2NormalBall();
    DetachRelays();
    if (auto* body = _rigidBody2D.get()) {
        body->setVelocity({0, 0});
        body->setRotation(0);
    }
    SetModelLayer(MyDefine::LayerBallPre);
    _rigidBody2D.reset();
    _ccollider2D.reset();
    if (auto* anim = _animation.get()) anim->speed = 1;
    _animation.reset();
    if (engine::Transform* t = transform()) t->setRotation(0);
    BounceEntity::DoDestroy();
}

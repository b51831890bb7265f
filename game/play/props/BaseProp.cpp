/*
 * Runs the non-block cells of the board from loading their model to their removal. A trigger relay
 * on the model feeds contacts into OnTouch, which deals with the fail line itself and passes other
 * contacts to the subclass: rays damage blocks through the block manager, the add-ball prop asks
 * the ball manager for a ball, and the scatter prop pushes the ball anew. Touched ray and scatter
 * props stay active until UpdateRowState removes them, whereas the add-ball prop destroys itself
 * at once. DoUpdate plays the short size pulse those two start.
 */
#include "game/play/props/BaseProp.h"

#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/core/VEffect.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlockMgr.h"

namespace {

bool OnFailLine(engine::Collider2D* other) {
    return other && other->gameObject() && other->gameObject()->layer() == MyDefine::LayerFailCheck;
}

// First transform of that name below t, inactive ones included.
engine::Transform* FindDeep(engine::Transform& t, const std::string& name) {
    // Depth first: a child's whole subtree is searched before its next sibling, and t itself is
    // not tested.
    for (engine::Transform* child : t.children()) {
        if (child->gameObject()->name() == name) return child;
        if (engine::Transform* found = FindDeep(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

BaseProp::BaseProp(int key, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene)
    : BounceEntity(row, column, scene), _entityType(entityType), _blockMgr(blockMgr), _key(key) {}

// Without a table row no model is loaded and the lifetime stays at the default. A deadLine of 0 or
// less also means the default of 99.
void BaseProp::Init() {
    BounceEntity::Init();
    if (auto sheet = framework::V::SheetData<framework::BlockSheetData>())
        _rowData = sheet->GetRowData(_key, false);
    if (!_rowData) return;
    LoadGameObject(_rowData->resPath, false);
    _propExist = _rowData->deadLine > 0 ? _rowData->deadLine : DEFAULT_LIFETIME;
}

void BaseProp::InitGameObject() {
    BounceEntity::InitGameObject();
    engine::GameObject* model = asyncGameObject();
    if (!model) return;
    model->SetLayerRecursively(MyDefine::LayerBallProp);
    // Recorded before any pulse, as the size every later scale is taken from. Without a sprite it
    // stays zero, which DoUpdate and DoDestroy read as no size known.
    if (engine::SpriteRenderer* sprite = spriteRenderer()) _normalSize = sprite->transform().localScale();
    AttachTriggerRelay(MyDefine::LayerBallProp, [this](engine::Collider2D* other) { OnTouch(other); });
}

// A prop with a lifetime of 3 goes at the third call, a touched one at the next call whatever is
// left. Props that do not age keep their count.
void BaseProp::UpdateRowState() {
    if (Ages()) --_propExist;
    if (_propExist <= 0 || _isTouch) DoDestroy();
}

void BaseProp::OnTouch(engine::Collider2D* other) {
    // Several contacts of one physics step arrive after a touch destroyed the prop.
    if (isDestroyed()) return;
    if (OnFailLine(other)) {
        // The row move's overshoot only dips a prop bound for the lowest line through it.
        if (_blockMgr && !_blockMgr->SettlesOnFailLine(row())) return;
        // The effect must come before DoDestroy: AddBallProp's version does nothing once the prop
        // is destroyed.
        ShowNormalDeadEffect();
        DoDestroy();
        return;
    }
    OnTouchedBy(other);
}

// A touch during a running pulse is ignored, so a stream of balls cannot keep the prop enlarged by
// restarting it.
void BaseProp::StartPulse() {
    if (_scaleCount < 0) _scaleCount = PULSE_FRAMES;
}

void BaseProp::PlayHitAudio() const {
    if (!_rowData) return;
    if (auto audio = framework::V::AudioModule()) audio->Play(_rowData->hitaudio);
}

// Scales from the recorded size, not the current one, so drawing 1.1 several times does not
// compound.
void BaseProp::SetDrawnScale(float factor) {
    if (engine::SpriteRenderer* sprite = spriteRenderer())
        sprite->transform().setLocalScale({_normalSize.x * factor, _normalSize.y * factor, _normalSize.z});
}

void BaseProp::DoUpdate() {
    BounceEntity::DoUpdate();
    // Without a sprite the count is held, so a pulse waits instead of running out unseen.
    if (isDestroyed() || _scaleCount <= 0 || !spriteRenderer()) return;
    --_scaleCount;
    const bool hasSize = _normalSize.x != 0 || _normalSize.y != 0;
    if (hasSize) SetDrawnScale(PULSE_SCALE);
    // From 3, two updates leave the sprite at 1.1 and the third returns it to 1. The count then
    // goes to -1, because StartPulse takes only a negative count as idle.
    if (_scaleCount == 0) {
        if (hasSize) SetDrawnScale(1);
        _scaleCount = -1;
    }
}

// Size reset and relay removal happen once, before the base tears down; the relay's callback holds
// this prop's pointer.
void BaseProp::DoDestroy() {
    if (!isDestroyed()) {
        if (_normalSize.x != 0 || _normalSize.y != 0) SetDrawnScale(1);
        DetachRelays();
    }
    BounceEntity::DoDestroy();
}

void BaseRaycastProp::InitGameObject() {
    BaseProp::InitGameObject();
    engine::GameObject* model = asyncGameObject();
    if (!model) return;
    // The ray stays hidden until the first touch. Without an animator on it, the child is left as
    // it is and touches only do damage.
    engine::Transform* ray = FindDeep(model->transform(), RAY_NAME);
    if (!ray) return;
    _animator = engine::Ref<engine::Animator>(ray->gameObject()->GetComponent<engine::Animator>());
    if (_animator) ray->gameObject()->SetActive(false);
}

void BaseRaycastProp::OnTouchedBy(engine::Collider2D* /*other*/) {
    _isTouch = true;
    if (engine::Animator* anim = _animator.get()) {
        if (!anim->gameObject()->activeSelf()) anim->gameObject()->SetActive(true);
        anim->Play(RAY_NAME, 0, 0);
    }
    if (_blockMgr) {
        // ColumnThenRow passes both tests, so the column is hit before the row.
        if (_hits != Hits::Row) _blockMgr->HitBlocksByColumn(column(), 1, false);
        if (_hits != Hits::Column) _blockMgr->HitBlocksByRow(row(), 1, false);
    }
    PlayHitAudio();
    StartPulse();
}

// The ray is switched off while the reference is still held, then released before the base runs.
void BaseRaycastProp::DoDestroy() {
    if (!isDestroyed())
        if (engine::Animator* anim = _animator.get()) anim->gameObject()->SetActive(false);
    _animator.reset();
    BaseProp::DoDestroy();
}

void AddBallProp::OnTouchedBy(engine::Collider2D* other) {
    // Taken once: a second ball of the same step finds it destroyed (see OnTouch).
    _isTouch = true;
    auto* scene = dynamic_cast<GamingScene*>(_ownerScene);
    // The new ball starts at the touching collider's position, not at the prop's. The prop is used
    // up even when no ball could be added.
    if (scene && scene->ballMgr() && other) {
        engine::Vec3 p = other->transform().position();
        scene->ballMgr()->AddNewBall({p.x, p.y}, false);
    }
    PlayHitAudio();
    ShowNormalDeadEffect();
    DoDestroy();
}

void AddBallProp::ShowNormalDeadEffect() {
    if (isDestroyed() || !_rowData || !_ownerScene) return;
    auto effect = framework::VGameObject::Create<framework::VEffect>(_rowData->hiteffect, true);
    if (engine::Transform* t = effect->transform()) t->setPosition(position());
    // Handed to the scene because callers destroy the prop right afterwards.
    _ownerScene->AddEffect(effect);
}

engine::Vec2 ScatterProp::ScatterPush(engine::Vec2 velocity, float speed, float random) {
    constexpr float DEG = 57.29578f;
    const float vx = velocity.x, vy = velocity.y;
    if (vy < 0) {
        // The ball's own direction; a zero vx keeps its sign as the division would (so -0.0
        // points the other way).
        float angle =
            vx == 0 ? (std::signbit(vx) != std::signbit(vy) ? -90.f : 90.f) : std::atan(vy / vx) * DEG;
        // atan only covers -90 to 90 degrees, so a ball moving left needs the half turn: (-3, -3)
        // gives 45, then 225. With random 0.5 the spread is 0, and at speed 10 the negated sine
        // sends it to about (-7.07, 7.07).
        if (vx < 0) angle += 180;
        angle += -FALLING_SPREAD + 2 * FALLING_SPREAD * random;
        return {speed * std::cos(angle / DEG), -(speed * std::sin(angle / DEG))};
    }
    // Level flight (vy of 0) lands here too. Random 0.25 gives 45 degrees, at speed 10 about
    // (7.07, 7.07).
    const float angle = 180 * random;
    return {speed * std::cos(angle / DEG), speed * std::sin(angle / DEG)};
}

void ScatterProp::OnTouchedBy(engine::Collider2D* other) {
    auto* scene = dynamic_cast<GamingScene*>(_ownerScene);
    Ball* ball = nullptr;
    if (scene && scene->ballMgr() && other && other->gameObject())
        ball = scene->ballMgr()->GetEntityByGameObjectID(other->gameObject());
    _isTouch = true;
    if (!ball) {
        engine::Log::Error("散射道具获取的不是球？");
        return;
    }
    engine::Rigidbody2D* body = ball->rigidbody2D();
    if (!body) return;
    // Read before the velocity is zeroed below, as ScatterPush needs the incoming direction;
    // zeroing it keeps the old motion from adding to the push.
    const engine::Vec2 v = body->velocity();
    PlayHitAudio();
    const float speed = ball->rowData() ? static_cast<float>(ball->rowData()->speed) : 0.f;
    const float random = engine::Random::Value();
    body->setVelocity({0, 0});
    // Pushed as a launch is: one step's force.
    body->AddForce(ScatterPush(v, speed, random), engine::ForceMode2D::Force);
    StartPulse();
}

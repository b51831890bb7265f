/*
 * Shared handling of a field object's model, from its arrival to its cleanup. The sprite renderer
 * is looked up in InitGameObject, and the attach methods put a relay on the model's collider that
 * forwards physics contacts to a given function. CleanGameObject undoes this before the base class
 * does its own cleaning. Lookups allow for a missing model, since it arrives later than the entity
 * itself.
 */
#include "game/play/BounceEntity.h"

#include "engine/core/World.h"
#include "framework/core/V.h"
#include "framework/core/VPools.h"
#include "game/play/GameScene.h"
#include "game/play/GamingCamera.h"
#include "game/play/MyDefine.h"

BounceEntity::BounceEntity(int row, int column, GameScene* scene, engine::GameObject* parent)
    : framework::VAsyncGameObject(framework::V::Pool<framework::VPrefabPool>(), parent),
      _row(row),
      _column(column),
      _ownerScene(scene) {}

void BounceEntity::Init() {
    framework::VAsyncGameObject::Init();
    if (_ownerScene)
        if (auto cam = _ownerScene->GetCamera<GamingCamera>()) _gamingCamera = cam.get();
    // Sets the layer of the wrapper only; the attach methods later give the collider's object its
    // own layer.
    if (engine::GameObject* go = gameobject()) go->setLayer(MyDefine::LayerDefault);
}

// shared_from_this needs the entity to be held by a shared_ptr already, so this must not run from
// a constructor.
std::shared_ptr<framework::VGameObjectMachine> BounceEntity::CreateMachine() {
    return std::make_shared<BounceEntityMachine>(
        std::static_pointer_cast<framework::VGameObject>(shared_from_this()));
}

void BounceEntity::CleanGameObject() {
    // Relays go before the base cleans up: the model is pooled, and a relay left on it could still
    // call this entity's handler.
    DetachRelays();
    _spriteRender.reset();
    _collider2D.reset();
    framework::VAsyncGameObject::CleanGameObject();
}

void BounceEntity::InitGameObject() {
    framework::VAsyncGameObject::InitGameObject();
    if (engine::GameObject* model = asyncGameObject())
        _spriteRender =
            engine::Ref<engine::SpriteRenderer>(model->GetComponentInChildren<engine::SpriteRenderer>(true));
}

engine::Vec3 BounceEntity::position() const {
    engine::Transform* t = transform();
    return t ? t->position() : engine::Vec3{};
}

bool BounceEntity::OwnsTransform(const engine::Transform* t) const {
    // Without this test a null t would match an entity that has no object, whose transform() is
    // null as well.
    if (!t) return false;
    if (engine::GameObject* model = asyncGameObject(); model && &model->transform() == t) return true;
    return transform() == t;
}

// Needs the model to have arrived, otherwise it returns null and onHit is dropped. Call
// DetachRelays before attaching again, because only one collision relay and one handle are
// remembered.
engine::Collider2D* BounceEntity::AttachCollisionRelay(
    int layer, std::function<void(const engine::Collision2D&)> onHit) {
    engine::GameObject* model = asyncGameObject();
    engine::Collider2D* collider = model ? model->GetComponentInChildren<engine::Collider2D>(true) : nullptr;
    // Stored even when null, so that no collider of an earlier model stays referenced.
    _collider2D = engine::Ref<engine::Collider2D>(collider);
    if (!collider) return nullptr;
    collider->gameObject()->setLayer(layer);
    auto* relay = collider->gameObject()->AddComponent<framework::VCollision2DDivertor>();
    _collision2DDivertor = engine::Ref<framework::VCollision2DDivertor>(relay);
    _collisionHandle = relay->onCollisionEnter2D.Add(std::move(onHit));
    return collider;
}

// Keeps its relay and handle apart from the collision ones, but shares _collider2D with them, so
// the later attach decides what that refers to.
engine::Collider2D* BounceEntity::AttachTriggerRelay(int layer,
                                                     std::function<void(engine::Collider2D*)> onEnter) {
    engine::GameObject* model = asyncGameObject();
    engine::Collider2D* collider = model ? model->GetComponentInChildren<engine::Collider2D>(true) : nullptr;
    _collider2D = engine::Ref<engine::Collider2D>(collider);
    if (!collider) return nullptr;
    collider->gameObject()->setLayer(layer);
    auto* relay = collider->gameObject()->AddComponent<framework::VTrigger2DDivertor>();
    _trigger2DDivertor = engine::Ref<framework::VTrigger2DDivertor>(relay);
    _triggerHandle = relay->onTriggerEnter2D.Add(std::move(onEnter));
    return collider;
}

void BounceEntity::DetachRelays() {
    if (auto* relay = _collision2DDivertor.get()) {
        // The handler is removed first because the relay outlives the deferred Destroy for a while
        // and could otherwise still call it.
        relay->onCollisionEnter2D.Remove(_collisionHandle);
        engine::World::Destroy(relay);  // deferred: we may be inside its own notification
    }
    if (auto* relay = _trigger2DDivertor.get()) {
        relay->onTriggerEnter2D.Remove(_triggerHandle);
        engine::World::Destroy(relay);  // deferred: we may be inside its own notification
    }
    // With the references empty, a second call finds no relay and does nothing.
    _collision2DDivertor.reset();
    _trigger2DDivertor.reset();
    _collisionHandle = _triggerHandle = 0;
}

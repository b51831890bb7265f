#pragma once
#include <functional>
#include <memory>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/Renderer.h"
#include "framework/core/VAsyncGameObject.h"
#include "framework/core/VGameObjectDivertors.h"
#include "framework/core/VGameObjectMachine.h"

class GameScene;
class GamingCamera;

// Base of everything on the play field (balls, aim line, blocks, props): a pooled object
// whose model arrives asynchronously from the object-template pool, the grid cell it was made
// in, its scene and the play camera.
class BounceEntity : public framework::VAsyncGameObject {
    ENGINE_TYPE(BounceEntity, framework::VAsyncGameObject)
  public:
    // scene may be null (then there is no camera either); parent null: the scene root.
    BounceEntity(int row, int column, GameScene* scene, engine::GameObject* parent = nullptr);

    virtual int row() const { return _row; }
    virtual int column() const { return _column; }
    GameScene* ownerScene() const { return _ownerScene; }
    GamingCamera* gamingCamera() const { return _gamingCamera; }
    engine::SpriteRenderer* spriteRenderer() const { return _spriteRender.get(); }

    virtual void SaveData(int /*key*/, int /*currentScore*/) {}
    virtual void UpdateRowState() {}

    // World position of the wrapper; (0, 0, 0) without an object.
    engine::Vec3 position() const;
    // The wrapper's or the model's transform is t.
    bool OwnsTransform(const engine::Transform* t) const;

  protected:
    void Init() override;
    std::shared_ptr<framework::VGameObjectMachine> CreateMachine() override;
    // The play field holds hundreds of entities and none of them enters a state, so each
    // machine is made only when someone asks for it.
    bool DefersMachine() const override { return true; }
    void CleanGameObject() override;
    void InitGameObject() override;

    // The first 2D collider of the model, put on the layer, with a collision relay calling
    // onHit; null when the model has none.
    engine::Collider2D* AttachCollisionRelay(int layer,
                                             std::function<void(const engine::Collision2D&)> onHit);
    // The same with a trigger relay (props, fail line).
    engine::Collider2D* AttachTriggerRelay(int layer, std::function<void(engine::Collider2D*)> onEnter);
    // Removes the relays made above; safe to call twice.
    void DetachRelays();

    int _row;
    int _column;
    GameScene* _ownerScene;
    GamingCamera* _gamingCamera = nullptr;
    engine::Ref<engine::SpriteRenderer> _spriteRender;
    engine::Ref<engine::Collider2D> _collider2D;
    engine::Ref<framework::VCollision2DDivertor> _collision2DDivertor;
    engine::Ref<framework::VTrigger2DDivertor> _trigger2DDivertor;

  private:
    int _collisionHandle = 0;
    int _triggerHandle = 0;
};

// The object state machine of one entity; adds nothing to the framework's.
class BounceEntityMachine : public framework::VGameObjectMachine {
    ENGINE_TYPE(BounceEntityMachine, framework::VGameObjectMachine)
  public:
    using framework::VGameObjectMachine::VGameObjectMachine;
};

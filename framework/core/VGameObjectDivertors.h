/*
 * Lets other code hear the 2D physics events of a scene object by subscribing to the public
 * callback lists of a component on it. The engine calls the overridden handlers, which forward
 * their argument to the list of the same event. Both components also keep the body and collider
 * found on the object at Awake, so that a subscriber can reach them without a lookup of its own.
 */
#pragma once
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "framework/core/VCallBackModule.h"

namespace framework {

// Relays the 2D collision notifications of its object to callbacks.
class VCollision2DDivertor : public engine::Behaviour {
    ENGINE_TYPE(VCollision2DDivertor, engine::Behaviour)
public:
    // Subscribers receive the engine's own reference; copy what is needed after the call returns.
    VMulticast<const engine::Collision2D&> onCollisionEnter2D;
    VMulticast<const engine::Collision2D&> onCollisionStay2D;
    VMulticast<const engine::Collision2D&> onCollisionExit2D;

    engine::Rigidbody2D* rigidbody() const { return _rigidbody.get(); }
    engine::Collider2D* collider() const { return _collider.get(); }

    void Awake() override;
    void OnCollisionEnter2D(const engine::Collision2D& c) override;
    void OnCollisionStay2D(const engine::Collision2D& c) override;
    void OnCollisionExit2D(const engine::Collision2D& c) override;

private:
    // Set by Awake, so rigidbody() and collider() have nothing to give before it has run.
    engine::Ref<engine::Rigidbody2D> _rigidbody;
    engine::Ref<engine::Collider2D> _collider;
};

// Relays the 2D trigger notifications of its object to callbacks.
class VTrigger2DDivertor : public engine::Behaviour {
    ENGINE_TYPE(VTrigger2DDivertor, engine::Behaviour)
public:
    VMulticast<engine::Collider2D*> onTriggerEnter2D;
    VMulticast<engine::Collider2D*> onTriggerStay2D;
    VMulticast<engine::Collider2D*> onTriggerExit2D;

    engine::Rigidbody2D* rigidbody() const { return _rigidbody.get(); }
    engine::Collider2D* collider() const { return _collider.get(); }

    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;
    void OnTriggerStay2D(engine::Collider2D* other) override;
    void OnTriggerExit2D(engine::Collider2D* other) override;

private:
    engine::Ref<engine::Rigidbody2D> _rigidbody;
    engine::Ref<engine::Collider2D> _collider;
};

}  // namespace framework

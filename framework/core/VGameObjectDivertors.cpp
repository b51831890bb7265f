/*
 * Passes the engine's 2D collision and trigger notifications on to whoever subscribed to the
 * matching callback list, after Awake has looked up the object's body and collider.
 */
#include "framework/core/VGameObjectDivertors.h"

namespace framework {

void VCollision2DDivertor::Awake() {
    // Looked up once here and kept: a body or collider added to the object later does not show in
    // the accessors.
    _rigidbody = engine::Ref<engine::Rigidbody2D>(gameObject()->GetComponent<engine::Rigidbody2D>());
    _collider = engine::Ref<engine::Collider2D>(gameObject()->GetComponent<engine::Collider2D>());
}

void VCollision2DDivertor::OnCollisionEnter2D(const engine::Collision2D& c) {
    // With nobody subscribed the list tests false and the notification is dropped.
    if (onCollisionEnter2D) onCollisionEnter2D(c);
}
void VCollision2DDivertor::OnCollisionStay2D(const engine::Collision2D& c) {
    if (onCollisionStay2D) onCollisionStay2D(c);
}
void VCollision2DDivertor::OnCollisionExit2D(const engine::Collision2D& c) {
    if (onCollisionExit2D) onCollisionExit2D(c);
}

void VTrigger2DDivertor::Awake() {
    _rigidbody = engine::Ref<engine::Rigidbody2D>(gameObject()->GetComponent<engine::Rigidbody2D>());
    _collider = engine::Ref<engine::Collider2D>(gameObject()->GetComponent<engine::Collider2D>());
}

void VTrigger2DDivertor::OnTriggerEnter2D(engine::Collider2D* other) {
    if (onTriggerEnter2D) onTriggerEnter2D(other);
}
void VTrigger2DDivertor::OnTriggerStay2D(engine::Collider2D* other) {
    if (onTriggerStay2D) onTriggerStay2D(other);
}
void VTrigger2DDivertor::OnTriggerExit2D(engine::Collider2D* other) {
    if (onTriggerExit2D) onTriggerExit2D(other);
}

}  // namespace framework

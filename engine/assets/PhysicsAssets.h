#pragma once

namespace engine {

// Template components "Rigidbody2D" ("bodyType", "mass", "gravityScale", "drag", "angularDrag",
// "collisionDetection"), "BoxCollider2D", "CircleCollider2D" and "PolygonCollider2D".
void RegisterPhysicsAssetTypes();

}  // namespace engine

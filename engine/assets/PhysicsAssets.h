#pragma once

namespace engine {

// Template components "BoxCollider2D", "CircleCollider2D" and "PolygonCollider2D".
void RegisterPhysicsAssetTypes();

}  // namespace engine

#pragma once
#include "game/play/BounceEntity.h"

// A ball on the field. Least form: an entity the ball manager can find by its object.
class Ball : public BounceEntity {
    ENGINE_TYPE(Ball, BounceEntity)
  public:
    Ball(GameScene* scene, engine::GameObject* parent) : BounceEntity(0, 0, scene, parent) {}
};

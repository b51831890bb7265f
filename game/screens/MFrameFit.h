#pragma once
#include "engine/core/GameObject.h"

// On a panel's fixed frame (laid out at the reference canvas size and scaled into it): shrinks
// the frame below its designed scale while the canvas is shorter or narrower than the frame, so
// nothing of it runs past a screen edge on a shape between those the canvas follows.
class MFrameFit : public engine::Behaviour {
    ENGINE_TYPE(MFrameFit, engine::Behaviour)
  public:
    void Awake() override;
    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }
    void Fit();

    // The designed scale times the part of the frame its parent's rect has room for.
    static float FitScale(float designed, engine::Vec2 frame, engine::Vec2 room);

    static void RegisterComponent();

  private:
    engine::Vec3 _designedScale{1, 1, 1};
};

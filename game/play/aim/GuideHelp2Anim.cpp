/*
 * Turns the guide line each frame with the angle rule of real aiming, so it keeps the same limits.
 */
#include "game/play/aim/GuideHelp2Anim.h"

#include "game/play/aim/IAimStrategy.h"

void GuideHelp2Anim::LateUpdate() {
    engine::RectTransform* finger = guidefiger();
    engine::RectTransform* line = guideline();
    if (!finger || !line) return;
    const engine::Vec2 p = finger->anchoredPosition();
    const float a = IAimStrategy::Deal2CheckAngle({p.x, p.y - LINE_BASE_Y});
    // Rotation 0 stands for an aim of 90 degrees.
    line->transform().setLocalRotation(a - 90);
}

void GuideHelp2Anim::RegisterComponent() { RegisterViewType<GuideHelp2Anim>("GuideHelp2Anim"); }

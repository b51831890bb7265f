#pragma once
#include "engine/ui/RectTransform.h"
#include "framework/ui_data/VUIView.h"

// On the in-game bar's aiming guide: turns the guide line after the animated finger, as an
// aim from the launcher toward it would point. Its template binds "guidefiger" and "guideline".
class GuideHelp2Anim : public framework::VUIView {
    ENGINE_TYPE(GuideHelp2Anim, framework::VUIView)
  public:
    // The line's pivot stands this far above the finger's anchor.
    static constexpr float LINE_BASE_Y = 24;

    engine::RectTransform* guidefiger() const { return GetField<engine::RectTransform>("guidefiger"); }
    engine::RectTransform* guideline() const { return GetField<engine::RectTransform>("guideline"); }

    void LateUpdate() override;

    static void RegisterComponent();
};

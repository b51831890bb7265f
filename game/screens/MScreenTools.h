#pragma once
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Selectable.h"
#include "framework/core/VLogic.h"

// Small helpers the play screens share.
namespace screens {

inline constexpr const char* GAME_ATLAS = "Game_Atlas";
inline constexpr const char* BALL_ATLAS = "Ball_Atlas";

// Shows or hides the widget's object; nothing for a missing widget.
inline void SetActive(engine::Component* widget, bool on) {
    if (widget && widget->gameObject()) widget->gameObject()->SetActive(on);
}
inline bool IsActive(engine::Component* widget) {
    return widget && widget->gameObject() && widget->gameObject()->activeSelf();
}

// Lets templates carry scroll views ("horizontal", "vertical", "movementType"; the content is
// linked by the owner) and rect masks. Types already registered keep their factories.
void RegisterScreenComponents();

// A sprite of a loaded UI atlas; null (the pool warns) when the atlas is not loaded.
std::shared_ptr<engine::Sprite> AtlasSprite(const std::string& atlas, const std::string& sprite);

// Binds a click to a member of a logic object, held weakly so that a destroyed owner ignores it.
// Returns the listener's handle (0 for a missing button).
template <class Owner>
int BindClick(engine::Button* button, Owner* owner, void (Owner::*handler)()) {
    if (!button || !owner) return 0;
    std::weak_ptr<framework::VLogic> weak = owner->weak_from_this();
    return button->onClick.AddListener([weak, handler] {
        if (auto self = framework::LogicCast<Owner>(weak.lock()); self && !self->isDestroyed())
            (self.get()->*handler)();
    });
}

}  // namespace screens

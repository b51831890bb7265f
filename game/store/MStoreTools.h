#pragma once
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/core/VLogic.h"
#include "framework/ui_data/VUIView.h"

// A view accessor named as its binding.
#define STORE_VIEW_FIELD(Type, name) \
    Type* name() const { return GetField<Type>(#name); }

// Small pieces the store screens share.
namespace store {

inline constexpr const char* GAME_ATLAS = "Game_Atlas";
inline constexpr const char* BALL_ATLAS = "Ball_Atlas";
inline constexpr int CLICK_SOUND = 10003;
inline constexpr int GIFT_TITLE_TEXT = 110001;
inline constexpr int GIFT_CONTENT_TEXT = 110002;

void SetActive(engine::Component* widget, bool on);
bool IsActive(engine::Component* widget);
void SetText(engine::Component* text, const std::string& value);
void SetLanguageText(engine::Component* text, int key);
std::shared_ptr<engine::Sprite> Sprite(const std::string& atlas, const std::string& name);
void PlaySound(int key);
// Opens the reward pop-up directly with the usual title and body.
void OpenGiftTips(int giftType, int number);
// The timed error tip with a language text.
void OpenErrorTip(int textKey);
// The first object of that name under the root, at any depth.
engine::Transform* FindByName(engine::GameObject* root, const std::string& name);
// Whether the play scene holds a level that has started.
bool IsInStartedLevel();

// Replaces the button's listeners by one handler that reaches the owner only while it lives.
template <class Owner>
void Bind(engine::Button* button, Owner* owner, void (Owner::*handler)()) {
    if (!button || !owner) return;
    button->onClick.RemoveAllListeners();
    std::weak_ptr<framework::VLogic> weak = owner->weak_from_this();
    button->onClick.AddListener([weak, handler] {
        if (auto self = framework::LogicCast<Owner>(weak.lock()); self && !self->isDestroyed())
            (self.get()->*handler)();
    });
}

}  // namespace store

#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Selectable.h"
#include "framework/core/VLogic.h"

class GamingScene;

// Small pieces every play screen uses: guarded button handlers, showing and hiding widgets,
// sprites of the game atlas, the click sound and the current play scene.
namespace MScreenTools {

constexpr const char* GAME_ATLAS = "Game_Atlas";
constexpr int CLICK_SOUND = 10003;

// A handler that reaches the logic object only while it lives.
template <class P>
std::function<void()> Guard(const std::shared_ptr<framework::VLogic>& self, void (P::*handler)()) {
    std::weak_ptr<framework::VLogic> weak = self;
    return [weak, handler] {
        if (auto p = framework::LogicCast<P>(weak.lock()); p && !p->isDestroyed()) (p.get()->*handler)();
    };
}

// Replaces the button's listeners by the one handler.
template <class P>
void Bind(engine::Button* button, const std::shared_ptr<framework::VLogic>& self, void (P::*handler)()) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(Guard(self, handler));
}

void SetActive(engine::Component* c, bool on);
bool IsActive(engine::Component* c);
std::shared_ptr<engine::Sprite> GameSprite(const std::string& name);
void PlaySound(int key);
inline void PlayClick() { PlaySound(CLICK_SOUND); }
// The play scene when it is the current scene, else null.
std::shared_ptr<GamingScene> CurrentGamingScene();
// Lets templates carry scroll views ("ScrollRect": axes and movement; the owner links the
// content) and clipping areas ("RectMask2D").
void RegisterScrollParts();
// True while the player sees ads: neither removed nor covered by the subscription.
bool PlayerSeesAds();
// The player's unlocked level count (at least 0).
int UnlockedCount();

}  // namespace MScreenTools

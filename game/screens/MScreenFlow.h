#pragma once
#include <functional>
#include <memory>

#include "game/screens/MScreenTools.h"

class GamingScene;

// What the play screens share beyond the widget helpers: guarded handlers bound in place of a
// button's listeners, sounds, the current play scene and the player's ad and level state.
namespace screens {

inline constexpr int CLICK_SOUND = 10003;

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

inline std::shared_ptr<engine::Sprite> GameSprite(const std::string& name) {
    return AtlasSprite(GAME_ATLAS, name);
}
void PlaySound(int key);
inline void PlayClick() { PlaySound(CLICK_SOUND); }
// The play scene when it is the current scene, else null.
std::shared_ptr<GamingScene> CurrentGamingScene();
// True while the player sees ads: neither removed nor covered by the subscription.
bool PlayerSeesAds();
int UnlockedCount();

}  // namespace screens

#pragma once

// The moments of play at which a screen may ask for an interstitial, each with its counter in
// the game archive and its placement rule.
enum class EPlacement : int { StartLevel, GameOver, GameOverNext, InGameLeave, InGameReplay, Pause };

namespace MInterstitialRules {

// Adds 1 to the placement's counter; then, unless ads are removed or a subscription is active,
// asks the placement's rule with the player style of the unlocked count and the counter, and
// on true calls its analytics hook. Returns the rule's answer (false when it was not asked).
bool CountAndAsk(EPlacement placement);
// The same without raising the counter (the in-game bar raises the pause counter itself).
bool Ask(EPlacement placement);

}  // namespace MInterstitialRules

#pragma once
#include <string>

#include "engine/ui/Image.h"

// Pieces the reward, rating and settings panels share.
namespace rewards {

inline constexpr const char* BALL_PREFIX = "bundle_resources/assets/vmodels/balls/ball_";
inline constexpr const char* BALL_SUFFIX = ".prefab";

// Shows the ball skin of that ball-table key; a key the table lacks logs an error and leaves the
// picture as it was. False then.
bool ShowBallSkin(engine::Image* image, int ballKey);
// Shows the picture of that prop key; false for a key the prop table lacks.
bool ShowPropIcon(engine::Image* image, int propKey);

}  // namespace rewards

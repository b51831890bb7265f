#pragma once
// The shop stands in its least form beside the other store panels.
#include "game/store/MGiftTipsPanel.h"

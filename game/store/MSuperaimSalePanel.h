#pragma once
// The super-aim sale lives with the other panels around paid goods.
#include "game/store/MGiftShowPanels.h"

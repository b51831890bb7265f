#pragma once
#include "framework/core/VModule.h"

// Least form of the festival module. No entry object registers it, so the locator's accessor
// answers nothing.
class MChristmas2018Module : public framework::VModule {
    ENGINE_TYPE(MChristmas2018Module, framework::VModule)
  public:
    MChristmas2018Module() = default;
};

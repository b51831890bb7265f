#pragma once
#include <memory>

#include "framework/core/VEntry.h"

class MFBModule;
class MPandrelModule;
class MTimeModule;
class MPromotionModule;
class MDataAssetModule;
class MTaskModule;
class MChristmas2018Module;

// The game's locator of its own modules, the twin of the framework's V. Each accessor caches
// the module and asks the entry object again when the cached one is gone or destroyed, so it
// follows a restart. Main thread only.
class MM {
  public:
    MM() = delete;

    static std::shared_ptr<::MFBModule> MFBModule();
    static std::shared_ptr<::MPandrelModule> MPandrelModule();
    static std::shared_ptr<::MTimeModule> MTimeModule();
    static std::shared_ptr<::MPromotionModule> MPromotionModule();
    static std::shared_ptr<::MDataAssetModule> MDataAssetModule();
    static std::shared_ptr<::MTaskModule> MTaskModule();
    static std::shared_ptr<::MChristmas2018Module> MChristmas2018Module();
};

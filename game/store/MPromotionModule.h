#pragma once
#include "framework/core/VModule.h"

// Least form of the module of the two promotions: the set-up guard and the wait for the
// promotion table; the promotions themselves come later.
class MPromotionModule : public framework::VModule {
    ENGINE_TYPE(MPromotionModule, framework::VModule)
  public:
    MPromotionModule() = default;
    void InitModule();
    bool isInited() const { return _isInited; }

  private:
    void TrySetUp();
    bool _isInited = false;
    bool _pending = false;
};

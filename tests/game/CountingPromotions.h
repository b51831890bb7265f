#pragma once
// A promotions module that counts what the game tells it; added to a running entry it replaces
// the game's own.
#include <memory>
#include <vector>

#include "framework/core/VEntry.h"
#include "game/store/MPromotionModule.h"

namespace gametest {

// The entry's module registration, which only entries use.
struct EntryRegistry : framework::VEntry {
    static auto Add() { return &EntryRegistry::AddModule; }
};

class CountingPromotions : public MPromotionModule {
    ENGINE_TYPE(CountingPromotions, MPromotionModule)
  public:
    bool Try2AddLevelTypePromotion(int level) override {
        levels.push_back(level);
        return MPromotionModule::Try2AddLevelTypePromotion(level);
    }
    bool ShowOverPromotion() override {
        ++overPromotions;
        return MPromotionModule::ShowOverPromotion();
    }
    std::vector<int> levels;
    int overPromotions = 0;

    // Made and registered in the running entry in place of the module there.
    static std::shared_ptr<CountingPromotions> Replace(framework::VEntry& entry) {
        auto module = std::make_shared<CountingPromotions>();
        (entry.*EntryRegistry::Add())(module);
        return module;
    }
};

}  // namespace gametest

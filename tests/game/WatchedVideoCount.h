#pragma once
// Player counters of the test's own, given to the attribution record for one scope, so that the
// videos it counts can be read whatever earlier tests did to the game's counters.
#include "bridges/AdjustRecord.h"
#include "engine/core/World.h"
#include "game/data/PlayerBaseData.h"

namespace gametest {

class WatchedVideoCount {
  public:
    WatchedVideoCount() {
        auto go = engine::GameObject::Create("test player counters");
        counters_ = engine::Ref<PlayerBaseData>(go->AddComponent<PlayerBaseData>());
        AdjustRecord::Instance().UseCounters(counters_.get());
    }
    ~WatchedVideoCount() {
        AdjustRecord::Instance().UseCounters(nullptr);
        if (PlayerBaseData* c = counters_.get()) engine::World::DestroyImmediate(c->gameObject());
    }
    WatchedVideoCount(const WatchedVideoCount&) = delete;
    WatchedVideoCount& operator=(const WatchedVideoCount&) = delete;

    int operator()() const { return counters_.get() ? counters_.get()->GetVideoTimeSUM() : -1; }

  private:
    engine::Ref<PlayerBaseData> counters_;
};

}  // namespace gametest

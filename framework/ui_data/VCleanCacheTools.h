#pragma once
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace framework {

// Tester panel: shows the size of the downloaded bundle cache and wipes it, or wipes the
// player's data (the save file and every preference). The data wipe is offered only while
// "config.ini" turns the GUI on.
class VCleanCacheTools : public engine::Behaviour {
    ENGINE_TYPE(VCleanCacheTools, engine::Behaviour)
  public:
    engine::Ref<engine::Text> _label;
    engine::Ref<engine::Button> _cache_btn;
    engine::Ref<engine::Button> _data_btn;

    // Bytes held by the engine's download cache of bundles.
    static std::uintmax_t CacheBytes();
    // The label's text for that many bytes.
    static std::string CacheLabel(std::uintmax_t bytes);

    void Start() override;
    void OnDestroy() override;

  private:
    void RefreshLabel();
    int _cacheClick = 0, _dataClick = 0;
};

}  // namespace framework

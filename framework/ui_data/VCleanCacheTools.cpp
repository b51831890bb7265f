/*
 * Measures the bundle cache on disk, shows its size and connects two buttons that wipe the cache
 * or the player's data. Start adds the listeners and keeps their ids, and OnDestroy uses these to
 * remove them; an id of 0 means nothing was added.
 */
#include "framework/ui_data/VCleanCacheTools.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/assets/BundleCache.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/V.h"

namespace framework {

namespace fs = std::filesystem;

std::uintmax_t VCleanCacheTools::CacheBytes() {
    std::error_code ec;
    const fs::path root = engine::BundleCache::Root();
    if (!fs::is_directory(root, ec)) return 0;
    std::uintmax_t total = 0;
    // Error codes replace exceptions throughout: a failed step ends the walk with the total so
    // far, and a file whose size can't be read is left out.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
    }
    return total;
}

std::string VCleanCacheTools::CacheLabel(std::uintmax_t bytes) {
    // Plain megabytes: the figure is a byte count, not bits.
    const long long mb = std::llround(static_cast<double>(bytes) / 1024.0 / 1024.0);
    return "当前缓存:" + std::to_string(mb) + "Mb";
}

void VCleanCacheTools::Start() {
    if (engine::Button* button = _cache_btn.get()) {
        // The handler holds a reference object instead of a bare this, so the label is refreshed
        // only if the tool still exists after the clearing.
        engine::Ref<VCleanCacheTools> self(this);
        _cacheClick = button->onClick.AddListener([self] {
            engine::BundleCache::ClearCache();
            if (VCleanCacheTools* tool = self.get()) tool->RefreshLabel();
        });
    }
    if (engine::Button* button = _data_btn.get()) {
        VConfig* config = V::GameConfig();
        if (config && config->show_gui) {
            _dataClick = button->onClick.AddListener([] {
                engine::SaveFile::Default().Delete();
                // This also removes the stored volumes and launch counts, which live in the same
                // preferences.
                engine::PlayerPrefs::DeleteAll();
                engine::PlayerPrefs::Save();
            });
        } else {
            // Wiping the player's data is for test builds only.
            button->setInteractable(false);
        }
    }
    RefreshLabel();
}

void VCleanCacheTools::OnDestroy() {
    if (engine::Button* button = _cache_btn.get(); button && _cacheClick)
        button->onClick.RemoveListener(_cacheClick);
    if (engine::Button* button = _data_btn.get(); button && _dataClick)
        button->onClick.RemoveListener(_dataClick);
}

void VCleanCacheTools::RefreshLabel() {
    if (engine::Text* label = _label.get()) label->text = CacheLabel(CacheBytes());
}

}  // namespace framework

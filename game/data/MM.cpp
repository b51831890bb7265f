/*
 * Looks up the game's modules through the entry object and remembers each one in a weak pointer.
 * Every accessor goes through Cached with its own slot, so the rule for renewing a stale module
 * lives in one place.
 */
#include "game/data/MM.h"

#include "bridges/MFBModule.h"
#include "bridges/MPandrelModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MTaskModule.h"
#include "game/data/MTimeModule.h"
#include "game/store/MChristmas2018Module.h"
#include "game/store/MPromotionModule.h"

namespace {

// The weak slot does not keep a module alive. The isDestroyed test covers a module that is
// destroyed while someone still holds it. With no entry object the result is null and the slot is
// left empty, so the next call asks again.
template <class T>
std::shared_ptr<T> Cached(std::weak_ptr<T>& cache) {
    std::shared_ptr<T> module = cache.lock();
    if (!module || module->isDestroyed()) {
        framework::VEntry* entry = framework::VEntry::instance();
        module = entry ? entry->GetModule<T>() : nullptr;
        cache = module;
    }
    return module;
}

std::weak_ptr<MFBModule> _mfbModule;
std::weak_ptr<MPandrelModule> _mPandrelModule;
std::weak_ptr<MTimeModule> _mMTimeModule;
std::weak_ptr<MPromotionModule> _mPromotionModule;
std::weak_ptr<MDataAssetModule> _mDataAssetModule;
std::weak_ptr<MTaskModule> _mTaskModule;
std::weak_ptr<MChristmas2018Module> _mChristmas2018Module;

}  // namespace

std::shared_ptr<MFBModule> MM::MFBModule() { return Cached(_mfbModule); }
std::shared_ptr<MPandrelModule> MM::MPandrelModule() { return Cached(_mPandrelModule); }
std::shared_ptr<MTimeModule> MM::MTimeModule() { return Cached(_mMTimeModule); }
std::shared_ptr<MPromotionModule> MM::MPromotionModule() { return Cached(_mPromotionModule); }
std::shared_ptr<MDataAssetModule> MM::MDataAssetModule() { return Cached(_mDataAssetModule); }
std::shared_ptr<MTaskModule> MM::MTaskModule() { return Cached(_mTaskModule); }
std::shared_ptr<MChristmas2018Module> MM::MChristmas2018Module() { return Cached(_mChristmas2018Module); }

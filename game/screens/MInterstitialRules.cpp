/*
 * Keeps the counters that decide when a screen may ask for an interstitial. Both public calls go
 * through Run, which finds the placement's counter in a table, raises it if asked and then checks
 * whether the player sees ads.
 */
#include "game/screens/MInterstitialRules.h"

#include "framework/core/V.h"
#include "game/data/MArchiveModule.h"
#include "game/screens/MScreenTools.h"

namespace {

// Pointers to the overloaded getter and setter of one archive counter; the two signatures pick the
// right overload.
struct Placement {
    int (MArchiveModule::*get)();
    void (MArchiveModule::*set)(int);
};

// One row per placement, in the order of EPlacement.
const Placement kPlacements[] = {
    {&MArchiveModule::MADStartLevel, &MArchiveModule::MADStartLevel},
    {&MArchiveModule::MADGameOver, &MArchiveModule::MADGameOver},
    {&MArchiveModule::MADGameOverNext, &MArchiveModule::MADGameOverNext},
    {&MArchiveModule::MADInGameLeave, &MArchiveModule::MADInGameLeave},
    {&MArchiveModule::MADInGameReplay, &MArchiveModule::MADInGameReplay},
    {&MArchiveModule::MADInGamePause, &MArchiveModule::MADInGamePause},
};

bool AskRule(EPlacement, int /*style*/, int /*count*/) { return false; }

bool Run(EPlacement placement, bool raise) {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    if (!archive) return false;
    // The enum value is used directly as the row index, so a new placement needs its row at the
    // same position.
    const Placement& p = kPlacements[static_cast<int>(placement)];
    // Counted before the ad check, so the counter also grows for players who see no ads.
    if (raise) (archive.get()->*p.set)((archive.get()->*p.get)() + 1);
    if (!MScreenTools::PlayerSeesAds()) return false;
    return AskRule(placement, archive->UnlockedStageCount(), (archive.get()->*p.get)());
}

}  // namespace

namespace MInterstitialRules {

bool CountAndAsk(EPlacement placement) { return Run(placement, true); }
bool Ask(EPlacement placement) { return Run(placement, false); }

}  // namespace MInterstitialRules

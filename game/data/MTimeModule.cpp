/*
 * Runs a timed trial against the wall clock and decides when a subscription offer may pop up. The
 * trial's end time comes from the archive or from a caller. DoUpdate then polls it, sending the
 * remaining time to listeners until it expires, when it opens the sale panel and announces the
 * end.
 */
#include "game/data/MTimeModule.h"

#include <chrono>
#include <cstdio>

#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/store/MSuperaimSalePanel.h"

using namespace framework;

void MTimeModule::InitTryGoldAimState() {
    // Without an archive the end time keeps its earliest-possible default, so the trial counts as
    // over.
    if (auto archive = V::ArchiveModule<MArchiveModule>()) _goldAimEndTryTime = archive->MGoldAimTryEnd();
    _isInGoldAimState = engine::WallClock::Now() < _goldAimEndTryTime;
    RaiseGoldAimState();
}

void MTimeModule::SetBeginTryGoldAim(DateTime endTime) {
    _goldAimEndTryTime = endTime;
    _isInGoldAimState = true;
    RaiseGoldAimState();
}

void MTimeModule::RaiseGoldAimState() {
    if (onGoldAimState) onGoldAimState(_isInGoldAimState ? 0 : 1);
}

bool MTimeModule::Try2ShowVipPop(const std::string& /*scene*/) {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive) return false;
    // A negative value means the saved count has not been read yet in this run.
    if (_lastPopTrack < 0) _lastPopTrack = archive->MSubscriptionLastPopTrack();
    if (archive->IsInSubscriptionState() || archive->MSubscriptionPopState() != 1) return false;
    const int started = archive->PlayChallengeTrack();
    // With the last offer at 5 started levels, 6 is refused and 7 passes.
    if (started - _lastPopTrack <= 1) return false;
    _lastPopTrack = started;
    archive->MSubscriptionLastPopTrack(started);
    LogInfo("弹出VIP弹窗");
    return true;
}

// Whole hours drop out: 3725 seconds gives "02:05".
std::string MTimeModule::FormatTimeLeft(DateTime::duration left) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>((seconds / 60) % 60),
                  static_cast<int>(seconds % 60));
    return text;
}

void MTimeModule::DoUpdate() {
    VModule::DoUpdate();
    if (engine::Time::frameCount() % TRIAL_CHECK_FRAMES != 0 || !_isInGoldAimState) return;
    const DateTime now = engine::WallClock::Now();
    if (now >= _goldAimEndTryTime) {
        if (auto ui = V::UIModule()) ui->OpenPanel<MSuperaimSalePanel>(false);
        // Cleared before the event, so listeners already see the trial as ended and the panel
        // opens once per trial.
        _isInGoldAimState = false;
        RaiseGoldAimState();
        return;
    }
    onGoldAimTimeTxT(FormatTimeLeft(_goldAimEndTryTime - now));
}

void MTimeModule::DoDestroy() {
    onGoldAimTimeTxT.Clear();
    onGoldAimState.Clear();
    VModule::DoDestroy();
}

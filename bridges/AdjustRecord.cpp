#include "bridges/AdjustRecord.h"

#include "engine/android/PlatformHost.h"
#include "engine/runtime/Log.h"
#include "framework/core/VLogSwitch.h"

void AttributionTracker::TrackEvent(const std::string& token) {
    framework::LogInfo("trackEvent " + token);
    engine::PlatformHost& host = engine::PlatformHost::Current();
    if (host.HasClass(ATTRIBUTION_CLASS)) host.CallStatic(ATTRIBUTION_CLASS, "trackEvent", {token});
}

void ADJTypeManager::ClickVideoAdOfAdd2AdJust() {}
void ADJTypeManager::AddRecordPlayerClickInstializeAD() {}

AdjustRecord& AdjustRecord::Instance() {
    static AdjustRecord record;
    return record;
}

void AdjustRecord::Init() {
    if (_inited) {
        engine::Log::Warning("不要重复初始化");
        return;
    }
    _inited = true;
}

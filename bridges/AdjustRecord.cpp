#include "bridges/AdjustRecord.h"

#include "engine/runtime/Log.h"
#include "framework/core/VLogSwitch.h"

namespace {
std::vector<std::string>& Tracked() {
    static std::vector<std::string> tokens;
    return tokens;
}
}  // namespace

void AttributionTracker::TrackEvent(const std::string& token) {
    Tracked().push_back(token);
    framework::LogInfo("trackEvent " + token);
}

const std::vector<std::string>& AttributionTracker::trackedTokens() { return Tracked(); }
void AttributionTracker::ClearTracked() { Tracked().clear(); }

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

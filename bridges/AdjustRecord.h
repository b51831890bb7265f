#pragma once
#include <memory>
#include <string>
#include <vector>

// The mobile attribution SDK's one call the game makes: a static call on its class on the
// platform side, skipped where the platform has no such class.
class AttributionTracker {
  public:
    static constexpr const char* ATTRIBUTION_CLASS = "tolvane.attribution.Tracker";
    static void TrackEvent(const std::string& token);
};

// Milestone counters; built by AdjustRecord from the attribution table.
class ADJTypeManager {
  public:
    void ClickVideoAdOfAdd2AdJust();
    void AddRecordPlayerClickInstializeAD();
};

// Least form of the attribution milestone recorder: Init runs once and keeps ADJTMgr null, so
// every caller takes its no-manager path.
class AdjustRecord {
  public:
    static AdjustRecord& Instance();
    void Init();
    const std::shared_ptr<ADJTypeManager>& ADJTMgr() const { return _adjtMgr; }

  private:
    bool _inited = false;
    std::shared_ptr<ADJTypeManager> _adjtMgr;
};

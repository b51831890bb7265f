#pragma once
#include <memory>
#include <string>
#include <vector>

// The mobile attribution SDK's one call the game makes. There is no such SDK on the desktop:
// tokens are logged and kept in order so runs and tests can see what would have been sent.
class AttributionTracker {
  public:
    static void TrackEvent(const std::string& token);
    static const std::vector<std::string>& trackedTokens();
    static void ClearTracked();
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

#pragma once
#include "framework/core/VModule.h"

// Least form of the module over the maker back end's online parameters. The maker SDK has no
// class handles on this platform, so every online group reads empty and each rule keeps its
// default.
class MPandrelModule : public framework::VModule {
    ENGINE_TYPE(MPandrelModule, framework::VModule)
  public:
    MPandrelModule() = default;
    // True when the online "upgrade_tips" version is above 0 and above the one last seen (kept
    // under the preference key "check2updateurl"); the first sighting only stores it.
    bool CheckAPKVerson();
    // The "version" entry of the online group "upgrade_tips"; 0 while online groups read empty.
    virtual int OnlineUpgradeVersion() const { return 0; }
};

// Least form of the social login and archive binding module.
class MFBModule : public framework::VModule {
    ENGINE_TYPE(MFBModule, framework::VModule)
  public:
    MFBModule() = default;
};

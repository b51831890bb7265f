#pragma once

// Least form of the interstitial placement rules: each reads its online-parameter group once
// and, with the groups reading empty on this platform, keeps its defaults.
class MPandrelADRule {
  public:
    void InitOnlineParams() { _paramsRead = true; }
    bool paramsRead() const { return _paramsRead; }

  private:
    bool _paramsRead = false;
};

#define BRIDGES_PLACEMENT_RULE(Name)     \
    class Name : public MPandrelADRule { \
      public:                            \
        static Name& Instance() {        \
            static Name rule;            \
            return rule;                 \
        }                                \
    };

BRIDGES_PLACEMENT_RULE(MPandrelADModule)
BRIDGES_PLACEMENT_RULE(MADGameOverModule)
BRIDGES_PLACEMENT_RULE(MADGameOverNextModule)
BRIDGES_PLACEMENT_RULE(MADInGameLeaveModule)
BRIDGES_PLACEMENT_RULE(MADInGameReplayModule)
BRIDGES_PLACEMENT_RULE(MADStartLevelModule)
BRIDGES_PLACEMENT_RULE(MADClickPauseModule)

#undef BRIDGES_PLACEMENT_RULE

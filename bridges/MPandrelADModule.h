#pragma once
#include <string>

class MArchiveModule;

// The user ranges that turn the unlocked-level count into the player's ad style.
class MPandrelADModule {
  public:
    enum class ADplayerStyle { None = 0, Range01 = 1, Range02 = 2, Range03 = 3, Range04 = 4 };

    static constexpr const char* user_range = "user_range";
    static constexpr const char* range01 = "range01";
    static constexpr const char* range02 = "range02";
    static constexpr const char* range03 = "range03";
    static constexpr int DEFAULT_URANGE01 = 20;
    static constexpr int DEFAULT_URANGE02 = 49;
    static constexpr int DEFAULT_URANGE03 = 50;

    MPandrelADModule() = default;

    static void InitOnlineParams();
    static ADplayerStyle GetPlayerStyle(int unlocklevel);

    static inline int Urange01 = DEFAULT_URANGE01;
    static inline int Urange02 = DEFAULT_URANGE02;
    static inline int Urange03 = DEFAULT_URANGE03;
    static inline bool _inited = false;
    static inline bool _initSucceed = false;
};

// One interstitial placement, as its row of the placement table describes it.
struct MADPlacementRow {
    const char* name;
    const char* group;                // online-parameter group
    const char* openLabel;            // how a missing switch is named in the log
    int open, pop[4];                 // defaults
    int (*counter)(MArchiveModule&);  // the game archive's counter of the moment
    void (*setCounter)(MArchiveModule&, int);
    void (*hook)();  // analytics hook when an ad was asked for
};

// The rule of one placement: an open switch and a pop interval per player style, read from the
// placement's online group (defaults when it reads empty).
class MADPlacementRule {
  public:
    static constexpr const char* open = "open";
    static constexpr const char* range01_pop = "range01_pop";
    static constexpr const char* range02_pop = "range02_pop";
    static constexpr const char* range03_pop = "range03_pop";
    static constexpr const char* range04_pop = "range04_pop";

    explicit MADPlacementRule(const MADPlacementRow& row);
    void InitOnlineParams();
    // True when an interstitial was requested for the count-th occurrence.
    bool AutoShow(MPandrelADModule::ADplayerStyle style, int count);
    // What a screen does at the placement's moment: raises the counter, skips the rule for a
    // player without ads, else applies it with the player's style and calls the hook on true.
    bool CheckAndShowAD();
    // Back to the built-in values, as at process start.
    void RestoreDefaults();

    const MADPlacementRow& row() const { return _row; }
    int _Uopen = 0;
    int _Urange01_pop = 0, _Urange02_pop = 0, _Urange03_pop = 0, _Urange04_pop = 0;
    bool _inited = false;
    bool _initSucceed = false;

  private:
    int* PopOf(int index);
    const MADPlacementRow& _row;
};

#define BRIDGES_PLACEMENT_MODULE(Name, RuleOp, CountName)                          \
    class Name {                                                                   \
      public:                                                                      \
        static MADPlacementRule& Rule();                                           \
        static void InitOnlineParams() { Rule().InitOnlineParams(); }              \
        static bool RuleOp(MPandrelADModule::ADplayerStyle style, int CountName) { \
            return Rule().AutoShow(style, CountName);                              \
        }                                                                          \
        static bool CheckAndShowAD() { return Rule().CheckAndShowAD(); }           \
    };

BRIDGES_PLACEMENT_MODULE(MADStartLevelModule, AutoShowStartLevelAD, startlevelCount)
BRIDGES_PLACEMENT_MODULE(MADGameOverModule, AutoShowGameOverAD, gameoverCount)
BRIDGES_PLACEMENT_MODULE(MADGameOverNextModule, AutoShowGameOverNextAD, gameovernextCount)
BRIDGES_PLACEMENT_MODULE(MADInGameLeaveModule, AutoShowInGameLeaveAD, ingameLeaveCount)
BRIDGES_PLACEMENT_MODULE(MADInGameReplayModule, AutoShowInGameReplayAD, ingamereplayCount)
BRIDGES_PLACEMENT_MODULE(MADClickPauseModule, AutoShowPauseAD, gameoverCount)

#undef BRIDGES_PLACEMENT_MODULE

/*
 * Decides when an interstitial ad is asked for at six places in the game. Each place has a
 * constant row of defaults and one rule object, which starts from that row and is overwritten by
 * InitOnlineParams once the online settings are there. CheckAndShowAD raises the place's counter
 * if the row has a setter, sorts the player into one of four ranges by unlocked stages, and asks
 * for an ad when the counter is a multiple of that range's interval. The limits between the ranges
 * are common to all places.
 */
#include "bridges/MPandrelADModule.h"

#include "bridges/BridgeText.h"
#include "bridges/MFBEvent.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "game/data/MArchiveModule.h"

namespace {

constexpr const char* kEmptyGroup = "Pandrel后台参数为空，运营接锅~";

// Expands to two initialisers, a reader and a writer of one archive counter, filling the row's
// counter and setCounter in that order. The lambdas take the archive as an argument, so a constant
// row holds no module.
#define BRIDGES_COUNTER(Field) \
    [](MArchiveModule& a) { return a.Field(); }, [](MArchiveModule& a, int v) { a.Field(v); }

// The six placements: group, switch label, defaults (open, pop for styles 1 to 4), counter, hook.
const MADPlacementRow kStartLevel{
    "MADStartLevelModule",          "intestitial_start_level",          "start_level", 0, {0, 0, 0, 0},
    BRIDGES_COUNTER(MADStartLevel), &MFBEvent::LogInterstitalStartLevel};
// Closed by default. An ad here needs both an online switch of 1 and an online interval above 0,
// since the default intervals are 0 as well.
const MADPlacementRow kGameOver{
    "MADGameOverModule",          "interstitial_gameover",          "open", 0, {0, 0, 0, 0},
    BRIDGES_COUNTER(MADGameOver), &MFBEvent::LogInterstitalGameOver};
// Open by default with an interval for each range: 0 gives the first range no ads, 2 gives the
// second range one at every second count, and 1 gives the third and fourth one at every count.
const MADPlacementRow kGameOverNext{
    "MADGameOverNextModule",          "interstitial_gameover_next",         "open", 1, {0, 2, 1, 1},
    BRIDGES_COUNTER(MADGameOverNext), &MFBEvent::LogInterstitalGameOverNext};
const MADPlacementRow kInGameLeave{
    "MADInGameLeaveModule",          "interstitial_pause_exit",          "open", 1, {0, 2, 1, 1},
    BRIDGES_COUNTER(MADInGameLeave), &MFBEvent::LogInterstitalInGameQuit};
// Unlike the two rows above, the first range gets ads too: its interval of 2 matches the counts 2,
// 4 and 6.
const MADPlacementRow kInGameReplay{
    "MADInGameReplayModule",          "interstitial_pause_replay",        "open", 1, {2, 2, 1, 1},
    BRIDGES_COUNTER(MADInGameReplay), &MFBEvent::LogInterstitalGameReplay};
// The in-game bar's pause button raises this counter; the pause panel only applies the rule.
const MADPlacementRow kClickPause{"MADClickPauseModule",
                                  "interstitial_pause",
                                  "open",
                                  0,
                                  {0, 0, 0, 0},
                                  [](MArchiveModule& a) { return a.MADInGamePause(); },
                                  nullptr,
                                  &MFBEvent::LogInterstitalPause};

#undef BRIDGES_COUNTER

// A user range read from its key: kept only when it is a whole number above 0.
int RangeOf(const std::string& group, const char* key, int fallback) {
    // A missing or unreadable value, 0 and a negative number all give the fallback, so one bad key
    // leaves the other limits alone.
    int v = 0;
    if (!bridge_text::ParseWhole(TolvicSDKUtil::ParseUMengOnlineConfig(group, key), v) || v <= 0)
        return fallback;
    return v;
}

}  // namespace

// ---- user ranges ----

void MPandrelADModule::InitOnlineParams() {
    // Returns early after a success. An empty group leaves _initSucceed false, so a later call
    // tries again, and the limits keep their values until then.
    if (_inited && _initSucceed) return;
    _inited = true;
    const std::string text = TolvicSDKUtil::TolvicGetOnlineParam(user_range);
    engine::Log::Info("user_range = " + text);
    if (text.empty()) {
        engine::Log::Info(kEmptyGroup);
        _initSucceed = false;
        return;
    }
    Urange01 = RangeOf(text, range01, DEFAULT_URANGE01);
    Urange02 = RangeOf(text, range02, DEFAULT_URANGE02);
    Urange03 = RangeOf(text, range03, DEFAULT_URANGE03);
    _initSucceed = true;
}

// Tested from the highest limit down, and a level equal to a limit stays in the lower range. With
// limits of 10, 20 and 30, level 20 gives Range02 and level 21 gives Range03.
MPandrelADModule::ADplayerStyle MPandrelADModule::GetPlayerStyle(int unlocklevel) {
    if (unlocklevel > Urange03) return ADplayerStyle::Range04;
    if (unlocklevel > Urange02) return ADplayerStyle::Range03;
    if (unlocklevel > Urange01) return ADplayerStyle::Range02;
    return ADplayerStyle::Range01;
}

// ---- placement rules ----

MADPlacementRule::MADPlacementRule(const MADPlacementRow& row) : _row(row) { RestoreDefaults(); }

// Lowers both flags as well, so the next InitOnlineParams reads the settings afresh and does not
// return early.
void MADPlacementRule::RestoreDefaults() {
    _Uopen = _row.open;
    for (int i = 0; i < 4; ++i) *PopOf(i) = _row.pop[i];
    _inited = _initSucceed = false;
}

// The index runs from 0 to 3, one less than the range's number. It is not checked here, so callers
// must keep to it. Returning the address lets one helper serve both reading and writing.
int* MADPlacementRule::PopOf(int index) {
    int* pops[] = {&_Urange01_pop, &_Urange02_pop, &_Urange03_pop, &_Urange04_pop};
    return pops[index];
}

void MADPlacementRule::InitOnlineParams() {
    if (_inited && _initSucceed) {
        engine::Log::Info("不要重复初始化");
        return;
    }
    _inited = true;
    const std::string text = TolvicSDKUtil::TolvicGetOnlineParam(_row.group);
    engine::Log::Info(std::string(_row.group) + " = " + text);
    if (text.empty()) {
        engine::Log::Info(kEmptyGroup);
        _initSucceed = false;
        return;
    }
    // The order matters: entry 0 is the switch, and entry k from 1 to 4 belongs to PopOf(k - 1).
    const char* keys[] = {open, range01_pop, range02_pop, range03_pop, range04_pop};
    for (int k = 0; k < 5; ++k) {
        const std::string value = TolvicSDKUtil::ParseUMengOnlineConfig(text, keys[k]);
        if (value.empty()) {
            engine::Log::Info(std::string("Pandrel后台参数为空，") + (k == 0 ? _row.openLabel : keys[k]) +
                              " ，运营接锅~");
            continue;
        }
        int parsed = 0;
        // A missing value has kept the field as it was; one that is present but unusable puts back
        // the row's default. For kGameOverNext, "3" under range02_pop (k = 2) sets _Urange02_pop
        // to 3, while "-1" gives 2 again. An interval of 0 is accepted and stops the ads for that
        // range.
        const bool ok = bridge_text::ParseWhole(value, parsed);
        if (k == 0) {
            _Uopen = ok ? parsed : _row.open;  // the switch takes any whole number
        } else {
            *PopOf(k - 1) = ok && parsed >= 0 ? parsed : _row.pop[k - 1];
        }
    }
    engine::Log::Info("_Uopen = " + std::to_string(_Uopen) + ",_Urange01_pop = " +
                      std::to_string(_Urange01_pop) + ",_Urange02_pop = " + std::to_string(_Urange02_pop) +
                      ",_Urange03_pop = " + std::to_string(_Urange03_pop) +
                      ",_Urange04_pop = " + std::to_string(_Urange04_pop));
    _initSucceed = true;
}

bool MADPlacementRule::AutoShow(MPandrelADModule::ADplayerStyle style, int count) {
    const int s = static_cast<int>(style);
    engine::Log::Info(std::string(_row.name) + " count = " + std::to_string(count) +
                      ",style = " + std::to_string(s) + ",_Uopen = " + std::to_string(_Uopen) +
                      ",_Urange01_pop = " + std::to_string(_Urange01_pop) + ",_Urange02_pop = " +
                      std::to_string(_Urange02_pop) + ",_Urange03_pop = " + std::to_string(_Urange03_pop) +
                      ",_Urange04_pop = " + std::to_string(_Urange04_pop));
    // The switch may hold any whole number, but 1 is the value that opens the placement.
    if (_Uopen != 1) return false;
    if (s < 1 || s > 4) return false;
    const int interval = *PopOf(s - 1);
    // The interval is tested before the division, because a remainder by 0 is undefined. With an
    // interval of 2, count 3 leaves 1 and shows nothing, while count 4 leaves 0 and asks for an
    // ad. A count of 0 passes for any positive interval.
    if (interval <= 0 || count % interval != 0) return false;
    TolvicSDKUtil::TolvicShowInterstitial();
    return true;
}

bool MADPlacementRule::CheckAndShowAD() {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    if (!archive) return false;
    // Raised before the checks for removed ads and subscription, so visits without ads also move
    // the counter on.
    if (_row.setCounter) _row.setCounter(*archive, _row.counter(*archive) + 1);
    if (archive->IsRemovedAd() || archive->IsInSubscriptionState()) return false;
    // The counter is read again after the raise, so the new value is judged: a stored 3 becomes 4
    // and passes an interval of 2.
    if (!AutoShow(MPandrelADModule::GetPlayerStyle(archive->UnlockedStageCount()), _row.counter(*archive)))
        return false;
    if (_row.hook) _row.hook();
    return true;
}

// The function-local static is built on the first call and kept, so all callers of one placement
// share its settings and its flags.
#define BRIDGES_PLACEMENT_RULE(Name, Row)  \
    MADPlacementRule& Name::Rule() {       \
        static MADPlacementRule rule(Row); \
        return rule;                       \
    }
BRIDGES_PLACEMENT_RULE(MADStartLevelModule, kStartLevel)
BRIDGES_PLACEMENT_RULE(MADGameOverModule, kGameOver)
BRIDGES_PLACEMENT_RULE(MADGameOverNextModule, kGameOverNext)
BRIDGES_PLACEMENT_RULE(MADInGameLeaveModule, kInGameLeave)
BRIDGES_PLACEMENT_RULE(MADInGameReplayModule, kInGameReplay)
BRIDGES_PLACEMENT_RULE(MADClickPauseModule, kClickPause)
#undef BRIDGES_PLACEMENT_RULE

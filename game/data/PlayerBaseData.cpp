/*
 * Keeps the player's login, play-time and ad-watching history in preferences, one array entry per
 * calendar day since the first login. Start brings the three day arrays to the same length with
 * today last, and later calls add to that last entry. Update gathers play time and stores it about
 * once a minute, while OnDestroy writes the unfinished remainder. The other totals are plain
 * integer counters that go through AddCounter.
 */
#include "game/data/PlayerBaseData.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "game/data/Counters.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"

using engine::PlayerPrefs;
using engine::WallClock;

namespace {

// Local calendar fields are repacked as a day number, so subtracting two results counts calendar
// dates and is not disturbed by 23 or 25 hour days. The tm fields count years from 1900 and months
// from 0, hence the offsets.
std::chrono::sys_days LocalDate(WallClock::TimePoint t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return std::chrono::sys_days(std::chrono::year(tm.tm_year + 1900) / (tm.tm_mon + 1) / tm.tm_mday);
}

}  // namespace

// Counts midnights crossed, not full 24 hour spans: 23:59 to 00:01 the next day is 1, 00:01 to
// 23:59 the same day is 0. The result is negative when the second time falls on an earlier date.
int PlayerBaseData::LocalDaysBetween(WallClock::TimePoint from, WallClock::TimePoint to) {
    return static_cast<int>((LocalDate(to) - LocalDate(from)).count());
}

std::vector<int> PlayerBaseData::GetLoginDaysInDisk() const {
    return DataRecord::GetIntArray(LoginDaysInDiskKey, 0, 1);
}
std::vector<float> PlayerBaseData::GetPlayTimeEveryDay() const {
    return DataRecord::GetFloatArray(PlayTimeEveryDayKey, 0.f, 1);
}
std::vector<int> PlayerBaseData::GetVideoTimeEveryDay() const {
    return DataRecord::GetIntArray(VideoTimeEveryDayKey, 0, 1);
}
int PlayerBaseData::GetVideoTimeSUM() const { return PlayerPrefs::GetInt(VideoTimeSUMKey, 0); }
int PlayerBaseData::GetClickVideoAdTime() const { return PlayerPrefs::GetInt(ClickVideoAdTimeKey, 0); }
int PlayerBaseData::GetViewEndISAdTime() const { return PlayerPrefs::GetInt(ViewEndISAdTimeKey, 0); }
int PlayerBaseData::GetClickISAdTime() const { return PlayerPrefs::GetInt(ClickISAdTimeKey, 0); }
int PlayerBaseData::GetISAdTimeSUM() const { return PlayerPrefs::GetInt(ISAdTimeSUMKey, 0); }
int PlayerBaseData::GetPlayerCostUSDMoney() const { return PlayerPrefs::GetInt(PlayerCostUSDMoneyKey, 0); }
int PlayerBaseData::GetPlayerCostUSDCount() const { return PlayerPrefs::GetInt(PlayerCostUSDCountKey, 0); }

// Reads, adds and saves in one step, so the new total is handed to preferences before it is
// returned.
int PlayerBaseData::AddCounter(const char* key, int amount) {
    const int total = counters::Add(PlayerPrefs::GetInt(key, 0), amount);
    PlayerPrefs::SetInt(key, total);
    PlayerPrefs::Save();
    return total;
}

int PlayerBaseData::AddWatchVideoAdCount(int count) {
    // The array is filled by CheckLoginDays. Before that there is no entry for today, so nothing
    // is counted, the lifetime sum included, and 0 is returned.
    if (!_watchVideoTime || _watchVideoTime->empty()) return 0;
    int& today = _watchVideoTime->back();
    today = counters::Add(today, count);
    DataRecord::SetIntArray(VideoTimeEveryDayKey, *_watchVideoTime);
    // The same amount goes into the lifetime sum, which also saves the preferences.
    AddCounter(VideoTimeSUMKey, count);
    return today;
}
int PlayerBaseData::AddClickVideoCount(int count) { return AddCounter(ClickVideoAdTimeKey, count); }
int PlayerBaseData::AddViewEndIntertitialADCount(int count) { return AddCounter(ViewEndISAdTimeKey, count); }
int PlayerBaseData::AddClickIntertitialADCount(int count) { return AddCounter(ClickISAdTimeKey, count); }
int PlayerBaseData::AddPlayerCostUSDMoney(int money) { return AddCounter(PlayerCostUSDMoneyKey, money); }
int PlayerBaseData::AddPlayerCostUSDCount(int count) { return AddCounter(PlayerCostUSDCountKey, count); }

void PlayerBaseData::Awake() {
    framework::LogInfo("PlayerBaseData: engine " + engine::Application::engineVersion() + ", app " +
                       engine::Application::version() + ", installer " +
                       engine::Application::installerName() + ", install mode " +
                       engine::Application::installMode());
}

void PlayerBaseData::Start() {
    // Keeps the object alive across scene loads, so the play-time count carries on from one scene
    // to the next.
    engine::World::DontDestroyOnLoad(gameObject());
    CheckVersions();
    CheckLoginDays();
}

// Keeps a list of the distinct app versions that have run here, in the order first seen. Returning
// to an earlier version adds nothing.
void PlayerBaseData::CheckVersions() {
    const std::string current = engine::Application::version();
    if (!PlayerPrefs::HasKey(VersonExperienceKey)) {
        DataRecord::SetStringArray(VersonExperienceKey, {current});
        return;
    }
    std::vector<std::string> versions = DataRecord::GetStringArray(VersonExperienceKey);
    if (std::find(versions.begin(), versions.end(), current) != versions.end()) return;
    versions.push_back(current);
    DataRecord::SetStringArray(VersonExperienceKey, versions);
}

// Compares the last login date with today and picks one of three paths: clock moved back, same
// day, or one or more days later. Must run before play time or watched videos can be recorded,
// since it fills the arrays they write to.
void PlayerBaseData::CheckLoginDays() {
    const WallClock::TimePoint now = WallClock::Now();
    WallClock::TimePoint last = now;
    if (PlayerPrefs::HasKey(LastLoginDaysTimeKey)) {
        const auto parsed = MArchiveModule::DateFromText(PlayerPrefs::GetString(LastLoginDaysTimeKey));
        // A saved date that cannot be parsed counts as a login 24 hours ago, so the history
        // normally grows by one day. With no saved date at all, the last login stays at now and
        // the same-day path is taken.
        last = parsed ? *parsed : now - std::chrono::hours(24);
    }
    const int days = LocalDaysBetween(last, now);
    // Stored before the branches, so even a clock that was set back becomes the new reference and
    // the next start measures from it.
    PlayerPrefs::SetString(LastLoginDaysTimeKey, MArchiveModule::DateToText(now));
    PlayerPrefs::Save();

    if (days < 0) {
        engine::Log::Warning("data error");
        // The stored history is left as it is and the day arrays stay unloaded for this run.
        return;
    }
    if (days == 0) {
        if (PlayerPrefs::HasKey(LoginDaysInDiskKey)) {
            _logindays = GetLoginDaysInDisk();
            const int length = static_cast<int>(_logindays->size());
            _playtimes = DataRecord::GetFloatArray(PlayTimeEveryDayKey, 0.f, length);
            _watchVideoTime = DataRecord::GetIntArray(VideoTimeEveryDayKey, 0, length);
            // Today is the last entry of every array.
            _playtimes->resize(_logindays->size(), 0.f);
            _watchVideoTime->resize(_logindays->size(), 0);
            framework::LogInfo("同一天登录");
        } else {
            // No history yet: day one starts as a single entry in each array, marked as logged in.
            _logindays = std::vector<int>{1};
            _playtimes = std::vector<float>{0.f};
            _watchVideoTime = std::vector<int>{0};
            DataRecord::SetIntArray(LoginDaysInDiskKey, *_logindays);
            DataRecord::SetFloatArray(PlayTimeEveryDayKey, *_playtimes);
            DataRecord::SetIntArray(VideoTimeEveryDayKey, *_watchVideoTime);
            PlayerPrefs::Save();
            framework::LogInfo(" First Login Game.");
        }
        return;
    }
    framework::LogInfo("timeSpan : days = " + std::to_string(days));
    framework::LogInfo(
        framework::VTools::FormatWith("timeSpan.days = {0} , 离上一次登录相差 {0} 天。", days));
    std::vector<int> logins = GetLoginDaysInDisk();
    // One entry is added per day passed, with 0 for days without a login. A history of {1} and a
    // gap of 3 days becomes {1, 0, 0, 1}, today being the last.
    const size_t length = logins.size() + static_cast<size_t>(days);
    logins.resize(length, 0);
    logins.back() = 1;
    DataRecord::SetIntArray(LoginDaysInDiskKey, logins);
    _logindays = logins;

    std::vector<float> plays = DataRecord::GetFloatArray(PlayTimeEveryDayKey);
    // Sized by the login array rather than by its own old length, so an index means the same day
    // in all three arrays even if a stored one was shorter or longer.
    plays.resize(length, 0.f);
    std::vector<int> videos = DataRecord::GetIntArray(VideoTimeEveryDayKey);
    videos.resize(length, 0);
    DataRecord::SetFloatArray(PlayTimeEveryDayKey, plays);
    DataRecord::SetIntArray(VideoTimeEveryDayKey, videos);
    _playtimes = std::move(plays);
    _watchVideoTime = std::move(videos);
}

void PlayerBaseData::Update() {
    // Nothing is timed until the archive module is available; the lookup is repeated each frame
    // until then.
    if (!archive) {
        archive = framework::V::ArchiveModule<MArchiveModule>();
        return;
    }
    // Frames right after a pause are left out of the count, so a long first delta does not pass
    // for play time.
    if (_help2CalTime > 0) {
        --_help2CalTime;
        return;
    }
    // Unscaled time keeps counting while the game's time scale is slowed or zero.
    _tempPlayTime += engine::Time::unscaledDeltaTime();
    if (_tempPlayTime < SECONDS_PER_MINUTE) return;
    _thisLogPlayTime += 1;
    // Raised even when the day arrays are not loaded; only the stored totals below need them.
    onPlayOneMinute(_thisLogPlayTime);
    if (_playtimes && !_playtimes->empty()) {
        const float total = archive->DayPlayTime() + _tempPlayTime;
        archive->DayPlayTime(total);
        // The whole accumulated time is added, overshoot included, so resetting it to 0 afterwards
        // loses nothing: with a 60 second threshold, a frame ending at 60.02 stores 60.02.
        _playtimes->back() += _tempPlayTime;
        DataRecord::SetFloatArray(PlayTimeEveryDayKey, *_playtimes);
        onCalAllPlayTime(total);
    }
    _tempPlayTime = 0;
}

void PlayerBaseData::OnApplicationPause(bool pause) {
    if (pause) {
        // Set on the way into the pause, so the skip is already in force on the first frame after
        // resuming.
        _help2CalTime = FRAMES_SKIPPED_AFTER_PAUSE;
        framework::LogInfo("暂停游戏");
    } else {
        framework::LogInfo("恢复游戏");
    }
}

void PlayerBaseData::OnDestroy() {
    if (_playtimes && !_playtimes->empty()) {
        // Saves the part of a minute that Update has not stored yet. It is then zeroed so it
        // cannot be added twice.
        _playtimes->back() += _tempPlayTime;
        DataRecord::SetFloatArray(PlayTimeEveryDayKey, *_playtimes);
        _tempPlayTime = 0;
    }
    TolvicSingleton::OnDestroy();
}

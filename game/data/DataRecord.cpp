/*
 * Reads and writes small values in PlayerPrefs under names taken from the PlayerPrefsKey enum. The
 * flag and time setters save at once. Arrays are kept as one separated string: the setters go
 * through Join and Store, the getters through HasKey, Split and a parser that turns a bad part
 * into zero. Two helpers work out gift end times, one from the stored first-open time and one from
 * local midnight.
 */
#include "game/data/DataRecord.h"

#include <array>
#include <charconv>
#include <ctime>
#include <sstream>

#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"

using engine::PlayerPrefs;

namespace {

// Indexed by the enum's integer value, so the order must match PlayerPrefsKey entry for entry; a
// name inserted in the middle would shift the later keys onto other stored values. A changed
// spelling loses the value saved under the old one.
constexpr std::array<std::string_view, PlayerPrefsKeyCount> kNames = {
    "Kestrune",
    "PresentBallKey",
    "UnLockedBallsList",
    "StageBallsMessage",
    "StageBlocksMessage",
    "StageScoreAndStars",
    "TransformDataSuccessToJson",
    "RemoveAD",
    "CoinsNumber",
    "ScoreRecord",
    "ReliveNum",
    "IsShowRateBoard",
    "IsRateFinish",
    "IsClickIcon",
    "ClickIconTrack",
    "ClickIconVerson",
    "ShowIconTrack",
    "IsClickFacebook",
    "PlayCommonTrack",
    "PlayPropTrack",
    "PlayChallengeTrack",
    "WatchADTimeUTC",
    "WatchADTimesDaily",
    "FirstOpenTime",
    "NewPlayerGiftEndTime",
    "GetRateGift",
    "DayPlayTime",
    "LastLoginTime",
    "ContiniousDay",
    "IsAdaptADjust",
    "AdjustEventRecord",
    "IsUnlockProp",
    "IsUnlockStage",
    "UnlockStageCount",
    "DailyLoginDate",
    "DailyLoginTrack",
    "RepeatCheckRecord",
    "FacebookEventURL",
    "PropBtnCount",
    "IsShowPropTipsPanel",
    "IsBuyNewPlayerGift",
    "IsBuyPlayGift",
    "IsBuyLuxuryGfit",
    "IsBuyValueGfit",
    "IsFirstOpenShopPanel",
};

std::string Key(PlayerPrefsKey key) { return std::string(PlayerPrefsKeyName(key)); }

int GetFlag(PlayerPrefsKey key) { return PlayerPrefs::GetInt(Key(key), 0); }
void SetFlag(PlayerPrefsKey key, int value) {
    PlayerPrefs::SetInt(Key(key), value);
    PlayerPrefs::Save();
}

template <class T>
std::string Join(const std::vector<T>& array, std::string_view separator) {
    std::ostringstream out;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out << separator;
        if constexpr (std::is_same_v<T, float>) {
            // Enough digits to read back the same float.
            out.precision(9);
        }
        out << array[i];
    }
    return out.str();
}

// Returns at least one part: empty text gives one empty string, and "4||7" gives "4", "" and "7".
// Read therefore yields one element, not none, for a key that holds empty text.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The whole part has to be a number that fits an int: "12" gives 12, while "12x", "" and
// "99999999999" give 0.
int ParseInt(const std::string& part) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && ptr == part.data() + part.size() ? value : 0;
}

float ParseFloat(const std::string& part) {
    // std::stof throws on text without a number and on a value outside the float range; both end
    // as 0, as does trailing text such as "1.5x", which the used count reveals.
    try {
        size_t used = 0;
        const float value = std::stof(part, &used);
        return used == part.size() ? value : 0.0f;
    } catch (const std::exception&) {
        return 0.0f;
    }
}

template <class T, class Parse>
std::vector<T> Read(const std::string& key, char separator, Parse parse) {
    std::vector<T> out;
    for (const std::string& part : Split(PlayerPrefs::GetString(key), separator)) out.push_back(parse(part));
    return out;
}

// The caller passes `empty` because the joined text cannot tell: an empty string array and an
// array of one empty string both join to "".
bool Store(const std::string& key, const std::string& text, bool empty) {
    if (empty) return false;
    PlayerPrefs::SetString(key, text);
    // A failed Save is reported only while changes are still pending; the string set above is not
    // taken back.
    if (!PlayerPrefs::Save() && PlayerPrefs::HasUnsavedChanges()) {
        engine::Log::Error("偏好数组保存失败, key = " + key);
        return false;
    }
    return true;
}

}  // namespace

std::string_view PlayerPrefsKeyName(PlayerPrefsKey key) {
    const int i = static_cast<int>(key);
    if (i < 0 || i >= PlayerPrefsKeyCount) return {};
    return kNames[static_cast<size_t>(i)];
}

std::string DataRecord::FirstOpenTime() {
    return PlayerPrefs::GetString(Key(PlayerPrefsKey::FirstOpenTime), "-1");
}
void DataRecord::FirstOpenTime(const std::string& value) {
    PlayerPrefs::SetString(Key(PlayerPrefsKey::FirstOpenTime), value);
    PlayerPrefs::Save();
}
std::string DataRecord::NewPlayerGiftEndTime() {
    return PlayerPrefs::GetString(Key(PlayerPrefsKey::NewPlayerGiftEndTime), "-1");
}
void DataRecord::NewPlayerGiftEndTime(const std::string& value) {
    PlayerPrefs::SetString(Key(PlayerPrefsKey::NewPlayerGiftEndTime), value);
    PlayerPrefs::Save();
}
int DataRecord::IsBuyNewPlayerGift() { return GetFlag(PlayerPrefsKey::IsBuyNewPlayerGift); }
void DataRecord::IsBuyNewPlayerGift(int value) { SetFlag(PlayerPrefsKey::IsBuyNewPlayerGift, value); }
int DataRecord::IsBuyPlayGift() { return GetFlag(PlayerPrefsKey::IsBuyPlayGift); }
void DataRecord::IsBuyPlayGift(int value) { SetFlag(PlayerPrefsKey::IsBuyPlayGift, value); }
int DataRecord::IsBuyLuxuryGfit() { return GetFlag(PlayerPrefsKey::IsBuyLuxuryGfit); }
void DataRecord::IsBuyLuxuryGfit(int value) { SetFlag(PlayerPrefsKey::IsBuyLuxuryGfit, value); }
int DataRecord::IsBuyValueGfit() { return GetFlag(PlayerPrefsKey::IsBuyValueGfit); }
void DataRecord::IsBuyValueGfit(int value) { SetFlag(PlayerPrefsKey::IsBuyValueGfit, value); }
int DataRecord::IsFirstOpenShopPanel() { return GetFlag(PlayerPrefsKey::IsFirstOpenShopPanel); }
void DataRecord::IsFirstOpenShopPanel(int value) { SetFlag(PlayerPrefsKey::IsFirstOpenShopPanel, value); }

DataRecord::TimePoint DataRecord::GetEndTime(const std::string& /*timestr*/) {
    const std::string stored = FirstOpenTime();
    int64_t milliseconds = -1;
    // Text that is not a whole decimal number counts as -1, the same as no network time yet. -1 ms
    // plus 24 h is 86,399,999 ms after the epoch, so the window is long over; a stored 1000 gives
    // 86,401,000 ms.
    const auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), milliseconds);
    if (ec != std::errc() || ptr != stored.data() + stored.size()) milliseconds = -1;
    return TimePoint(std::chrono::milliseconds(milliseconds)) + std::chrono::hours(24);
}

DataRecord::TimePoint DataRecord::GetNewPlayerEndDateTime(int64_t milliseconds) {
    const TimePoint at{std::chrono::milliseconds(milliseconds)};
    std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    // mktime normalises the fields, so day 32 of January becomes 1 February, and month or year
    // ends need no case of their own.
    tm.tm_mday += 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // -1 makes mktime work out daylight saving for the new day, which may differ from the day the
    // fields came from; the copied flag could move the result by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

bool DataRecord::SetIntArray(const std::string& key, const std::vector<int>& array) {
    return Store(key, Join(array, "|"), array.empty());
}
bool DataRecord::SetFloatArray(const std::string& key, const std::vector<float>& array) {
    return Store(key, Join(array, "|"), array.empty());
}
// Elements must not hold a line break: "\n" is the separator, so such an element would read back
// as two.
bool DataRecord::SetStringArray(const std::string& key, const std::vector<std::string>& array) {
    return Store(key, Join(array, "\n"), array.empty());
}

std::vector<int> DataRecord::GetIntArray(const std::string& key, int defaultValue, int size) {
    // `size` and `defaultValue` matter only for an absent key; a stored array comes back with its
    // own length, so callers cannot count on `size` elements. A negative size counts as 0.
    if (!PlayerPrefs::HasKey(key))
        return std::vector<int>(static_cast<size_t>(std::max(size, 0)), defaultValue);
    return GetIntArray(key);
}
std::vector<float> DataRecord::GetFloatArray(const std::string& key, float defaultValue, int size) {
    if (!PlayerPrefs::HasKey(key))
        return std::vector<float>(static_cast<size_t>(std::max(size, 0)), defaultValue);
    return GetFloatArray(key);
}
std::vector<std::string> DataRecord::GetStringArray(const std::string& key, const std::string& defaultValue,
                                                    int size) {
    if (!PlayerPrefs::HasKey(key))
        return std::vector<std::string>(static_cast<size_t>(std::max(size, 0)), defaultValue);
    return GetStringArray(key);
}

std::vector<int> DataRecord::GetIntArray(const std::string& key) {
    if (!PlayerPrefs::HasKey(key)) return {};
    return Read<int>(key, '|', ParseInt);
}
std::vector<float> DataRecord::GetFloatArray(const std::string& key) {
    if (!PlayerPrefs::HasKey(key)) return {};
    return Read<float>(key, '|', ParseFloat);
}
std::vector<std::string> DataRecord::GetStringArray(const std::string& key) {
    if (!PlayerPrefs::HasKey(key)) return {};
    return Read<std::string>(key, '\n', [](const std::string& part) { return part; });
}

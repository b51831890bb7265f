/*
 * Keeps the game's saved state behind typed getters and setters over one save file, with a few
 * values mirrored in PlayerPrefs. A getter usually answers from a memory cache, else through Load,
 * which also tells whether the file could be read; a value from a failed read is normally not
 * cached, so the next call tries again. Setters write at once, apart from task progress, which
 * waits in memory for DoLateUpdate, DoDestroy or ApplyCloudArchive. Coins, unlocked levels, super
 * aim and subscription state are settled between file and mirror on first read.
 */
#include "game/data/MArchiveModule.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <stdexcept>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/VLogSwitch.h"
#include "game/data/Counters.h"

using engine::PlayerPrefs;
using engine::SaveStatus;

namespace {

constexpr auto kOneDay = std::chrono::hours(24);
// RepeatTime refuses a record of another length, and a missing one reads as this many zeros.
constexpr size_t kRepeatRecordLength = 10;
constexpr size_t kPromoTrackLength = 5;
constexpr size_t kTaskChainCount = 5;
constexpr size_t kTaskEntryLength = 3;

MDate Now() { return engine::WallClock::Now(); }

// True when the file itself could not be read. NotFound is not such a case: its default may be
// cached, whereas a default handed out after a failed read says nothing about the records still on
// disk.
bool Unreadable(const SaveStatus& status) {
    return status.code == SaveStatus::Code::Unreadable || status.code == SaveStatus::Code::IoError;
}

// What made a read or a write fail, whatever key it was for.
std::string StorageCause(const char* operation, const SaveStatus& status) {
    return std::string(operation) + " " + std::to_string(static_cast<int>(status.code));
}

// Validity rules of the memory caches.
bool From998(int v) { return v >= -998; }
// -999 alone means not loaded, so the default of -9999 that MPlayGameTime uses can still be
// cached.
bool Not999(int v) { return v != -999; }
// A negative number means not loaded. If the file itself holds one, Cached returns it, but the
// cache stays invalid and the next call reads the file again.
bool NotNegative(int v) { return v >= 0; }

std::tm LocalTm(MDate t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

// Local calendar date as yyyymmdd, for day comparisons.
int LocalDay(MDate t) {
    const std::tm tm = LocalTm(t);
    // Year, month and day are packed in falling weight, so a plain > compares dates: tm_year 100,
    // tm_mon 0 and tm_mday 5 give 20000105. tm_year counts from 1900 and tm_mon from 0, hence the
    // two offsets.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

// Members are initialised in declaration order, so _path has to stay declared before _file, which
// is built from it.
MArchiveModule::MArchiveModule() : _path(engine::SaveFile::Default().path()), _file(_path) {
    for (int i = 0; i < MTagCount; ++i) {
        const MTag tag = static_cast<MTag>(i);
        // Filled up front so that TagKey normally just looks up. The MTag values must run from 0
        // to MTagCount - 1 without gaps for this loop to reach them.
        _tags[tag] = std::string(MTagName(tag));
    }
}

const std::string& MArchiveModule::TagKey(MTag tag) {
    auto it = _tags.find(tag);
    // A tag missing from the map is added on demand. The returned reference points into the map,
    // so no string is built per call.
    if (it == _tags.end()) it = _tags.emplace(tag, std::string(MTagName(tag))).first;
    return it->second;
}

// --- Storage primitives ---------------------------------------------------------------------

template <engine::SaveValue T>
T MArchiveModule::Load(MTag tag, const T& defaultValue, bool& readable) {
    SaveStatus status;
    T value = _file.Load(TagKey(tag), defaultValue, &status);
    // Codes other than the two in Unreadable leave this true, so the caller may cache the default
    // that stands for an absent value.
    readable = !Unreadable(status);
    if (!readable)
        _storageErrors.Write(engine::LogLevel::Error, StorageCause("read", status),
                             "存档读取失败,key = " + TagKey(tag) + ",error " + status.message);
    return value;
}

template <engine::SaveValue T>
T MArchiveModule::GetData(const T& defaultValue, MTag tag) {
    bool readable = true;
    // The flag is dropped here, so a GetData caller cannot tell a default from a failed read. Use
    // Load where that answer decides whether something is cached or written back.
    return Load(tag, defaultValue, readable);
}

template <engine::SaveValue T>
void MArchiveModule::SaveData(const T& data, MTag tag) {
    // A failed write is logged but not returned: callers cannot see it, and their caches keep the
    // new value.
    const SaveStatus status = _file.Save(TagKey(tag), data);
    if (!status.ok())
        _storageErrors.Write(engine::LogLevel::Error, StorageCause("write", status),
                             "存档写入失败,key = " + TagKey(tag) + ",error " + status.message);
}

bool MArchiveModule::HasKey(MTag tag) { return _file.KeyExists(TagKey(tag)); }

template <class T, class Valid>
T MArchiveModule::Cached(T& cache, Valid valid, MTag tag, const T& defaultValue) {
    // `valid` tells a loaded value from the not-loaded mark. With From998, a cached -5 is returned
    // as it is, while -999 leads to a read.
    if (valid(cache)) return cache;
    bool readable = true;
    T value = Load(tag, defaultValue, readable);
    // Caching after a failed read would pin the default for the rest of the run and hide the saved
    // value once the file can be read again.
    if (readable) cache = value;
    return value;
}

template <class T>
void MArchiveModule::SaveIfChanged(T& cache, const T& value, MTag tag) {
    // Compared with the cache, not the file: before the first read the cache may still hold its
    // not-loaded mark, so setting the value already saved writes it once more. A repeat of the
    // cached value writes nothing.
    if (cache == value) return;
    cache = value;
    SaveData(value, tag);
}

// A date field whose default, while nothing is saved, follows the clock: nothing when the key
// is absent (the caller computes the default now), else the saved date, cached.
std::optional<MDate> MArchiveModule::DateWithExistence(std::optional<MDate>& cache, MTag tag) {
    // The key is checked before the cache, so a cached date stops being used as soon as its key is
    // gone from the file.
    if (!HasKey(tag)) return std::nullopt;
    if (cache) return cache;
    bool readable = true;
    // min() serves as a default that no real date equals, which lets the next check treat a value
    // that did not load like an absent one.
    const MDate value = Load(tag, MDate::min(), readable);
    if (!readable || value == MDate::min()) return std::nullopt;
    cache = value;
    return value;
}

// --- Version ---------------------------------------------------------------------------------

void MArchiveModule::SaveGameVerson() { SaveData(engine::Application::version(), MTag::Kestrune); }
std::string MArchiveModule::GetGameVerson() {
    // Without a stored version this answers the running one; ExitsVersonKey is what tells the two
    // cases apart.
    return GetData(engine::Application::version(), MTag::Kestrune);
}
bool MArchiveModule::ExitsVersonKey() { return HasKey(MTag::Kestrune); }

// Gives three numbers whatever the text: "1.2" becomes {1, 2, 0} and "1..3" becomes {1, 0, 3}. A
// bad part stops the reading and keeps the parts before it, so "1.x.3" becomes {1, 0, 0}.
std::vector<int> MArchiveModule::GetArrayByVersonString(const std::string& verson) {
    std::vector<int> out(3, 0);
    size_t start = 0;
    for (size_t part = 0;; ++part) {
        const size_t end = verson.find('.', start);
        const std::string text =
            verson.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part >= out.size()) {
            engine::Log::Error("版本号格式错误: " + verson);
            return out;
        }
        if (!text.empty()) {
            int value = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec != std::errc() || ptr != text.data() + text.size()) {
                engine::Log::Error("版本号格式错误: " + verson);
                return out;
            }
            out[part] = value;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

bool MArchiveModule::CheckIsNewVerson(const std::vector<int>& oldVerson, const std::vector<int>& newVerson) {
    // Overwrites the stored version before comparing, so the caller must have read the old one
    // already, as Check2DealVerson does with `saved`.
    SaveGameVerson();
    if (oldVerson.size() != newVerson.size()) return false;
    for (size_t i = 0; i < newVerson.size(); ++i)
        if (newVerson[i] > oldVerson[i]) return true;
    return false;
}

void MArchiveModule::Check2DealVerson() {
    // No stored version is taken as a new player: the running version and the
    // TransformDataSuccessToJson mark are written, and there is nothing to compare.
    if (!ExitsVersonKey()) {
        framework::LogInfo("新用户！");
        SaveGameVerson();
        SaveData(1, MTag::TransformDataSuccessToJson);
        return;
    }
    const std::vector<int> saved = GetArrayByVersonString(GetGameVerson());
    const std::vector<int> running = GetArrayByVersonString(engine::Application::version());
    if (CheckIsNewVerson(saved, running))
        framework::LogInfo("当前游戏属于老版本升级新版本，需要进行升级数据处理。");
}

// --- Ball skins ------------------------------------------------------------------------------

int MArchiveModule::PrecentBallKey() {
    return Cached(tempPrencentKey, NotNegative, MTag::PresentBallKey, DEFAULT_BALL_KEY);
}

void MArchiveModule::PrecentBallKey(int key) {
    // Compared with the cache, so setting the current key again neither notifies nor writes.
    if (key == tempPrencentKey) return;
    // Listeners run before the cache and the file change: one that calls PrecentBallKey() still
    // gets the previous key and has to use the argument for the new one.
    onChangePrecentBallKey(key);
    tempPrencentKey = key;
    SaveData(key, MTag::PresentBallKey);
}

std::vector<int> MArchiveModule::UnlockedBalls() {
    // Callers get a copy; changing it has no effect until it is passed to the setter, as
    // Try2UnlockBall does.
    if (tempUnlockedBall) return *tempUnlockedBall;
    bool readable = true;
    std::vector<int> keys = Load(MTag::UnLockedBallsList, std::vector<int>{DEFAULT_BALL_KEY}, readable);
    if (readable) tempUnlockedBall = keys;
    return keys;
}

void MArchiveModule::UnlockedBalls(const std::vector<int>& keys) {
    tempUnlockedBall = keys;
    SaveData(keys, MTag::UnLockedBallsList);
}

bool MArchiveModule::Try2UnlockBall(int key) {
    std::vector<int> keys = UnlockedBalls();
    // A key already in the list is not added twice, and false tells the caller that nothing was
    // unlocked.
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    keys.push_back(key);
    UnlockedBalls(keys);
    return true;
}

bool MArchiveModule::IsUnlockedBall(int key) {
    const std::vector<int> keys = UnlockedBalls();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// --- Unfinished level ------------------------------------------------------------------------

void MArchiveModule::SaveStageBlockMessageFromJsonUtility(const StageBlocksMessage& message) {
    SaveData(message.ToJson(), MTag::StageBlocksMessage);
}

void MArchiveModule::SaveStageBlockMessageFromJsonUtility(const std::string& json) {
    // Empty text leaves the saved stage as it is; clearing goes through
    // ClearStageMessageFromJsonUtility.
    if (!json.empty()) SaveData(json, MTag::StageBlocksMessage);
}

std::optional<StageBlocksMessage> MArchiveModule::GetStageMessageFromJsonUtility() {
    // The key check keeps the empty default text away from FromJson when nothing was saved.
    if (!HasKey(MTag::StageBlocksMessage)) return std::nullopt;
    return StageBlocksMessage::FromJson(GetData(std::string(), MTag::StageBlocksMessage));
}

bool MArchiveModule::GetStageMessageFromJsonUtility(int row, int column, IntGrid& typeArray,
                                                    IntGrid& numArray, int& parentDownCount,
                                                    int& need2showRow, int& score, int& int2Revive,
                                                    int& sortIndex, int& datakey,
                                                    std::vector<int>& usePropCount) {
    const std::optional<StageBlocksMessage> message = GetStageMessageFromJsonUtility();
    if (!message) {
        // Without a message the outputs are still set, so the caller can use them after false: two
        // zero grids of row by column, counters at 0, int2Revive at 1 and propsInventoryLenght
        // zeros for the used props.
        typeArray = ChangeStringToDoubleArray("", row, column);
        numArray = ChangeStringToDoubleArray("", row, column);
        parentDownCount = need2showRow = score = sortIndex = datakey = 0;
        int2Revive = 1;
        usePropCount.assign(propsInventoryLenght, 0);
        return false;
    }
    // The grids are cut or padded to the caller's row and column, whatever size they were saved
    // with.
    typeArray = ChangeStringToDoubleArray(message->_typeArray, row, column);
    numArray = ChangeStringToDoubleArray(message->_numArray, row, column);
    parentDownCount = message->_parentDownCount;
    need2showRow = message->_num2WillShowRow;
    score = message->_presentScore;
    int2Revive = message->_isCanRevive;
    sortIndex = message->_sortIndex;
    datakey = message->_key;
    usePropCount = GetIntArrayByString(propsInventoryLenght, message->_usePropStr);
    return true;
}

std::optional<StageBallsMessage> MArchiveModule::GetStageBallsMessageFromJsonUtility() {
    if (!HasKey(MTag::StageBallsMessage)) return std::nullopt;
    return StageBallsMessage::FromJson(GetData(std::string(), MTag::StageBallsMessage));
}

bool MArchiveModule::SaveStageBallsMessageFromJsonUtility(int ballCount, int tempballCount,
                                                          double positionX) {
    SaveData(StageBallsMessage(ballCount, tempballCount, positionX).ToJson(), MTag::StageBallsMessage);
    return true;
}

void MArchiveModule::SaveStageBallsMessageFromJsonUtility(const std::string& json) {
    if (!json.empty()) SaveData(json, MTag::StageBallsMessage);
}

void MArchiveModule::ClearStageMessageFromJsonUtility() {
    // Both records are overwritten with empty ones rather than removed, so their keys stay present
    // and later reads go through FromJson instead of the nothing-saved branch.
    SaveStageBlockMessageFromJsonUtility(StageBlocksMessage("", "", 0, 0, 0, 1, 0, 0, ""));
    SaveData(StageBallsMessage(0, 0, 0.0).ToJson(), MTag::StageBallsMessage);
}

std::optional<StageBlocksMessage> MArchiveModule::GetRestorableStageMessage(int levelListLength) {
    std::optional<StageBlocksMessage> message = GetStageMessageFromJsonUtility();
    // A message that parses is not enough: it is also checked against the unlocked level count and
    // the length of the level list before it is offered for restoring.
    if (!message || !IsRestorableStage(*message, UnlockedStageCount(), levelListLength)) return std::nullopt;
    return message;
}

// --- Text forms ------------------------------------------------------------------------------

std::string MArchiveModule::ChangeDoubelArrayToString(const IntGrid& grid) {
    // Rows are joined by '|' and cells by ',': {{1, 2}, {3, 4}} gives "1,2|3,4".
    // ChangeStringToDoubleArray reads the same form back.
    std::string out;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (i > 0) out += '|';
        for (size_t j = 0; j < grid[i].size(); ++j) {
            if (j > 0) out += ',';
            out += std::to_string(grid[i][j]);
        }
    }
    return out;
}

// Fills a zero grid of the requested size. "1,2|3,4" read as 2 rows by 3 columns gives {{1, 2, 0},
// {3, 4, 0}}; read as 1 by 1 it gives {{1}}. Negative sizes count as 0.
IntGrid MArchiveModule::ChangeStringToDoubleArray(const std::string& text, int maxRow, int maxColumn) {
    IntGrid grid(static_cast<size_t>(std::max(maxRow, 0)),
                 std::vector<int>(static_cast<size_t>(std::max(maxColumn, 0)), 0));
    if (text.empty()) return grid;
    size_t rowStart = 0;
    for (size_t i = 0;; ++i) {
        const size_t rowEnd = text.find('|', rowStart);
        const std::string_view row(text.data() + rowStart,
                                   (rowEnd == std::string::npos ? text.size() : rowEnd) - rowStart);
        size_t cellStart = 0;
        for (size_t j = 0;; ++j) {
            const size_t cellEnd = row.find(',', cellStart);
            const std::string_view cell = row.substr(
                cellStart, cellEnd == std::string_view::npos ? std::string_view::npos : cellEnd - cellStart);
            int value = 0;
            const auto [ptr, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
            // One bad cell ends the reading, and the cells before it are kept: "1,x|3,4" leaves 1
            // in the first cell and zeros elsewhere. An empty cell is bad too, so a trailing '|'
            // or ',' ends up here.
            if (ec != std::errc() || ptr != cell.data() + cell.size() || cell.empty()) {
                engine::Log::Error("关卡格子解析失败: \"" + std::string(cell.substr(0, 32)) + "\"");
                return grid;
            }
            // Cells beyond the grid are still parsed, so a bad one there is logged as well, but
            // their values are dropped.
            if (i < grid.size() && j < grid[i].size()) grid[i][j] = value;
            if (cellEnd == std::string_view::npos) break;
            cellStart = cellEnd + 1;
        }
        if (rowEnd == std::string::npos) break;
        rowStart = rowEnd + 1;
    }
    return grid;
}

std::string MArchiveModule::ChangeIntArrayToString(const std::vector<int>& array) {
    std::string out;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += '|';
        out += std::to_string(array[i]);
    }
    return out;
}

std::vector<int> MArchiveModule::GetIntArrayByString(int length, const std::string& text) {
    std::vector<int> out(static_cast<size_t>(std::max(length, 0)), 0);
    if (text.empty()) return out;
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('|', start);
        parts.emplace_back(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Unlike the grid reader, this one does not pad: a wrong number of parts rejects the whole
    // text, so "3|1" with length 4 gives four zeros.
    if (parts.size() != out.size()) return out;
    for (size_t i = 0; i < parts.size(); ++i) {
        int value = 0;
        const auto [ptr, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value);
        // With the right number of parts, a bad one costs just itself: "3|x|2" with length 3 gives
        // {3, 0, 2}.
        out[i] = (ec == std::errc() && ptr == parts[i].data() + parts[i].size()) ? value : 0;
    }
    return out;
}

// --- Per-level records -----------------------------------------------------------------------

LevelsStateToJson& MArchiveModule::GetLevelStateToJson() {
    // The reference is to live state: a change made through it stays in memory until
    // SaveLevelState writes the record.
    if (_levelsStateToJson) return *_levelsStateToJson;
    bool readable = true;
    const std::string text = Load(MTag::StageAllMessageJson, std::string(), readable);
    if (!readable) {
        // Not cached: once the file reads again its records must not be replaced by this one.
        _unreadableLevelsState = LevelsStateToJson();
        return _unreadableLevelsState;
    }
    // The file could be read; the key check now separates a record that is there but may not parse
    // from one that was never saved.
    if (HasKey(MTag::StageAllMessageJson)) {
        if (std::optional<LevelsStateToJson> parsed = LevelsStateToJson::FromJson(text)) {
            _levelsStateToJson = std::move(*parsed);
            return *_levelsStateToJson;
        }
        // An unparsable record is replaced by a new one at the next change, not now.
        _levelsStateToJson = LevelsStateToJson();
        return *_levelsStateToJson;
    }
    _levelsStateToJson = LevelsStateToJson();
    // The cache must be set before this call: SaveLevelState calls GetLevelStateToJson again,
    // which then returns at its first line instead of coming back here without end.
    SaveLevelState();
    return *_levelsStateToJson;
}

void MArchiveModule::SaveLevelState() { SaveData(GetLevelStateToJson().ToJson(), MTag::StageAllMessageJson); }

int MArchiveModule::GetStageStarsByIndexFormJson(int index) {
    return GetLevelStateToJson().GetLevelStars(index);
}
int MArchiveModule::GetStageScoreByIndexFormJson(int index) {
    return GetLevelStateToJson().GetLevelScore(index);
}
int MArchiveModule::GetStageCountByIndexFromJson(int index) {
    return GetLevelStateToJson().GetLevelCount(index);
}

void MArchiveModule::SetStageStarsByIndexToJson(uint32_t index, uint32_t value) {
    // Overwrites the saved stars, also with a smaller number; keeping the best result is up to the
    // caller. The running total in _allStarsCount is not touched and follows through
    // AddTempAllStarsCount or ReCounterStarsCount.
    GetLevelStateToJson().ChageLevelStars(index, value);
    SaveLevelState();
}

void MArchiveModule::SetStageScoreByIndexToJson(uint32_t index, uint32_t value) {
    GetLevelStateToJson().ChageLevelScore(index, value);
    SaveLevelState();
}

void MArchiveModule::AddStageCountByIndexFromJson(uint32_t index) {
    GetLevelStateToJson().AddLevelCount(index);
    SaveLevelState();
}

void MArchiveModule::SaveStageMessage(const std::string& json) {
    if (!json.empty()) SaveData(json, MTag::StageAllMessageJson);
}

// Writes the stars and coins of one result in a single Save. Returns the coins really credited:
// with a balance 5 below the ceiling, adding 10 returns 5.
int MArchiveModule::SaveStageStarsAndCoins(uint32_t index, uint32_t stars, int coins) {
    const int before = GameCoin();
    // Zero or negative `coins` leave the balance alone, so this method cannot be used to charge
    // the player.
    const int after = coins > 0 ? counters::Add(before, coins) : before;
    LevelsStateToJson& levels = GetLevelStateToJson();
    engine::SaveBatch batch;
    // Stars are only raised: with 2 saved, a result of 1 leaves the level record out of the batch.
    if (static_cast<int>(stars) > levels.GetLevelStars(static_cast<int>(index))) {
        levels.ChageLevelStars(index, stars);
        batch.Set(TagKey(MTag::StageAllMessageJson), levels.ToJson());
    }
    if (after != before) batch.Set(TagKey(MTag::CoinsNumber), after);
    if (const SaveStatus status = _file.Save(batch); !status.ok())
        engine::Log::Error("存档写入失败,key = " + TagKey(MTag::StageAllMessageJson) + "," +
                           TagKey(MTag::CoinsNumber) + ",error " + status.message);
    // Runs even when the save failed. The mirror then holds the new balance, and since GameCoin
    // takes the larger of file and mirror on its first read, the coins can still be recovered at
    // the next start.
    if (after != before) CoinsChanged(after);
    return after - before;
}

int MArchiveModule::ReCounterStarsCount() {
    int64_t sum = 0;
    const int unlocked = UnlockedStageCount();
    // Runs up to and including the unlocked count: with 3 unlocked it adds indexes 0, 1, 2 and 3,
    // and an index without an entry adds 0. The 64-bit sum keeps the addition from overflowing
    // before it is cut to the int range.
    for (int i = 0; i <= unlocked; ++i) sum += GetStageStarsByIndexFormJson(i);
    _allStarsCount = static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
    return _allStarsCount;
}

int MArchiveModule::GetAllStarsCount() {
    // A negative total means not counted yet; 0 is a real total and is not counted again.
    if (_allStarsCount >= 0) return _allStarsCount;
    return ReCounterStarsCount();
}

void MArchiveModule::AddTempAllStarsCount(int num) {
    // Changes the running total in memory, kept within 0 .. CEILING. The per-level records remain
    // the source: ReCounterStarsCount replaces this number with their sum.
    _allStarsCount = counters::Add(GetAllStarsCount(), num);
    framework::LogInfo("当前总星星数是 = " + std::to_string(_allStarsCount));
}

// --- Remove ads ------------------------------------------------------------------------------

int MArchiveModule::RemoveAD() {
    // INT_MIN is the not-loaded mark here, which leaves the other negative numbers usable as
    // stored values.
    return Cached(
        _tempRemoveAD, [](int v) { return v != INT_MIN; }, MTag::RemoveAD, 0);
}
void MArchiveModule::RemoveAD(int value) { SaveIfChanged(_tempRemoveAD, value, MTag::RemoveAD); }
// Only the exact value MISTERYCOUNT counts as removed; another non-zero number does not.
bool MArchiveModule::IsRemovedAd() { return RemoveAD() == MISTERYCOUNT; }

// --- Coins -----------------------------------------------------------------------------------

int MArchiveModule::GameCoin() {
    if (_tempGameCoint >= 0) return _tempGameCoint;
    bool readable = true;
    const int saved = Load(MTag::CoinsNumber, 0, readable);
    const int mirrored = PlayerPrefs::GetInt(TagKey(MTag::PFBPZV3CoinNumber), 0);
    // The larger of file and mirror wins: 120 in the file and 150 in PlayerPrefs give 150, so a
    // write lost on one side does not lower the balance. The other side is brought level at the
    // next change, not here.
    const int coins = std::max(saved, mirrored);
    // After a failed read the mirror may still supply the balance, but it is not cached, so a
    // later call compares it with the file again.
    if (readable) _tempGameCoint = coins;
    return coins;
}

void MArchiveModule::GameCoin(int value) {
    // A negative amount becomes 0. This also keeps the cache valid, since GameCoin() takes a
    // negative cache as not loaded.
    value = counters::Clamp(value);
    SaveData(value, MTag::CoinsNumber);
    CoinsChanged(value);
}

void MArchiveModule::CoinsChanged(int value) {
    // The callers write the save file first. The cache and the mirror are set before the listeners
    // run, so a listener that calls GameCoin() already gets the new balance.
    _tempGameCoint = value;
    PlayerPrefs::SetInt(TagKey(MTag::PFBPZV3CoinNumber), value);
    PlayerPrefs::Save();
    onUpdateCoinText(value);
}

int MArchiveModule::AddCoin(int num) {
    // Returns the balance afterwards, not the amount added, which CreditCoins gives. For 0 or less
    // nothing is added and the balance comes back unchanged.
    CreditCoins(num);
    return GameCoin();
}

int MArchiveModule::CreditCoins(int num) {
    if (num <= 0) return 0;
    const int coins = GameCoin();
    const int after = counters::Add(coins, num);
    // At the ceiling the balance does not move, so there is no write and no notification.
    if (after != coins) GameCoin(after);
    return after - coins;
}

bool MArchiveModule::CostCoins(int cost) {
    const int coins = GameCoin();
    // The balance may be spent down to exactly 0: 100 coins pay a cost of 100. With 99 nothing
    // changes and the caller gets false.
    if (coins < cost) return false;
    // Widened before the sign flips, since negating the smallest int would overflow.
    GameCoin(counters::Add(coins, -static_cast<long long>(cost)));
    return true;
}

bool MArchiveModule::CheckCoins(int cost) { return GameCoin() >= cost; }

void MArchiveModule::Save_UseCoin_inGame(int UseCount) {
    // 0 resets the tally and another number is added to it: 3 then 5 gives 8, and a following 0
    // gives 0. The tally is not written to the save file here. Save_AddCoin_inGame follows the
    // same rule.
    UseCoin_inGame = UseCount == 0 ? 0 : counters::Add(UseCoin_inGame, UseCount);
}

void MArchiveModule::Save_AddCoin_inGame(int AddCount) {
    AddCoin_inGame = AddCount == 0 ? 0 : counters::Add(AddCoin_inGame, AddCount);
}

// --- Plain fields (no cache) -------------------------------------------------------------------

int MArchiveModule::IsShowRateBoard() { return GetData(0, MTag::IsShowRateBoard); }
void MArchiveModule::IsShowRateBoard(int value) { SaveData(value, MTag::IsShowRateBoard); }
bool MArchiveModule::IsRate() { return GetData(false, MTag::IsRateFinish); }
void MArchiveModule::IsRate(bool value) { SaveData(value, MTag::IsRateFinish); }
// True until a false has been saved. Reading does not clear it, so the caller has to set it.
bool MArchiveModule::IsFirstOpen() { return GetData(true, MTag::IsFirstOpen); }
void MArchiveModule::IsFirstOpen(bool value) { SaveData(value, MTag::IsFirstOpen); }
bool MArchiveModule::IsColloctNewPlayerGift() { return GetData(false, MTag::IsColloctNewPlayerGift); }
void MArchiveModule::IsColloctNewPlayerGift(bool value) { SaveData(value, MTag::IsColloctNewPlayerGift); }
bool MArchiveModule::IsFirstFinish() { return GetData(false, MTag::IsFirstFinish); }
void MArchiveModule::IsFirstFinish(bool value) { SaveData(value, MTag::IsFirstFinish); }
int MArchiveModule::ClickIconTrack() { return GetData(0, MTag::ClickIconTrack); }
void MArchiveModule::ClickIconTrack(int value) { SaveData(value, MTag::ClickIconTrack); }
std::string MArchiveModule::ClickIconVerson() { return GetData(std::string(), MTag::ClickIconVerson); }
void MArchiveModule::ClickIconVerson(const std::string& value) { SaveData(value, MTag::ClickIconVerson); }
int MArchiveModule::ShowIconTrack() { return GetData(0, MTag::ShowIconTrack); }
void MArchiveModule::ShowIconTrack(int value) { SaveData(value, MTag::ShowIconTrack); }
bool MArchiveModule::IsClickFacebook() { return GetData(false, MTag::IsClickFacebook); }
void MArchiveModule::IsClickFacebook(bool value) { SaveData(value, MTag::IsClickFacebook); }
std::string MArchiveModule::FacebookEventURL() { return GetData(std::string(), MTag::FacebookEventURL); }
void MArchiveModule::FacebookEventURL(const std::string& value) { SaveData(value, MTag::FacebookEventURL); }
std::string MArchiveModule::GetFBName() { return GetData(std::string(), MTag::BindFbUserName); }
void MArchiveModule::SetFBName(const std::string& name) { SaveData(name, MTag::BindFbUserName); }
// Without a saved value the answer is -1, not the 0 that the other plain int fields give.
int MArchiveModule::preLimitPromoTrack() { return GetData(-1, MTag::MLimitPromoTrack); }
void MArchiveModule::preLimitPromoTrack(int value) { SaveData(value, MTag::MLimitPromoTrack); }
int MArchiveModule::preNewPlayerGiftTrack() { return GetData(-1, MTag::MNewPlayerGiftTrack); }
void MArchiveModule::preNewPlayerGiftTrack(int value) { SaveData(value, MTag::MNewPlayerGiftTrack); }
// Without a saved time the answer is one day before the current time, worked out anew at each
// call, so it moves with the clock until the setter is used.
MDate MArchiveModule::preLimitPromoTime() { return GetData(Now() - kOneDay, MTag::MLimitPromoTime); }
void MArchiveModule::preLimitPromoTime(MDate value) { SaveData(value, MTag::MLimitPromoTime); }
MDate MArchiveModule::preNewPlayerGiftTime() { return GetData(Now() - kOneDay, MTag::MNewPlayerGiftTime); }
void MArchiveModule::preNewPlayerGiftTime(MDate value) { SaveData(value, MTag::MNewPlayerGiftTime); }
std::vector<int> MArchiveModule::HadShowTrack() {
    // SaveIntList is a stored type of its own beside SaveIntArray, as the separate instantiations
    // at the end show, so the getter and the setter of a list field must both use it.
    return GetData(engine::SaveIntList{}, MTag::MHadShowPromoTrack);
}
void MArchiveModule::HadShowTrack(const std::vector<int>& value) {
    SaveData(engine::SaveIntList(value.begin(), value.end()), MTag::MHadShowPromoTrack);
}
std::vector<int> MArchiveModule::LimitWaitingList() {
    return GetData(engine::SaveIntList{}, MTag::MLimitWaitingList);
}
void MArchiveModule::LimitWaitingList(const std::vector<int>& value) {
    SaveData(engine::SaveIntList(value.begin(), value.end()), MTag::MLimitWaitingList);
}
// The gold-aim methods store their values under the MSuperAim tags, so a search for the saved
// field needs that name.
int MArchiveModule::MGoldAimTryCount() { return GetData(0, MTag::MSuperAimTryCount); }
void MArchiveModule::MGoldAimTryCount(int value) { SaveData(value, MTag::MSuperAimTryCount); }
int MArchiveModule::MSubscriptionDailyGift() { return GetData(0, MTag::MSubscriptionDailyGift); }
void MArchiveModule::MSubscriptionDailyGift(int value) { SaveData(value, MTag::MSubscriptionDailyGift); }
int MArchiveModule::MSubscriptionLastPopTrack() { return GetData(0, MTag::MSubscriptionLastPopTrack); }
void MArchiveModule::MSubscriptionLastPopTrack(int value) {
    SaveData(value, MTag::MSubscriptionLastPopTrack);
}
int MArchiveModule::MADGameOver() { return GetData(0, MTag::MADGameOver); }
void MArchiveModule::MADGameOver(int value) { SaveData(value, MTag::MADGameOver); }
int MArchiveModule::MADGameOverNext() { return GetData(0, MTag::MADGameOverNext); }
void MArchiveModule::MADGameOverNext(int value) { SaveData(value, MTag::MADGameOverNext); }
int MArchiveModule::MADInGameLeave() { return GetData(0, MTag::MADInGameLeave); }
void MArchiveModule::MADInGameLeave(int value) { SaveData(value, MTag::MADInGameLeave); }
int MArchiveModule::MADInGameReplay() { return GetData(0, MTag::MADInGameReplay); }
void MArchiveModule::MADInGameReplay(int value) { SaveData(value, MTag::MADInGameReplay); }
bool MArchiveModule::MDailyFirstPurchase() { return GetData(true, MTag::MDailyFirstPurchase); }
void MArchiveModule::MDailyFirstPurchase(bool value) { SaveData(value, MTag::MDailyFirstPurchase); }
std::string MArchiveModule::MGA_superAimBuy() {
    return GetData(std::string("unknowPanel"), MTag::MGA_superAimBuy);
}
void MArchiveModule::MGA_superAimBuy(const std::string& value) { SaveData(value, MTag::MGA_superAimBuy); }

std::vector<int> MArchiveModule::RepeatTime() {
    return GetData(std::vector<int>(kRepeatRecordLength, 0), MTag::RepeatCheckRecord);
}

void MArchiveModule::RepeatTime(const std::vector<int>& record) {
    // Exactly 10 entries are accepted; another length is logged and the saved record stays. The
    // getter does not check the length of what it reads.
    if (record.size() != kRepeatRecordLength) {
        engine::Log::Error("传入的数组的长度有误！");
        return;
    }
    SaveData(record, MTag::RepeatCheckRecord);
}

// --- Cached counters -------------------------------------------------------------------------

int MArchiveModule::PlayChallengeTrack() {
    return Cached(_tempPlayChallengeTrack, NotNegative, MTag::PlayChallengeTrack, 0);
}
void MArchiveModule::PlayChallengeTrack(int value) {
    _tempPlayChallengeTrack = value;
    SaveData(value, MTag::PlayChallengeTrack);
}

MDate MArchiveModule::WatchADTimeUTC() {
    // Until a date is saved the answer is the current time, so the span from it to now is about
    // zero at each call.
    if (auto saved = DateWithExistence(_tempWatchADTimeUTC, MTag::WatchADTimeUTC)) return *saved;
    return Now();
}
void MArchiveModule::WatchADTimeUTC(MDate value) {
    _tempWatchADTimeUTC = value;
    SaveData(value, MTag::WatchADTimeUTC);
}

int MArchiveModule::WatchADTimesDaily() {
    return Cached(_tempWatchADTimesDaily, From998, MTag::WatchADTimesDaily, 0);
}
void MArchiveModule::WatchADTimesDaily(int value) {
    _tempWatchADTimesDaily = value;
    SaveData(value, MTag::WatchADTimesDaily);
}

float MArchiveModule::DayPlayTime() {
    // The default is 0.1, not 0. -999 has an exact float form, so comparing it with != is reliable
    // as a not-loaded mark.
    return Cached(
        _tempDayPlayTime, [](float v) { return v != -999.0f; }, MTag::DayPlayTime, 0.1f);
}
void MArchiveModule::DayPlayTime(float value) {
    _tempDayPlayTime = value;
    SaveData(value, MTag::DayPlayTime);
}

// --- Unlocked level count --------------------------------------------------------------------

int MArchiveModule::UnlockedStageCount() {
    // The count starts at 1, so 0 or less means not loaded.
    if (_tempUnlockedStageCount > 0) return _tempUnlockedStageCount;
    bool readable = true;
    const int saved = Load(MTag::UnlockStageCount, 1, readable);
    const int mirrored = PlayerPrefs::GetInt(TagKey(MTag::PFBPZV3UnlockStageCount), 1);
    // The larger of file and mirror wins: 7 in the file and 9 in PlayerPrefs give 9. With neither
    // saved, both defaults make it 1.
    const int count = std::max(saved, mirrored);
    if (readable) _tempUnlockedStageCount = count;
    return count;
}

void MArchiveModule::UnlockedStageCount(int value) {
    _tempUnlockedStageCount = value;
    // The save first: a crash between the two writes leaves the mirror behind the save, which
    // the next start accepts, never ahead of it, which it would repair and report.
    SaveData(value, MTag::UnlockStageCount);
    PlayerPrefs::SetInt(TagKey(MTag::PFBPZV3UnlockStageCount), value);
    PlayerPrefs::Save();
}

bool MArchiveModule::Try2UnlockNextStage(int preStage) {
    const int count = UnlockedStageCount();
    // Moves one level at a time: with 5 unlocked, a preStage of 5 gives 6, a preStage of 4 returns
    // false, and a preStage of 9 still gives just 6.
    if (preStage < count) return false;
    // At the largest int, count + 1 below would overflow.
    if (count == std::numeric_limits<int>::max()) return false;
    UnlockedStageCount(count + 1);
    return true;
}

int MArchiveModule::Easy2Compare2UnlockStageCount(int index) {
    const int count = UnlockedStageCount();
    // With 5 unlocked, index 6 gives -1, index 5 gives 0 and index 4 gives 1.
    return count < index ? -1 : (count == index ? 0 : 1);
}

// --- Dates as text ---------------------------------------------------------------------------

std::string MArchiveModule::DateToText(MDate date) {
    using namespace std::chrono;
    const auto since = date.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(since);
    auto fraction = duration_cast<nanoseconds>(since - seconds);
    // duration_cast cuts toward zero, so a time before the epoch has a negative fraction. A
    // quarter second before it gives 0 s and -250 ms, turned here into -1 s and +750 ms, which the
    // nine-digit field can print.
    if (fraction.count() < 0) {
        seconds -= std::chrono::seconds(1);
        fraction += std::chrono::seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm tm{};
    // UTC, to match the closing Z. DateFromText builds on sys_days, which is UTC too, so the text
    // means the same moment in another time zone.
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(fraction.count()));
    return buffer;
}

std::optional<MDate> MArchiveModule::DateFromText(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char fraction[16] = {0};
    int consumed = 0;
    // %n is not counted as a conversion and is reached only after the closing Z, so `consumed`
    // stays 0 for text that breaks off earlier. Comparing it with the size also rejects text after
    // the Z.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%9[0-9]Z%n", &year, &month, &day, &hour, &minute,
                    &second, fraction, &consumed) != 7 ||
        static_cast<size_t>(consumed) != text.size())
        return std::nullopt;
    // Second 60 is let through, as a leap second has it, and rolls into the next minute in the sum
    // below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Rejects a day its month does not have, such as 30 February, which passes the range check
    // above.
    if (!date.ok()) return std::nullopt;
    std::string digits(fraction);
    // The digits are a decimal fraction, so they are filled up on the right: "5" becomes 500000000
    // ns, half a second.
    digits.resize(9, '0');
    const long long nanos = std::stoll(digits);
    // The sum is cut to the system clock's own step, so where that is coarser than a nanosecond
    // the last digits are lost.
    return MDate(duration_cast<system_clock::duration>(sys_days(date).time_since_epoch() + hours(hour) +
                                                       minutes(minute) + seconds(second) +
                                                       nanoseconds(nanos)));
}

// --- Record checks ---------------------------------------------------------------------------

std::vector<MTag> MArchiveModule::DamagedRecords(const engine::SaveFile& file) {
    struct Record {
        MTag tag;
        bool (*reads)(const std::string&);
    };
    // Lambdas without captures convert to plain function pointers, which lets the table be
    // constexpr. Another record kept as text needs a row here to be checked.
    static constexpr Record kRecords[] = {
        {MTag::StageAllMessageJson,
         [](const std::string& t) { return LevelsStateToJson::FromJson(t).has_value(); }},
        {MTag::StageBlocksMessage,
         [](const std::string& t) { return StageBlocksMessage::FromJson(t).has_value(); }},
        {MTag::StageBallsMessage,
         [](const std::string& t) { return StageBallsMessage::FromJson(t).has_value(); }},
        {MTag::DailyLoginDate, [](const std::string& t) { return DateFromText(t).has_value(); }},
    };
    std::vector<MTag> damaged;
    for (const Record& record : kRecords) {
        const std::string key(MTagName(record.tag));
        SaveStatus status;
        // An absent record is not a damaged one: a new player has not saved these yet.
        if (!file.KeyExists(key, &status)) continue;
        const std::string text = file.Load(key, std::string(), &status);
        // A record is damaged when it does not load as text or when the parser that normally reads
        // it refuses it. Using the same parsers keeps this check in step with the getters. Nothing
        // is repaired here.
        if (!status.ok() || !record.reads(text)) damaged.push_back(record.tag);
    }
    return damaged;
}

bool MArchiveModule::SaveFileRead() const {
    const SaveStatus status = _file.Check();
    // A file that does not exist yet counts as read, since it holds no records that could be
    // missed.
    return status.ok() || status.code == SaveStatus::Code::NotFound;
}

// --- Daily login -----------------------------------------------------------------------------

MDate MArchiveModule::DailyLoginDate() {
    // One day back makes CheckDailyLogin true, so a player without a saved date counts as arriving
    // on a new day. Nothing is written here; RefleshDailyLogin stores the date.
    if (!HasKey(MTag::DailyLoginDate)) return Now() - kOneDay;
    if (dateTime) return *dateTime;
    bool readable = true;
    const std::string text = Load(MTag::DailyLoginDate, std::string(), readable);
    if (!readable) return Now() - kOneDay;
    if (std::optional<MDate> parsed = DateFromText(text)) {
        dateTime = parsed;
        return *parsed;
    }
    engine::Log::Error("登录日期无法解析: \"" + text.substr(0, 64) + "\"");
    const MDate now = Now();
    // An unparsable date is replaced by the current time, so today does not count as a new login
    // day but the next calendar day does.
    DailyLoginDate(now);
    return now;
}

void MArchiveModule::DailyLoginDate(MDate value) {
    dateTime = value;
    // Saved as DateToText's text and not as a date value, so a reader has to go through
    // DateFromText, as the getter and DamagedRecords do.
    SaveData(DateToText(value), MTag::DailyLoginDate);
}

// Compares local calendar days, not spans of 24 hours: from 23:59 to 00:01 is a new day. With the
// clock set back to an earlier day, no login is counted.
bool MArchiveModule::CheckDailyLogin() { return LocalDay(Now()) > LocalDay(DailyLoginDate()); }

void MArchiveModule::RefleshDailyLogin() {
    if (!CheckDailyLogin()) return;
    // Storing the current date is what makes a second call on the same day stop at the check
    // above, so the track moves one step a day.
    DailyLoginDate(Now());
    DailyLoginTrack(counters::Add(DailyLoginTrack(), 1));
}

int MArchiveModule::DailyLoginTrack() {
    return Cached(_tempDailyLoginTrack, From998, MTag::DailyLoginTrack, 0);
}
void MArchiveModule::DailyLoginTrack(int value) {
    // The track starts over after DAILY_LOGIN_MAX_DAY: a login on the maximum passes maximum + 1,
    // which is stored as 1. The default of 0 stands for no login counted yet.
    if (value > DAILY_LOGIN_MAX_DAY) value = 1;
    _tempDailyLoginTrack = value;
    SaveData(value, MTag::DailyLoginTrack);
}

namespace {
// The setters that use this drop other numbers without a log, so the caller gets no sign that
// nothing was saved.
bool ZeroOrOne(int v) { return v == 0 || v == 1; }
}  // namespace

int MArchiveModule::DailyGiftTrack() { return Cached(_dailyGiftTrack, NotNegative, MTag::DailyGiftTrack, 0); }
void MArchiveModule::DailyGiftTrack(int value) {
    if (!ZeroOrOne(value)) return;
    _dailyGiftTrack = value;
    SaveData(value, MTag::DailyGiftTrack);
}
int MArchiveModule::DailyShareTrack() {
    return Cached(_dailyShareTrack, NotNegative, MTag::DailyShareTrack, 0);
}
void MArchiveModule::DailyShareTrack(int value) {
    if (!ZeroOrOne(value)) return;
    _dailyShareTrack = value;
    SaveData(value, MTag::DailyShareTrack);
}
int MArchiveModule::DailyGiftAdTrack() {
    return Cached(_dailyGiftAdTrack, NotNegative, MTag::DailyGiftAdTrack, 0);
}
void MArchiveModule::DailyGiftAdTrack(int value) {
    if (!ZeroOrOne(value)) return;
    _dailyGiftAdTrack = value;
    SaveData(value, MTag::DailyGiftAdTrack);
}

// --- Props -----------------------------------------------------------------------------------

int MArchiveModule::PropSlot(int key) {
    // FIRST_PROP_KEY is slot 0 and the last valid key is FIRST_PROP_KEY + propsInventoryLenght -
    // 1. Other keys give -1, which has to be checked before indexing.
    const int slot = key - FIRST_PROP_KEY;
    return slot >= 0 && slot < propsInventoryLenght ? slot : -1;
}

std::vector<unsigned int> MArchiveModule::PropInventory() {
    if (_tempPropsInventory) return *_tempPropsInventory;
    bool readable = true;
    std::vector<unsigned int> inventory =
        Load(MTag::GamePropInventory, std::vector<unsigned int>(), readable);
    // Zeros for this call, neither cached nor written by this getter.
    if (!readable) return std::vector<unsigned int>(propsInventoryLenght, 0);
    if (inventory.size() < static_cast<size_t>(propsInventoryLenght)) {
        // A missing or short list is filled up with zeros and written back: if there were 4 slots,
        // {2, 1} would become {2, 1, 0, 0}. That lets the callers index a slot from PropSlot
        // without checking the length.
        inventory.resize(propsInventoryLenght, 0);
        SaveData(inventory, MTag::GamePropInventory);
    }
    _tempPropsInventory = inventory;
    return inventory;
}

void MArchiveModule::PropInventory(const std::vector<unsigned int>& inventory) {
    // The list must have at least propsInventoryLenght entries: it is cached as given, and
    // GetPropBtnCount and ChangePropBtnCount index it without a length check.
    _tempPropsInventory = inventory;
    SaveData(inventory, MTag::GamePropInventory);
}

void MArchiveModule::AddPropBtnCount(unsigned int count, int key) { ChangePropBtnCount(key, count); }

void MArchiveModule::ReducePropBtnCount(unsigned int count, int key) {
    // Widened before the minus: negating the unsigned count itself would wrap 1 to 4,294,967,295
    // and add props instead of taking one.
    ChangePropBtnCount(key, -static_cast<long long>(count));
}

void MArchiveModule::ChangePropBtnCount(int key, long long delta) {
    const int slot = PropSlot(key);
    if (slot < 0) return;
    std::vector<unsigned int> inventory = PropInventory();
    unsigned int& owned = inventory[static_cast<size_t>(slot)];
    // Taking 5 from 3 leaves 0, not a wrapped number. The inner Clamp brings a saved count above
    // the int range into it before the sum.
    owned = static_cast<unsigned int>(counters::Add(counters::Clamp(owned), delta));
    // `inventory` is a copy, so the change takes effect only when the setter puts it into the
    // cache and the file.
    PropInventory(inventory);
}

unsigned int MArchiveModule::GetPropBtnCount(int key) {
    const int slot = PropSlot(key);
    if (slot < 0) return 0;
    return PropInventory()[static_cast<size_t>(slot)];
}

int MArchiveModule::IsShowPropTips() {
    return Cached(_tempIsShowPropTips, From998, MTag::IsShowPropTipsPanel, 0);
}
void MArchiveModule::IsShowPropTips(int value) {
    SaveIfChanged(_tempIsShowPropTips, value, MTag::IsShowPropTipsPanel);
}

// --- Task progress ---------------------------------------------------------------------------

MTaskMap MArchiveModule::DefaultTaskMap() const {
    MTaskMap map;
    // The chains are keyed by the texts "1" to "5", and each starts as {0, 0, 0}.
    for (size_t chain = 1; chain <= kTaskChainCount; ++chain)
        map[std::to_string(chain)] = std::vector<int>(kTaskEntryLength, 0);
    return map;
}

bool MArchiveModule::WriteTaskMap() {
    // False means that nothing was handed to the file, either because no map was loaded or because
    // the archive was replaced; callers use it to leave out their log line.
    if (!_mTempDictionNary) {
        framework::LogInfo("_mTempDictionNary 是空的！");
        return false;
    }
    if (_archiveReplaced) {
        // The file now holds another save; this progress belonged to the one it replaced.
        engine::Log::Warning("存档已被云端存档替换,不再保存任务进度");
        return false;
    }
    SaveData(*_mTempDictionNary, MTag::MTaskProgress);
    return true;
}

// Loads the map on first use and returns a reference into it. A change made through the reference
// stays in memory until SaveTaskProgress starts the delayed write or SaveTaskDataNow writes at
// once.
std::vector<int>& MArchiveModule::GetTaskProgress(const std::string& key,
                                                  const std::vector<int>& defaultValue) {
    if (!_mTempDictionNary) {
        if (!HasKey(MTag::MTaskProgress)) {
            _mTempDictionNary = DefaultTaskMap();
            (*_mTempDictionNary)[key] = defaultValue;
            WriteTaskMap();
            // The map is written as a whole, so a delayed write that was waiting has nothing left
            // to do.
            _waiting2Save = -1;
            return (*_mTempDictionNary)[key];
        }
        _mTempDictionNary = GetData(DefaultTaskMap(), MTag::MTaskProgress);
    }
    auto it = _mTempDictionNary->find(key);
    if (it != _mTempDictionNary->end()) return it->second;
    std::vector<int>& added = (*_mTempDictionNary)[key];
    added = defaultValue;
    WriteTaskMap();
    _waiting2Save = -1;
    return added;
}

void MArchiveModule::SaveTaskProgress(const std::string& key, const std::vector<int>& data) {
    // Restarts the delay at each call, so a burst of changes ends in one write. If the delay were
    // 3, the third DoLateUpdate after the last change would write.
    _waiting2Save = TASK_SAVE_DELAY;
    if (!_mTempDictionNary) {
        if (!HasKey(MTag::MTaskProgress)) {
            _mTempDictionNary = DefaultTaskMap();
            (*_mTempDictionNary)[key] = data;
            WriteTaskMap();
            _waiting2Save = -1;
            return;
        }
        // The saved map must be loaded before one entry is changed, because the write replaces the
        // whole map and would otherwise drop the other chains.
        _mTempDictionNary = GetData(DefaultTaskMap(), MTag::MTaskProgress);
    }
    std::vector<int>& entry = (*_mTempDictionNary)[key];
    // The caller may pass the map's own entry back after changing it in place.
    if (&entry != &data) entry = data;
}

void MArchiveModule::SaveTaskDataNow() {
    if (!_mTempDictionNary) {
        framework::LogInfo("_mTempDictionNary 是空的！");
        return;
    }
    _waiting2Save = -1;
    if (WriteTaskMap()) framework::LogInfo("保存任务进度");
}

void MArchiveModule::DoLateUpdate() {
    framework::VArchiveModule::DoLateUpdate();
    // -1 means that no write is waiting.
    if (_waiting2Save <= 0) return;
    --_waiting2Save;
    // The write falls on the step from 1 to 0; the counter then goes to -1, so it happens once per
    // delay.
    if (_waiting2Save != 0) return;
    _waiting2Save = -1;
    if (WriteTaskMap()) framework::LogInfo("保存任务进度");
}

void MArchiveModule::DoDestroy() {
    if (isDestroyed()) return;
    // The delay cannot run out any more once the module is destroyed, so waiting progress is
    // written now, before the base class does its part.
    if (_waiting2Save >= 0) {
        _waiting2Save = -1;
        if (_mTempDictionNary && WriteTaskMap()) framework::LogInfo("保存任务进度");
    }
    framework::VArchiveModule::DoDestroy();
}

void MArchiveModule::ApplyCloudArchive(const std::string& platform, const std::string& id) {
    // Progress still waiting for its delayed write belongs to the save being replaced: it goes
    // into that file now (which the framework keeps as the backup), never into the copy.
    if (_waiting2Save >= 0 && _mTempDictionNary) {
        _waiting2Save = -1;
        WriteTaskMap();
    }
    const std::filesystem::path temp = TempDownloadPath(platform, id);
    // The copy and the binding are looked at before the base call, which returns nothing;
    // comparing them with the state afterwards is how this method learns what the call did.
    const bool hadCopy = engine::SaveFile::FileExists(temp);
    const bool wasBound = bind_platform_name() == platform && bind_platform_id() == id;
    framework::VArchiveModule::ApplyCloudArchive(platform, id);
    const bool nowBound = bind_platform_name() == platform && bind_platform_id() == id;
    // A copy was moved into place, or (no copy) the save was dropped for that account.
    if (hadCopy ? !engine::SaveFile::FileExists(temp) : (!wasBound && nowBound)) _archiveReplaced = true;
}

// --- Ball control --------------------------------------------------------------------------------

int MArchiveModule::BallMgrCtrl() {
    if (_ballMgrCtrl != -1) return _ballMgrCtrl;
    if (!HasKey(MTag::MBallMgrController)) {
        bool readable = true;
        // The loaded value is not used: the call separates an absent key from a file that could
        // not be read. In the second case the default is returned without being cached or written.
        Load(MTag::MBallMgrController, 1, readable);
        if (!readable) return 1;
        _ballMgrCtrl = 1;
        SaveData(1, MTag::MBallMgrController);
        return 1;
    }
    return Cached(
        _ballMgrCtrl, [](int v) { return v != -1; }, MTag::MBallMgrController, 1);
}

void MArchiveModule::BallMgrCtrl(int value) {
    // Numbers other than 0 and 1 are dropped, and a repeat of the cached value neither notifies
    // nor writes.
    if (!ZeroOrOne(value) || value == _ballMgrCtrl) return;
    _ballMgrCtrl = value;
    // The cache is already set, so a listener that calls BallMgrCtrl() gets the new value.
    // PrecentBallKey does it the other way round.
    onBallMgrCtrlChange(value);
    SaveData(value, MTag::MBallMgrController);
}

// --- Super aim -------------------------------------------------------------------------------

int MArchiveModule::GoldAimPlayer() {
    if (From998(_goldAimPlayer)) return _goldAimPlayer;
    bool readable = true;
    const int saved = Load(MTag::MSuperAim, 0, readable);
    const int mirrored = PlayerPrefs::GetInt(TagKey(MTag::MSuperAim), 0);
    // One store is enough: goldaimKye in either the file or PlayerPrefs makes this a super-aim
    // player, so losing one copy does not take the feature away.
    const int value = (saved == goldaimKye || mirrored == goldaimKye) ? goldaimKye : saved;
    // goldaimKye is cached even after a failed file read, because the file could no longer change
    // the answer. Another result waits for a read that works.
    if (readable || value == goldaimKye) _goldAimPlayer = value;
    return value;
}

bool MArchiveModule::IsSuperAimPlayer() { return GoldAimPlayer() == goldaimKye; }

void MArchiveModule::SetToGoldAimPlayer() {
    // Written to both places, as GoldAimPlayer accepts the value from either.
    _goldAimPlayer = goldaimKye;
    SaveData(goldaimKye, MTag::MSuperAim);
    PlayerPrefs::SetInt(TagKey(MTag::MSuperAim), goldaimKye);
    PlayerPrefs::Save();
}

MDate MArchiveModule::MGoldAimTryEnd() {
    if (_MGoldAimTryEnd) return *_MGoldAimTryEnd;
    bool readable = true;
    const MDate value = Load(MTag::MSuperAimTryEnd, Now() - kOneDay, readable);
    // The default follows the clock, so only a saved date is kept.
    if (readable && HasKey(MTag::MSuperAimTryEnd)) _MGoldAimTryEnd = value;
    return value;
}
void MArchiveModule::MGoldAimTryEnd(MDate value) {
    _MGoldAimTryEnd = value;
    SaveData(value, MTag::MSuperAimTryEnd);
}

// --- Subscription ----------------------------------------------------------------------------

int MArchiveModule::MSubscriptionState() {
    // Numbers from -986 up count as loaded, a different limit from the -998 in From998.
    if (_tempMSubscriptionState >= -986) return _tempMSubscriptionState;
    bool readable = true;
    const int saved = Load(MTag::MSubscriptionState, 0, readable);
    const int mirrored = PlayerPrefs::GetInt(TagKey(MTag::MSubscriptionState), 0);
    // Unlike GoldAimPlayer, which passes other saved numbers on, this turns whatever is not
    // SubscriptionKye into 0.
    const int value = (saved == SubscriptionKye || mirrored == SubscriptionKye) ? SubscriptionKye : 0;
    if (readable || value == SubscriptionKye) _tempMSubscriptionState = value;
    return value;
}

void MArchiveModule::MSubscriptionState(int value) {
    // Both stores must take the new state, above all when the subscription ends: the getter
    // accepts SubscriptionKye from either one, so a leftover copy would bring the subscription
    // back at the next start.
    _tempMSubscriptionState = value;
    PlayerPrefs::SetInt(TagKey(MTag::MSubscriptionState), value);
    PlayerPrefs::Save();
    SaveData(value, MTag::MSubscriptionState);
}

bool MArchiveModule::IsInSubscriptionState() { return MSubscriptionState() == SubscriptionKye; }
void MArchiveModule::BeginSubscriptionState() { MSubscriptionState(SubscriptionKye); }
void MArchiveModule::EndSubscriptionState() { MSubscriptionState(0); }

int MArchiveModule::BuySubscriptValue() {
    // Kept in PlayerPrefs and read again at each call; the member holds the last number read and
    // is not used as a cache. MSubscriptRemainTimes works the same way.
    _tmpBuySubscriptValue = PlayerPrefs::GetInt(TagKey(MTag::MBuySubscriptValue), 0);
    return _tmpBuySubscriptValue;
}
void MArchiveModule::BuySubscriptValue(int value) {
    PlayerPrefs::SetInt(TagKey(MTag::MBuySubscriptValue), value);
    PlayerPrefs::Save();
}
bool MArchiveModule::IsBuySubscriptValue() { return BuySubscriptValue() == 1; }

int MArchiveModule::MSubscriptRemainTimes() {
    _tempSubscriptRemainTimes = PlayerPrefs::GetInt(TagKey(MTag::MSubscriptRemainTimes), 0);
    return _tempSubscriptRemainTimes;
}
void MArchiveModule::MSubscriptRemainTimes(int value) {
    PlayerPrefs::SetInt(TagKey(MTag::MSubscriptRemainTimes), value);
    PlayerPrefs::Save();
}

MDate MArchiveModule::SubcriptEndTimeUTC() {
    if (auto saved = DateWithExistence(_tempSubcriptEndTimeUTC, MTag::MSubscriptEndTime)) return *saved;
    // Without a saved end the subscription reads as ended one day before the moment of the call.
    return Now() - kOneDay;
}
void MArchiveModule::SubcriptEndTimeUTC(MDate value) {
    _tempSubcriptEndTimeUTC = value;
    SaveData(value, MTag::MSubscriptEndTime);
}

int MArchiveModule::MSubscriptionPopCount() {
    return Cached(_tempSubscriptionPopCount, From998, MTag::MSubscriptionPopCount, 0);
}
void MArchiveModule::MSubscriptionPopCount(int value) {
    _tempSubscriptionPopCount = value;
    SaveData(value, MTag::MSubscriptionPopCount);
}
int MArchiveModule::MSubscriptionPopState() {
    // The default is 1 here, where MSubscriptionPopCount starts at 0.
    return Cached(_tempMSubscriptionPopState, NotNegative, MTag::MSubscriptionPopState, 1);
}
void MArchiveModule::MSubscriptionPopState(int value) {
    _tempMSubscriptionPopState = value;
    SaveData(value, MTag::MSubscriptionPopState);
}

// --- Interstitial and video counters -----------------------------------------------------------

int MArchiveModule::MADStartLevel() {
    return Cached(_tempMADStartLevel, NotNegative, MTag::MADStartLevel, 0);
}
void MArchiveModule::MADStartLevel(int value) {
    _tempMADStartLevel = value;
    SaveData(value, MTag::MADStartLevel);
}
int MArchiveModule::MADVideoCount() { return Cached(_tempMADVideoCount, From998, MTag::MADVideoCount, 0); }
void MArchiveModule::MADVideoCount(int value) {
    // Listeners are told before the cache changes, so MADVideoCount() still answers the old count
    // inside them; the new one is the argument.
    onUpdateMADVideoCount(value);
    _tempMADVideoCount = value;
    SaveData(value, MTag::MADVideoCount);
}
int MArchiveModule::MADVideoMaxCountDown() {
    return Cached(_tempMADVideoMaxCountDown, From998, MTag::MADVideoMaxCountDown, 25);
}
void MArchiveModule::MADVideoMaxCountDown(int value) {
    _tempMADVideoMaxCountDown = value;
    SaveData(value, MTag::MADVideoMaxCountDown);
}

std::vector<int> MArchiveModule::GetMADVideoTop4Reawrd() {
    if (!_tempMADVideoTop4Reawrd) {
        bool readable = true;
        std::vector<int> rewards = Load(MTag::MADVideoTop4Reawrd, std::vector<int>{25, 40, 15, 40}, readable);
        // Repeats the default of the load above, and the two must stay the same. Returned without
        // caching, so the saved rewards can still be read later.
        if (!readable) return {25, 40, 15, 40};
        _tempMADVideoTop4Reawrd = rewards;
    }
    // As saved, so that the prize boxes see a short record (from another device's save) for what
    // it is rather than as boxes of nothing.
    return *_tempMADVideoTop4Reawrd;
}

void MArchiveModule::SetMADVideoTop4Reward(const std::vector<int>& rewards) {
    _tempMADVideoTop4Reawrd = rewards;
    SaveData(rewards, MTag::MADVideoTop4Reawrd);
}

int MArchiveModule::MADDailyPropKey() {
    return Cached(_tempMADDailyPropKey, NotNegative, MTag::MADDailyPropKey, FIRST_PROP_KEY);
}
void MArchiveModule::MADDailyPropKey(int value) {
    _tempMADDailyPropKey = value;
    SaveData(value, MTag::MADDailyPropKey);
}

int MArchiveModule::MADInGamePause() {
    return Cached(_tempMADInGamePause, NotNegative, MTag::MADInGamePause, 0);
}
void MArchiveModule::MADInGamePause(int value) {
    _tempMADInGamePause = value;
    SaveData(value, MTag::MADInGamePause);
}

// --- Play history ----------------------------------------------------------------------------

int MArchiveModule::MPlayGameTime() { return Cached(_tempMPlayGameTime, Not999, MTag::MPlayGameTime, -9999); }
void MArchiveModule::MPlayGameTime(int value) {
    _tempMPlayGameTime = value;
    SaveData(value, MTag::MPlayGameTime);
}

MDate MArchiveModule::FirstOpenGameTime() {
    // Moves with the clock until a date is saved; a fixed first-open time exists only after the
    // setter has been called.
    if (auto saved = DateWithExistence(_FirstOpenGameTime, MTag::MFirstOpenGameTime)) return *saved;
    return Now();
}
void MArchiveModule::FirstOpenGameTime(MDate value) {
    _FirstOpenGameTime = value;
    SaveData(value, MTag::MFirstOpenGameTime);
}

int MArchiveModule::MLogInTimess() { return Cached(_tempMLogInTimess, Not999, MTag::MLogInTimess, 0); }
void MArchiveModule::MLogInTimess(int value) {
    _tempMLogInTimess = value;
    SaveData(value, MTag::MLogInTimess);
}
// Kept apart from UnlockedStageCount: it has its own tag, no mirror in PlayerPrefs and no
// comparison of two stores.
int MArchiveModule::MUnLockLevel() { return Cached(_tempMUnLockLevel, Not999, MTag::MUnLockLevel, 1); }
void MArchiveModule::MUnLockLevel(int value) {
    _tempMUnLockLevel = value;
    SaveData(value, MTag::MUnLockLevel);
}
int MArchiveModule::MPlaytimeTimes() { return Cached(_tempMPlaytimeTimes, Not999, MTag::MPlaytimeTimes, 1); }
void MArchiveModule::MPlaytimeTimes(int value) {
    _tempMPlaytimeTimes = value;
    SaveData(value, MTag::MPlaytimeTimes);
}
int MArchiveModule::WatchInitializeAdTimes() {
    return Cached(_tempInitializeAd, From998, MTag::WatchInitializeAdTimes, 0);
}
void MArchiveModule::WatchInitializeAdTimes(int value) {
    _tempInitializeAd = value;
    SaveData(value, MTag::WatchInitializeAdTimes);
}

bool MArchiveModule::MFirstEntryLevel_01() {
    // The cache settles only on false: once false, the file is not read again. While it is true,
    // which also covers not loaded yet, each call reads the file. MFirstShootBall follows the same
    // pattern.
    if (!_tempMFirstEntryLevel_01) return false;
    bool readable = true;
    const bool value = Load(MTag::MFirstEntryLevel_01, true, readable);
    if (readable) _tempMFirstEntryLevel_01 = value;
    return value;
}
void MArchiveModule::MFirstEntryLevel_01(bool value) {
    _tempMFirstEntryLevel_01 = value;
    SaveData(value, MTag::MFirstEntryLevel_01);
}
bool MArchiveModule::MFirstShootBall() {
    if (!_tempMFirstShootBall) return false;
    bool readable = true;
    const bool value = Load(MTag::MFirstShootBall, true, readable);
    if (readable) _tempMFirstShootBall = value;
    return value;
}
void MArchiveModule::MFirstShootBall(bool value) {
    _tempMFirstShootBall = value;
    SaveData(value, MTag::MFirstShootBall);
}

int MArchiveModule::MBuyNewPlayerGiftTimes() {
    // Stored under MPopupNewGiftTimeTimes, a tag close in name to MPopupNewGiftTime, which holds
    // another field below; using one for the other would overwrite it.
    return Cached(_tempMBuyNewPlayerGift, From998, MTag::MPopupNewGiftTimeTimes, 0);
}
void MArchiveModule::MBuyNewPlayerGiftTimes(int value) {
    SaveIfChanged(_tempMBuyNewPlayerGift, value, MTag::MPopupNewGiftTimeTimes);
}
int MArchiveModule::IsBuyNewPlayerGift() {
    // The save file's own flag. DataRecord keeps one of the same name in PlayerPrefs, and neither
    // setter updates the other.
    return Cached(_IsBuyNewPlayerGift, From998, MTag::IsBuyNewPlayerGift, 0);
}
void MArchiveModule::IsBuyNewPlayerGift(int value) {
    SaveIfChanged(_IsBuyNewPlayerGift, value, MTag::IsBuyNewPlayerGift);
}
int MArchiveModule::MPopupNewGiftTime() {
    return Cached(_tempMPopupNewGiftTime, From998, MTag::MPopupNewGiftTime, 0);
}
void MArchiveModule::MPopupNewGiftTime(int value) {
    SaveIfChanged(_tempMPopupNewGiftTime, value, MTag::MPopupNewGiftTime);
}
int MArchiveModule::MEnterGiftPackTime() {
    return Cached(_tempMEnterGiftPackTime, From998, MTag::MEnterGiftPackTime, 0);
}
void MArchiveModule::MEnterGiftPackTime(int value) {
    SaveIfChanged(_tempMEnterGiftPackTime, value, MTag::MEnterGiftPackTime);
}

int MArchiveModule::MPlayPurchaseTime() {
    return Cached(_tempMPlayPurchaseTime, Not999, MTag::MPlayPurchaseTime, 0);
}
void MArchiveModule::MPlayPurchaseTime(int value) {
    // Written without comparing, so setting the same number again costs another file write, unlike
    // the fields that go through SaveIfChanged.
    _tempMPlayPurchaseTime = value;
    SaveData(value, MTag::MPlayPurchaseTime);
}
int MArchiveModule::MPlayUseChangeblocksTimes() {
    return Cached(_tempMPlayUseChangeblocksTimes, Not999, MTag::MPlayUseChangeblocksTimes, 0);
}
void MArchiveModule::MPlayUseChangeblocksTimes(int value) {
    _tempMPlayUseChangeblocksTimes = value;
    SaveData(value, MTag::MPlayUseChangeblocksTimes);
}
int MArchiveModule::MPlayUseAddballsTimes() {
    return Cached(_tempMPlayUseAddballsTimes, Not999, MTag::MPlayUseAddballsTimes, 0);
}
void MArchiveModule::MPlayUseAddballsTimes(int value) {
    _tempMPlayUseAddballsTimes = value;
    SaveData(value, MTag::MPlayUseAddballsTimes);
}
int MArchiveModule::MPlayUseColumnTimes() {
    return Cached(_tempMPlayUseColumnTimes, Not999, MTag::MPlayUseColumnTimes, 0);
}
void MArchiveModule::MPlayUseColumnTimes(int value) {
    _tempMPlayUseColumnTimes = value;
    SaveData(value, MTag::MPlayUseColumnTimes);
}
int MArchiveModule::MPlayUseBackstepTimes() {
    return Cached(_tempMPlayUseBackstepTimes, Not999, MTag::MPlayUseBackstepTimes, 0);
}
void MArchiveModule::MPlayUseBackstepTimes(int value) {
    _tempMPlayUseBackstepTimes = value;
    SaveData(value, MTag::MPlayUseBackstepTimes);
}

int MArchiveModule::MDailyFalidTimes() {
    return Cached(_tempMDailyFalidTimes, From998, MTag::MDailyFalidTimes, 0);
}
void MArchiveModule::MDailyFalidTimes(int value) {
    // A repeat is skipped, so resetting a counter whose cached value is already 0 does not touch
    // the file.
    SaveIfChanged(_tempMDailyFalidTimes, value, MTag::MDailyFalidTimes);
}
int MArchiveModule::MDailyWinTimes() { return Cached(_tempMDailyWinTimes, From998, MTag::MDailyWinTimes, 0); }
void MArchiveModule::MDailyWinTimes(int value) {
    SaveIfChanged(_tempMDailyWinTimes, value, MTag::MDailyWinTimes);
}
int MArchiveModule::MDailyOpenShopTimes() {
    return Cached(_tempMDailyOpenShopTimes, From998, MTag::MDailyOpenShopTimes, 0);
}
void MArchiveModule::MDailyOpenShopTimes(int value) {
    SaveIfChanged(_tempMDailyOpenShopTimes, value, MTag::MDailyOpenShopTimes);
}
int MArchiveModule::MDailyReplayTimes() {
    return Cached(_tempMDailyReplayTimes, From998, MTag::MDailyReplayTimes, 0);
}
void MArchiveModule::MDailyReplayTimes(int value) {
    SaveIfChanged(_tempMDailyReplayTimes, value, MTag::MDailyReplayTimes);
}
int MArchiveModule::MPlayBuyPack_499() {
    return Cached(_tempMPlayBuyPack_499, Not999, MTag::MPlayBuyPack_499, 0);
}
void MArchiveModule::MPlayBuyPack_499(int value) {
    _tempMPlayBuyPack_499 = value;
    SaveData(value, MTag::MPlayBuyPack_499);
}

std::vector<int> MArchiveModule::PromoTrack() {
    if (tempPromoTrack) return *tempPromoTrack;
    bool readable = true;
    std::vector<int> track = Load(MTag::MPromotionTrack, std::vector<int>(kPromoTrackLength, 0), readable);
    if (readable) tempPromoTrack = track;
    return track;
}
void MArchiveModule::PromoTrack(const std::vector<int>& track) {
    // A list of another length than 5 is dropped without a log, and the saved track stays. The
    // getter returns a saved list as it is, whatever its length.
    if (track.size() != kPromoTrackLength) return;
    tempPromoTrack = track;
    SaveData(track, MTag::MPromotionTrack);
}

// --- Read-back ---------------------------------------------------------------------------------

// Every public getter, in declaration order: the framework calls each once after launch, which
// fills the caches and makes the getters' first-use writes. The game archive has no save
// methods of its own; every value is written when it changes.
void MArchiveModule::CollectProperties(std::vector<ArchiveProperty>& out) {
    // Each entry pairs a name with a call whose result is dropped, as the side effects are what
    // counts. The lambdas hold `this`, so the list must not be used after the module is gone. A
    // new getter needs a row here to take part.
    const ArchiveProperty own[] = {
        {"PrecentBallKey", [this] { PrecentBallKey(); }},
        {"UnlockedBalls", [this] { UnlockedBalls(); }},
        {"LevelStateToJson", [this] { GetLevelStateToJson(); }},
        {"RemoveAD", [this] { RemoveAD(); }},
        {"GameCoin", [this] { GameCoin(); }},
        {"IsShowRateBoard", [this] { IsShowRateBoard(); }},
        {"IsRate", [this] { IsRate(); }},
        {"IsFirstOpen", [this] { IsFirstOpen(); }},
        {"IsColloctNewPlayerGift", [this] { IsColloctNewPlayerGift(); }},
        {"IsFirstFinish", [this] { IsFirstFinish(); }},
        {"ClickIconTrack", [this] { ClickIconTrack(); }},
        {"ClickIconVerson", [this] { ClickIconVerson(); }},
        {"ShowIconTrack", [this] { ShowIconTrack(); }},
        {"IsClickFacebook", [this] { IsClickFacebook(); }},
        {"PlayChallengeTrack", [this] { PlayChallengeTrack(); }},
        {"WatchADTimeUTC", [this] { WatchADTimeUTC(); }},
        {"WatchADTimesDaily", [this] { WatchADTimesDaily(); }},
        {"DayPlayTime", [this] { DayPlayTime(); }},
        {"UnlockedStageCount", [this] { UnlockedStageCount(); }},
        {"DailyLoginDate", [this] { DailyLoginDate(); }},
        {"DailyLoginTrack", [this] { DailyLoginTrack(); }},
        {"DailyGiftTrack", [this] { DailyGiftTrack(); }},
        {"DailyShareTrack", [this] { DailyShareTrack(); }},
        {"DailyGiftAdTrack", [this] { DailyGiftAdTrack(); }},
        {"RepeatTime", [this] { RepeatTime(); }},
        {"FacebookEventURL", [this] { FacebookEventURL(); }},
        {"PropInventory", [this] { PropInventory(); }},
        {"IsShowPropTips", [this] { IsShowPropTips(); }},
        {"PromoTrack", [this] { PromoTrack(); }},
        {"preLimitPromoTrack", [this] { preLimitPromoTrack(); }},
        {"preNewPlayerGiftTrack", [this] { preNewPlayerGiftTrack(); }},
        {"preLimitPromoTime", [this] { preLimitPromoTime(); }},
        {"preNewPlayerGiftTime", [this] { preNewPlayerGiftTime(); }},
        {"HadShowTrack", [this] { HadShowTrack(); }},
        {"LimitWaitingList", [this] { LimitWaitingList(); }},
        {"BallMgrCtrl", [this] { BallMgrCtrl(); }},
        {"MGoldAimTryEnd", [this] { MGoldAimTryEnd(); }},
        {"MGoldAimTryCount", [this] { MGoldAimTryCount(); }},
        {"MSubscriptionState", [this] { MSubscriptionState(); }},
        {"BuySubscriptValue", [this] { BuySubscriptValue(); }},
        {"MSubscriptRemainTimes", [this] { MSubscriptRemainTimes(); }},
        {"SubcriptEndTimeUTC", [this] { SubcriptEndTimeUTC(); }},
        {"MSubscriptionDailyGift", [this] { MSubscriptionDailyGift(); }},
        {"MSubscriptionPopCount", [this] { MSubscriptionPopCount(); }},
        {"MSubscriptionPopState", [this] { MSubscriptionPopState(); }},
        {"MSubscriptionLastPopTrack", [this] { MSubscriptionLastPopTrack(); }},
        {"MADGameOver", [this] { MADGameOver(); }},
        {"MADGameOverNext", [this] { MADGameOverNext(); }},
        {"MADInGameLeave", [this] { MADInGameLeave(); }},
        {"MADInGameReplay", [this] { MADInGameReplay(); }},
        {"MADStartLevel", [this] { MADStartLevel(); }},
        {"MADVideoCount", [this] { MADVideoCount(); }},
        {"MADVideoMaxCountDown", [this] { MADVideoMaxCountDown(); }},
        {"MADDailyPropKey", [this] { MADDailyPropKey(); }},
        {"MPlayGameTime", [this] { MPlayGameTime(); }},
        {"MDailyFirstPurchase", [this] { MDailyFirstPurchase(); }},
        {"FirstOpenGameTime", [this] { FirstOpenGameTime(); }},
        {"MLogInTimess", [this] { MLogInTimess(); }},
        {"MUnLockLevel", [this] { MUnLockLevel(); }},
        {"MPlaytimeTimes", [this] { MPlaytimeTimes(); }},
        {"WatchInitializeAdTimes", [this] { WatchInitializeAdTimes(); }},
        {"MFirstEntryLevel_01", [this] { MFirstEntryLevel_01(); }},
        {"MFirstShootBall", [this] { MFirstShootBall(); }},
        {"MBuyNewPlayerGiftTimes", [this] { MBuyNewPlayerGiftTimes(); }},
        {"IsBuyNewPlayerGift", [this] { IsBuyNewPlayerGift(); }},
        {"MPopupNewGiftTime", [this] { MPopupNewGiftTime(); }},
        {"MADInGamePause", [this] { MADInGamePause(); }},
        {"MEnterGiftPackTime", [this] { MEnterGiftPackTime(); }},
        {"MGA_superAimBuy", [this] { MGA_superAimBuy(); }},
        {"MPlayPurchaseTime", [this] { MPlayPurchaseTime(); }},
        {"MPlayUseChangeblocksTimes", [this] { MPlayUseChangeblocksTimes(); }},
        {"MPlayUseAddballsTimes", [this] { MPlayUseAddballsTimes(); }},
        {"MPlayUseColumnTimes", [this] { MPlayUseColumnTimes(); }},
        {"MPlayUseBackstepTimes", [this] { MPlayUseBackstepTimes(); }},
        {"MDailyFalidTimes", [this] { MDailyFalidTimes(); }},
        {"MDailyWinTimes", [this] { MDailyWinTimes(); }},
        {"MDailyOpenShopTimes", [this] { MDailyOpenShopTimes(); }},
        {"MDailyReplayTimes", [this] { MDailyReplayTimes(); }},
        {"MPlayBuyPack_499", [this] { MPlayBuyPack_499(); }},
    };
    // The game's own getters go in ahead of those the base class adds.
    out.insert(out.end(), std::begin(own), std::end(own));
    framework::VArchiveModule::CollectProperties(out);
}

// Instantiations for the stored types, so callers outside this file can use the primitives.
template bool MArchiveModule::GetData<bool>(const bool&, MTag);
// The template bodies are in this source file, so callers elsewhere can link only against the
// types listed here. A new stored type needs one row for GetData and one for SaveData.
template int MArchiveModule::GetData<int>(const int&, MTag);
template float MArchiveModule::GetData<float>(const float&, MTag);
template std::string MArchiveModule::GetData<std::string>(const std::string&, MTag);
template MDate MArchiveModule::GetData<MDate>(const MDate&, MTag);
// SaveIntArray and SaveIntList must stay different types, since instantiating the same type twice
// is not allowed.
template engine::SaveIntArray MArchiveModule::GetData<engine::SaveIntArray>(const engine::SaveIntArray&,
                                                                            MTag);
template engine::SaveUIntArray MArchiveModule::GetData<engine::SaveUIntArray>(const engine::SaveUIntArray&,
                                                                              MTag);
template engine::SaveIntList MArchiveModule::GetData<engine::SaveIntList>(const engine::SaveIntList&, MTag);
template MTaskMap MArchiveModule::GetData<MTaskMap>(const MTaskMap&, MTag);
template void MArchiveModule::SaveData<bool>(const bool&, MTag);
template void MArchiveModule::SaveData<int>(const int&, MTag);
template void MArchiveModule::SaveData<float>(const float&, MTag);
template void MArchiveModule::SaveData<std::string>(const std::string&, MTag);
template void MArchiveModule::SaveData<MDate>(const MDate&, MTag);
template void MArchiveModule::SaveData<engine::SaveIntArray>(const engine::SaveIntArray&, MTag);
template void MArchiveModule::SaveData<engine::SaveUIntArray>(const engine::SaveUIntArray&, MTag);
template void MArchiveModule::SaveData<engine::SaveIntList>(const engine::SaveIntList&, MTag);
template void MArchiveModule::SaveData<MTaskMap>(const MTaskMap&, MTag);

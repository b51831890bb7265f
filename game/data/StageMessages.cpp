/*
 * Turns the two records of an unfinished level into JSON text and back, and decides whether a
 * saved level can be resumed. Each ToJson writes the fields under fixed names, and the matching
 * FromJson looks up the same names, so the two must change together. Reading is strict: the
 * helpers throw on a bad member, and FromJson catches that, logs it and returns nothing instead of
 * a partly filled record.
 */
#include "game/data/StageMessages.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/runtime/Log.h"
#include "game/data/MArchiveModule.h"

namespace {

using Json = nlohmann::ordered_json;

// A member that is missing or of the wrong kind makes the whole record unreadable: a half
// record would resume a level with a wrong field.
template <class T>
T Member(const Json& record, const char* name) {
    // at() throws when the name is missing or the record is not an object, and get() throws when a
    // string is asked of another kind; both end in the catch block of FromJson.
    return record.at(name).get<T>();
}

// Stricter than get<int>(), which would take 2.7 as 2 and true as 1 without complaint. Here both
// are rejected, and so is 2.0, because it parses as a floating-point number.
int IntMember(const Json& record, const char* name) {
    const Json& value = record.at(name);
    if (!value.is_number_integer()) throw std::invalid_argument(std::string(name) + " is not an integer");
    // An unsigned value above INT64_MAX would wrap when read as signed: 18446744073709551615 would
    // become -1 and pass the range check below. Capping it at INT64_MAX keeps it large, so it is
    // refused.
    const int64_t number =
        value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX ? INT64_MAX : value.get<int64_t>();
    // Checked while still 64 bits wide, since the cast below would lose the excess: 2147483647
    // passes, 2147483648 throws.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw std::out_of_range(std::string(name) + " is out of range");
    return static_cast<int>(number);
}

}  // namespace

// Only converts the grids and the prop uses, then hands everything to the text constructor. The
// counters are all ints in a row, so a swapped pair would still compile.
StageBlocksMessage::StageBlocksMessage(const IntGrid& typeArray, const IntGrid& numArray, int parentDownCount,
                                       int num2showRow, int score, int int2Revive, int sortIndex, int datakey,
                                       const std::vector<int>& useProp)
    : StageBlocksMessage(MArchiveModule::ChangeDoubelArrayToString(typeArray),
                         MArchiveModule::ChangeDoubelArrayToString(numArray), parentDownCount, num2showRow,
                         score, int2Revive, sortIndex, datakey,
                         MArchiveModule::ChangeIntArrayToString(useProp)) {}

StageBlocksMessage::StageBlocksMessage(std::string typeArray, std::string numArray, int parentDownCount,
                                       int num2showRow, int score, int int2Revive, int sortIndex, int datakey,
                                       std::string useProp)
    : _typeArray(std::move(typeArray)),
      _numArray(std::move(numArray)),
      _parentDownCount(parentDownCount),
      _num2WillShowRow(num2showRow),
      _presentScore(score),
      _isCanRevive(int2Revive),
      _sortIndex(sortIndex),
      _key(datakey),
      _usePropStr(std::move(useProp)) {}

// The ordered JSON type keeps members in the order they are assigned here. dump() throws on a
// string that is not valid UTF-8, and nothing here catches it.
std::string StageBlocksMessage::ToJson() const {
    Json record;
    record["_typeArray"] = _typeArray;
    record["_numArray"] = _numArray;
    record["_parentDownCount"] = _parentDownCount;
    record["_num2WillShowRow"] = _num2WillShowRow;
    record["_presentScore"] = _presentScore;
    record["_isCanRevive"] = _isCanRevive;
    record["_sortIndex"] = _sortIndex;
    record["_key"] = _key;
    record["_usePropStr"] = _usePropStr;
    return record.dump();
}

// Empty text fails in the parse like any malformed text. Members with other names are ignored,
// while a single missing one discards the whole record.
std::optional<StageBlocksMessage> StageBlocksMessage::FromJson(const std::string& text) {
    try {
        const Json record = Json::parse(text);
        // The defaults of this object never reach the caller: all nine fields are overwritten
        // before the return, or an exception drops the object.
        StageBlocksMessage out;
        out._typeArray = Member<std::string>(record, "_typeArray");
        out._numArray = Member<std::string>(record, "_numArray");
        out._parentDownCount = IntMember(record, "_parentDownCount");
        out._num2WillShowRow = IntMember(record, "_num2WillShowRow");
        out._presentScore = IntMember(record, "_presentScore");
        out._isCanRevive = IntMember(record, "_isCanRevive");
        out._sortIndex = IntMember(record, "_sortIndex");
        out._key = IntMember(record, "_key");
        out._usePropStr = Member<std::string>(record, "_usePropStr");
        return out;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("关卡存档读取失败 ") + e.what());
        return std::nullopt;
    }
}

std::string StageBallsMessage::ToJson() const {
    Json record;
    record["_ballsCount"] = _ballsCount;
    record["_tempBallsCount"] = _tempBallsCount;
    record["_positionX"] = _positionX;
    return record.dump();
}

std::optional<StageBallsMessage> StageBallsMessage::FromJson(const std::string& text) {
    try {
        const Json record = Json::parse(text);
        StageBallsMessage out;
        out._ballsCount = IntMember(record, "_ballsCount");
        out._tempBallsCount = IntMember(record, "_tempBallsCount");
        // Whole numbers are accepted too, so both 3 and 3.5 load. The library writes a NaN or
        // infinite double as null, which is refused here.
        const Json& x = record.at("_positionX");
        if (!x.is_number()) throw std::invalid_argument("_positionX is not a number");
        out._positionX = x.get<double>();
        return out;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("小球存档读取失败 ") + e.what());
        return std::nullopt;
    }
}

// With 12 levels unlocked and a list of 10, levels 1 to 10 pass and 11 does not. A default-made
// message has level 0 and fails, and a count of 0 on either side refuses every level.
bool IsRestorableStage(const StageBlocksMessage& message, int unlockedStageCount, int levelListLength) {
    const int level = message.sortIndex();
    return level >= 1 && level <= unlockedStageCount && level <= levelListLength;
}

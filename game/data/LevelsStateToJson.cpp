/*
 * Holds per-level numbers in three growing arrays and turns them into JSON text and back. Writes
 * go through Grow, which bounds the index and makes room; reads go through Element, which answers
 * 0 for a level without an entry. FromJson rebuilds the arrays through ReadArray, so one bad
 * element costs that element and not the record.
 */
#include "game/data/LevelsStateToJson.h"

#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "game/data/Counters.h"

namespace {

constexpr size_t kNewLength = 6;
// Room added beyond a written index, so that consecutive levels do not regrow every time.
constexpr uint32_t kGrowStep = 32;

std::vector<uint32_t> ReadArray(const nlohmann::ordered_json& record, const char* name) {
    std::vector<uint32_t> out;
    auto it = record.find(name);
    if (it == record.end() || !it->is_array()) return out;
    out.reserve(it->size());
    for (const auto& element : *it) {
        uint32_t value = 0;
        if (element.is_number_unsigned() && element.get<uint64_t>() <= std::numeric_limits<uint32_t>::max())
            value = static_cast<uint32_t>(element.get<uint64_t>());
        else if (element.is_number_integer() && element.get<int64_t>() >= 0 &&
                 element.get<int64_t>() <= std::numeric_limits<uint32_t>::max())
            value = static_cast<uint32_t>(element.get<int64_t>());
        // A bad element is stored as 0 rather than skipped, because position is the level number:
        // [3, "x", 2] must become {3, 0, 2}, or the entry of level 2 would slide to index 1.
        out.push_back(value);
    }
    return out;
}

}  // namespace

LevelsStateToJson::LevelsStateToJson()
    : LevelScore(kNewLength, 0), LevelStars(kNewLength, 0), LevelCount(kNewLength, 0) {}

int LevelsStateToJson::Element(const std::vector<uint32_t>& array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return 0;
    const uint32_t value = array[static_cast<size_t>(index)];
    // The getters return int, so a stored 3,000,000,000 reads as 2,147,483,647 instead of turning
    // negative.
    return value > static_cast<uint32_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                          : static_cast<int>(value);
}

bool LevelsStateToJson::Grow(std::vector<uint32_t>& array, uint32_t index) {
    if (index > MAX_INDEX) return false;
    try {
        // A new record has 6 elements: writing index 6 resizes to 6 + 32 = 38, and later writes up
        // to index 37 need no resize. The largest size reached here is 3000 + 32 = 3032.
        if (index >= array.size()) array.resize(static_cast<size_t>(index) + kGrowStep, 0);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return false;
    }
    return true;
}

void LevelsStateToJson::ChageLevelScore(uint32_t index, uint32_t value) {
    if (Grow(LevelScore, index)) LevelScore[index] = value;
}

void LevelsStateToJson::ChageLevelStars(uint32_t index, uint32_t value) {
    if (Grow(LevelStars, index)) LevelStars[index] = value;
}

void LevelsStateToJson::AddLevelCount(uint32_t index) {
    // Clamp comes first because a parsed count can exceed the int range; at the ceiling a further
    // play leaves the count unchanged.
    if (Grow(LevelCount, index))
        LevelCount[index] = static_cast<uint32_t>(counters::Add(counters::Clamp(LevelCount[index]), 1));
}

std::string LevelsStateToJson::ToJson() const {
    nlohmann::ordered_json record;
    record["LevelScore"] = LevelScore;
    record["LevelStars"] = LevelStars;
    record["LevelCount"] = LevelCount;
    return record.dump();
}

std::optional<LevelsStateToJson> LevelsStateToJson::FromJson(const std::string& text) {
    try {
        const auto record = nlohmann::ordered_json::parse(text);
        if (!record.is_object()) {
            engine::Log::Error("关卡记录格式错误: " + text.substr(0, 64));
            return std::nullopt;
        }
        LevelsStateToJson out;
        out.LevelScore = ReadArray(record, "LevelScore");
        out.LevelStars = ReadArray(record, "LevelStars");
        out.LevelCount = ReadArray(record, "LevelCount");
        return out;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return std::nullopt;
    }
}

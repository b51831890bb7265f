#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Score, stars and play count per level, indexed by level number (element 0 stays 0). Kept by
// the game archive as JSON text; the field names are the stored member names.
struct LevelsStateToJson {
    std::vector<uint32_t> LevelScore;
    std::vector<uint32_t> LevelStars;
    std::vector<uint32_t> LevelCount;

    // Levels above this are ignored by the writes: a bad index must not grow the save.
    static constexpr uint32_t MAX_INDEX = 3000;

    // A new record: six zeros in each array.
    LevelsStateToJson();

    int GetLevelScore(int index) const { return Element(LevelScore, index); }
    int GetLevelStars(int index) const { return Element(LevelStars, index); }
    int GetLevelCount(int index) const { return Element(LevelCount, index); }

    void ChageLevelScore(uint32_t index, uint32_t value);
    void ChageLevelStars(uint32_t index, uint32_t value);
    void AddLevelCount(uint32_t index);

    // Compact JSON: {"LevelScore":[...],"LevelStars":[...],"LevelCount":[...]}.
    std::string ToJson() const;
    // Nothing, with an error logged, when the text is not such a record. A member that is
    // missing reads as empty; an element that is not an unsigned 32-bit number reads as 0.
    static std::optional<LevelsStateToJson> FromJson(const std::string& text);

    bool operator==(const LevelsStateToJson&) const = default;

  private:
    static int Element(const std::vector<uint32_t>& array, int index);
    // Grows `array` so that `index` fits; false when the index is out of bounds.
    static bool Grow(std::vector<uint32_t>& array, uint32_t index);
};

#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui_data/TableRowData.h"
#include "game/data/StageMessages.h"

// Reads a saved unfinished level strictly: anything that does not fit this level and board is
// refused with the reason, so a damaged record never indexes out of range or builds a field
// that cannot be played.
namespace StageRecordCheck {

struct Field {
    IntGrid types;
    IntGrid numbers;
    std::array<int, 6> usePropCount{};
};

// Highest block number a saved field may hold.
constexpr int MAX_BLOCK_NUMBER = 1000000;

// key: the level the manager was made for; row: its level-table row (null when missing).
std::optional<Field> Read(const StageBlocksMessage& record, int key, const framework::LevelInfoRowData* row,
                          int gridRow, int gridColumn, std::string& why);

// The pieces of text between separators (an empty text is one empty piece).
std::vector<std::string_view> Split(std::string_view text, char sep);

// Whether a type code names a block or a prop of the factory.
bool IsBlockCode(int type);
bool IsPropCode(int type);

}  // namespace StageRecordCheck

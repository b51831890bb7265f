#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace framework {

// Reading of a level's grid text (the type and number grids of a level-table row), kept here
// so the table checks and the play layer's block manager read grids the same way.
class VLevelGrid {
public:
    using Grid = std::vector<std::vector<int32_t>>;  // [line][column], line 0 the topmost
    // Unlocks the level after the one with this level number.
    using UnlockNext = std::function<void(int levelNumber)>;

    // `maxRow` lines by `gridColumn` cells: lines at each line feed, cells at each ",". An
    // empty text, or a line that fails (fewer cells than columns, a cell that is not an integer,
    // more lines than `maxRow`), unlocks the next level and gives the grid as filled so far; a
    // failing line also logs "关卡" + level number + "错误，+" + the reason.
    static Grid ParseString2Array(std::string_view config, int maxRow, int gridColumn, int levelNumber,
                                  const UnlockNext& unlockNext);
};

}  // namespace framework

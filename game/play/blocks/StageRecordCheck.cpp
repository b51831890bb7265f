/*
 * Checks a saved level record against the level table and the board size, and turns its texts into
 * number grids. Read goes from cheap to costly: identity of the level, board size, single
 * counters, then both grids cell by cell and the prop counts. The first mismatch ends it with a
 * reason in why and no Field, so a caller never sees a partly filled one. The grid reader and the
 * prop counts both rest on Split, which keeps empty pieces so that wrong counts show up.
 */
#include "game/play/blocks/StageRecordCheck.h"

#include <charconv>
#include <climits>
#include <string_view>
#include <vector>

#include "game/play/MyDefine.h"

namespace StageRecordCheck {

// The pieces are views into text and die with it. Empty pieces are kept: "1,2," gives "1", "2" and
// "", so a trailing separator makes the count wrong instead of passing unnoticed.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

namespace {
// The end test refuses trailing characters: "12x" parses as 12 but stops before the x. Spaces in
// front, a plus sign and values beyond int fail as well, while a minus sign passes, so callers
// check the range themselves. On failure out may already hold a value.
bool ReadInt(std::string_view cell, int& out) {
    if (cell.empty()) return false;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), out);
    return ec == std::errc() && end == cell.data() + cell.size();
}

// Exactly rows x columns decimal cells, rows by "|", cells by ",".
bool ReadGrid(const std::string& text, int rows, int columns, IntGrid& out, std::string& why,
              const char* name) {
    const auto lines = Split(text, '|');
    if (static_cast<int>(lines.size()) != rows) {
        why = std::string(name) + " has " + std::to_string(lines.size()) + " rows";
        return false;
    }
    // Sized only after the row count matched; from here on a failure leaves out partly filled,
    // which is harmless because Read then drops the whole Field.
    out.assign(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), 0));
    for (int r = 0; r < rows; ++r) {
        const auto cells = Split(lines[static_cast<size_t>(r)], ',');
        if (static_cast<int>(cells.size()) != columns) {
            why = std::string(name) + " row " + std::to_string(r) + " has " + std::to_string(cells.size()) +
                  " cells";
            return false;
        }
        for (int c = 0; c < columns; ++c)
            if (!ReadInt(cells[static_cast<size_t>(c)],
                         out[static_cast<size_t>(r)][static_cast<size_t>(c)])) {
                why = std::string(name) + " cell " + std::to_string(r) + "," + std::to_string(c) +
                      " is not a number";
                return false;
            }
    }
    return true;
}
}  // namespace

// Relies on the block codes lying in one unbroken run from SquareBlock to RowBoomBlock. A new
// block code outside that run would make every save holding it unreadable.
bool IsBlockCode(int type) { return type >= MyDefine::SquareBlock && type <= MyDefine::RowBoomBlock; }

bool IsPropCode(int type) {
    return type == MyDefine::RaycastPropR || type == MyDefine::RaycastPropC ||
           type == MyDefine::RaycastPropCR || type == MyDefine::AddBallProp || type == MyDefine::ScatterProp;
}

std::optional<Field> Read(const StageBlocksMessage& record, int key, const framework::LevelInfoRowData* row,
                          int gridRow, int gridColumn, std::string& why) {
    // Has to come first, since the checks below read the row.
    if (!row) {
        why = "level " + std::to_string(key) + " is not in the level table";
        return std::nullopt;
    }
    if (record._key != key || record._key != row->key || record._sortIndex != row->sortIndex) {
        why = "record of level key " + std::to_string(record._key) + " number " +
              std::to_string(record._sortIndex);
        return std::nullopt;
    }
    // Tested before the grids are read, where a negative column count would turn into a huge size.
    // With at least two rows an empty grid text also fails, as Split makes one row of it.
    if (gridRow < 2 || gridColumn < 1) {
        why = "board of " + std::to_string(gridRow) + "x" + std::to_string(gridColumn);
        return std::nullopt;
    }
    // For a level of 20 lines, -1 to 19 pass and 20 is refused.
    if (record._num2WillShowRow < -1 || record._num2WillShowRow >= row->maxRows) {
        why = "_num2WillShowRow " + std::to_string(record._num2WillShowRow);
        return std::nullopt;
    }
    // The field keeps moving down after the last line entered, but never more than the board
    // holds after the level's lines.
    if (record._parentDownCount < 0 || record._parentDownCount > row->maxRows + gridRow) {
        // With 20 lines on a board of 9 rows, 29 is still accepted and 30 is not.
        why = "_parentDownCount " + std::to_string(record._parentDownCount);
        return std::nullopt;
    }
    if (record._isCanRevive != 1 && record._isCanRevive != 2) {
        why = "_isCanRevive " + std::to_string(record._isCanRevive);
        return std::nullopt;
    }
    if (record._presentScore < 0) {
        why = "_presentScore " + std::to_string(record._presentScore);
        return std::nullopt;
    }
    Field field;
    if (!ReadGrid(record._typeArray, gridRow, gridColumn, field.types, why, "_typeArray") ||
        !ReadGrid(record._numArray, gridRow, gridColumn, field.numbers, why, "_numArray"))
        return std::nullopt;
    for (int r = 0; r < gridRow; ++r)
        for (int c = 0; c < gridColumn; ++c) {
            const int type = field.types[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const int number = field.numbers[static_cast<size_t>(r)][static_cast<size_t>(c)];
            // Type and number must fit together: an empty cell or a prop carries 0, a block 1 to
            // MAX_BLOCK_NUMBER. So a block with 0 or an empty cell with 5 is refused, as is a code
            // of neither kind.
            const bool ok = type == 0           ? number == 0
                            : IsBlockCode(type) ? number > 0 && number <= MAX_BLOCK_NUMBER
                            : IsPropCode(type)  ? number == 0
                                                : false;
            if (!ok) {
                why = "cell " + std::to_string(r) + "," + std::to_string(c) + " type " +
                      std::to_string(type) + " number " + std::to_string(number);
                return std::nullopt;
            }
        }
    // Prop uses: six counts by "|"; an empty text is no use yet.
    if (!record._usePropStr.empty()) {
        // The guard above is needed because Split gives one empty piece for an empty text, which
        // would fail the count of six; skipping it leaves the zeros Field starts with.
        const auto parts = Split(record._usePropStr, '|');
        if (parts.size() != field.usePropCount.size()) {
            why = "_usePropStr " + record._usePropStr;
            return std::nullopt;
        }
        for (size_t i = 0; i < parts.size(); ++i)
            if (!ReadInt(parts[i], field.usePropCount[i]) || field.usePropCount[i] < 0) {
                why = "_usePropStr " + record._usePropStr;
                return std::nullopt;
            }
    }
    return field;
}

}  // namespace StageRecordCheck

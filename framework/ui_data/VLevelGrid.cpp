/*
 * Turns a level's grid text into a table of integers, walking it line by line and cell by cell.
 * The grid starts full of zeros, so cells the text does not reach stay 0. A bad line ends the
 * reading at once through one exit that logs, unlocks the next level and returns what was filled.
 */
#include "framework/ui_data/VLevelGrid.h"

#include <charconv>
#include <string>

#include "engine/runtime/Log.h"

namespace framework {
namespace {

std::string_view Trim(std::string_view s) {
    // The carriage return counts as space, so text with CR LF line ends parses like text with
    // plain line feeds.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseCell(std::string_view text, int32_t& out) {
    std::string_view s = Trim(text);
    // std::from_chars does not accept a leading plus sign, so it is removed first: "+5" reads as
    // 5.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole cell must be used up and fit 32 bits: "12x" stops early and 3000000000 is out of
    // range, so both fail.
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

VLevelGrid::Grid VLevelGrid::ParseString2Array(std::string_view config, int maxRow, int gridColumn, int levelNumber,
                                               const UnlockNext& unlockNext) {
    const size_t rows = maxRow > 0 ? static_cast<size_t>(maxRow) : 0;
    const size_t columns = gridColumn > 0 ? static_cast<size_t>(gridColumn) : 0;
    Grid grid(rows, std::vector<int32_t>(columns, 0));
    auto unlock = [&] {
        if (unlockNext) unlockNext(levelNumber);
    };
    if (config.empty()) {
        unlock();
        return grid;
    }
    auto fail = [&](const std::string& reason) {
        engine::Log::Error("关卡" + std::to_string(levelNumber) + "错误，+" + reason);
        unlock();
        return grid;
    };

    size_t line = 0;
    size_t start = 0;
    while (true) {
        const size_t end = config.find('\n', start);
        const std::string_view piece = config.substr(start, end == std::string_view::npos ? end : end - start);
        // A line feed after the last grid line starts one more, empty line and so ends up here.
        if (line >= rows) {
            return fail("line " + std::to_string(line + 1) + " is beyond the " + std::to_string(rows) + " lines of the grid");
        }
        size_t column = 0;
        size_t cellStart = 0;
        while (column < columns) {
            if (cellStart > piece.size()) {
                return fail("line " + std::to_string(line + 1) + " has " + std::to_string(column) + " cells, " +
                            std::to_string(columns) + " needed");
            }
            const size_t comma = piece.find(',', cellStart);
            const std::string_view cell =
                piece.substr(cellStart, comma == std::string_view::npos ? comma : comma - cellStart);
            int32_t value = 0;
            if (!ParseCell(cell, value)) {
                return fail("line " + std::to_string(line + 1) + " cell " + std::to_string(column + 1) + " \"" +
                            std::string(cell) + "\" is not an integer");
            }
            grid[line][column] = value;
            ++column;
            // After the last cell the start moves one past the end, which tells "1" from "1," with
            // two columns: the first lacks a cell, the second has an empty one that fails to
            // parse. Cells beyond the column count are not read.
            cellStart = comma == std::string_view::npos ? piece.size() + 1 : comma + 1;
        }
        ++line;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return grid;
}

}  // namespace framework

#pragma once

// The three row notions of a level and the one place that converts between them:
// - level line: index into the level grid text, 0 at the top, maxRows - 1 the lowest;
// - grid row: the cell row an entity keeps for life, 0 the board's lowest line at level start;
// - visible line: where a grid row is drawn now, grid row - rows moved down; the saved grid
//   is indexed by visible line (0 the lowest).
namespace StageRows {

// The grid row the level line lands in. The first rows fill grid rows 1..a from the bottom of
// the text; each later line enters at maxRows - line (just above the field's top).
constexpr int GridRowOfLevelLine(int line, int maxRows) { return maxRows - line; }
constexpr int LevelLineOfGridRow(int gridRow, int maxRows) { return maxRows - gridRow; }
constexpr int VisibleLineOfGridRow(int gridRow, int parentDownCount) { return gridRow - parentDownCount; }
constexpr int GridRowOfVisibleLine(int visibleLine, int parentDownCount) {
    return visibleLine + parentDownCount;
}

}  // namespace StageRows

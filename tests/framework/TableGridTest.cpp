/*
 * Runs VLevelGrid::ParseString2Array over a table of texts for a grid three cells wide. Every case
 * checks three results together: the returned grid, whether the unlock hook was called, and what
 * was logged as an error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "framework/ui_data/VLevelGrid.h"

namespace {

using Grid = framework::VLevelGrid::Grid;

TEST(TableGridTest, ParseString2Array) {
    struct Case {
        const char* name;
        const char* text;
        int maxRow;
        Grid grid;
        bool unlocks;
        const char* logged;  // fragment of the error, or null for none
    };
    // The grid has its full size even for bad text, with 0 where nothing was read. Reading a line
    // stops at a bad cell: "1,x,3" gives 1, 0, 0 and the 3 is lost. A final line break opens one
    // more, empty line, which counts as too many.
    const Case cases[] = {
        {"whole grid", "1,2,3\n4,5,6", 2, {{1, 2, 3}, {4, 5, 6}}, false, nullptr},
        {"fewer lines than the grid", "1,2,3", 3, {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}, false, nullptr},
        {"extra cells ignored, spaces allowed", " 7 ,-8,9,10", 1, {{7, -8, 9}}, false, nullptr},
        {"empty text", "", 2, {{0, 0, 0}, {0, 0, 0}}, true, nullptr},
        {"too few cells", "1,2,3\n4,5", 2, {{1, 2, 3}, {4, 5, 0}}, true, "line 2 has 2 cells"},
        {"not an integer", "1,x,3", 1, {{1, 0, 0}}, true, "\"x\" is not an integer"},
        {"more lines than the grid", "1,2,3\n4,5,6", 1, {{1, 2, 3}}, true, "beyond the 1 lines"},
        {"final line break", "1,2,3\n4,5,6\n", 2, {{1, 2, 3}, {4, 5, 6}}, true, "line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        // Stays empty unless the hook runs, which tells no call from a call with any level.
        std::optional<int> unlocked;
        Grid g = framework::VLevelGrid::ParseString2Array(c.text, c.maxRow, 3, 12,
                                                           [&](int level) { unlocked = level; });
        EXPECT_EQ(g, c.grid);
        EXPECT_EQ(unlocked.has_value(), c.unlocks);
        if (c.unlocks) {
            EXPECT_EQ(*unlocked, 12);  // the level being read; the hook unlocks the next
        }
        // Checked apart from the hook, since empty text unlocks without logging an error.
        if (c.logged) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "关卡12错误，+"));
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
        } else {
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
        }
    }
}

}  // namespace

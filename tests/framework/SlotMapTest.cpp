/*
 * Pins down the order in which a SlotMap is walked, and its keyed calls. The walk follows slots,
 * not insertion time: an erase frees a slot, and the next insert takes the most recently freed one
 * before a new slot is added. The parameterized test replays a list of steps, then compares the
 * walk and the size with the expected keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/SlotMap.h"

using framework::SlotMap;

namespace {

// Each step is "+K" (insert K with value K+"v"), "-K" (erase K) or "clear".
struct OrderCase {
    // Also becomes the gtest case name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> walk;
};

class SlotMapOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SlotMapOrder, WalkFollowsSlotReuse) {
    SlotMap<std::string, std::string> map;
    for (const auto& step : GetParam().steps) {
        // Matched first, because a step that is neither this nor a + is taken as an erase.
        if (step == "clear") {
            map.Clear();
        } else if (step[0] == '+') {
            ASSERT_TRUE(map.Insert(step.substr(1), step.substr(1) + "v")) << step;
        } else {
            ASSERT_TRUE(map.Erase(step.substr(1))) << step;
        }
    }
    std::vector<std::string> walk;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(value, key + "v");
        walk.push_back(key);
    }
    EXPECT_EQ(walk, GetParam().walk);
    EXPECT_EQ(map.size(), GetParam().walk.size());
    EXPECT_EQ(map.empty(), GetParam().walk.empty());
}

// In MostRecentlyFreedFirst, A, B and C fill slots 0 to 2. A then B are freed, so D takes slot 1,
// E slot 0 and F the new slot 3, which walks as E, D, C, F.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotMapOrder,
    ::testing::Values(
        OrderCase{"InsertionOrderWithoutDrops", {"+A", "+B", "+C"}, {"A", "B", "C"}},
        OrderCase{"NewEntryTakesFreedSlot", {"+A", "+B", "-A", "+C"}, {"C", "B"}},
        OrderCase{"MostRecentlyFreedFirst", {"+A", "+B", "+C", "-A", "-B", "+D", "+E", "+F"}, {"E", "D", "C", "F"}},
        OrderCase{"DropOfLastSlotIsReused", {"+A", "+B", "-B", "+C", "+D"}, {"A", "C", "D"}},
        OrderCase{"ClearStartsAtFirstSlot", {"+A", "+B", "-A", "clear", "+C", "+D"}, {"C", "D"}},
        OrderCase{"EverythingDropped", {"+A", "+B", "-B", "-A"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlotMap, KeyedAccess) {
    SlotMap<int, std::string> map;
    EXPECT_TRUE(map.Insert(7, "seven"));
    EXPECT_FALSE(map.Insert(7, "other"));  // present: refused, value kept
    ASSERT_NE(map.Find(7), nullptr);
    EXPECT_EQ(*map.Find(7), "seven");
    EXPECT_EQ(map.Find(8), nullptr);
    EXPECT_FALSE(map.Erase(8));

    *map.Find(7) = "changed";
    const auto& cmap = map;
    EXPECT_EQ(*cmap.Find(7), "changed");
    EXPECT_TRUE(cmap.Contains(7));

    EXPECT_TRUE(map.Erase(7));
    EXPECT_FALSE(map.Contains(7));
    EXPECT_FALSE(map.Erase(7));  // a second erase must not free the slot twice
    // With one freed slot, 1 takes it and 2 gets a new one; a slot freed twice would be handed to
    // both.
    map.Insert(1, "a");
    map.Insert(2, "b");
    std::vector<int> keys;
    for (const auto& entry : cmap) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<int>{1, 2}));
}

}  // namespace

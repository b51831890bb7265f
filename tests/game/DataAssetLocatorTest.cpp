/*
 * Checks that an MM accessor hands out the running entry's module, the same one at each call, none
 * when the entry has no such module, and the new one after a restart.
 */
#include <gtest/gtest.h>

#include "game/data/MM.h"
#include "game/store/MChristmas2018Module.h"
#include "game/store/MPromotionModule.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;

class LocatorTest : public DataFixture {};

TEST_F(LocatorTest, AccessorsCacheAndFollowARestart) {
    auto first = MM::MDataAssetModule();
    ASSERT_TRUE(first);
    EXPECT_EQ(MM::MDataAssetModule(), first);
    EXPECT_EQ(first, entry->GetModule<MDataAssetModule>());
    EXPECT_FALSE(MM::MChristmas2018Module());  // never registered
    EXPECT_FALSE(MM::MPromotionModule());      // not registered by this entry

    StopEntry();
    // Holding first keeps the object readable after the stop.
    EXPECT_TRUE(first->isDestroyed());
    StartEntry();
    auto second = MM::MDataAssetModule();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isDestroyed());
}

}  // namespace

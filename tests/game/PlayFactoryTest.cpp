// The factory places only kinds the block table knows: a missing row would leave an invisible,
// unhittable block that keeps its level from ever being won.
#include <gtest/gtest.h>

#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BounceFactory.h"
#include "game/play/props/BaseProp.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;

class PlayFactoryTest : public DataFixture {};

TEST_F(PlayFactoryTest, AKindWithoutItsTableRowIsNotPlaced) {
    // Rows for the square (10001) and the add-ball prop (10002) only.
    LoadTable("BlockSheetData",
              "key,resPath,hiteffect,hitaudio,deadLine\n"
              "10001,bundle_resources/assets/vmodels/blocks/square_block.prefab,10003,10001,0\n"
              "10002,bundle_resources/assets/vmodels/props/addball_prop.prefab,10010,10002,0\n");
    // A number above 0 sends the case to the block maker, 0 to the prop maker, which takes no
    // number.
    struct Case {
        int type, number;
        bool placed;
    };
    // DBSquareBlock needs no row of its own because it is built as a SquareBlock, whose row is
    // loaded. ColumnBoomBlock, TriangleBlockBL and ScatterProp have no row here and are refused.
    // AddBallProp has one, yet with the number 3 it goes to the block maker, which must turn it
    // down.
    for (const Case& c : std::vector<Case>{{MyDefine::SquareBlock, 3, true},
                                           {MyDefine::DBSquareBlock, 3, true},
                                           {MyDefine::ColumnBoomBlock, 3, false},
                                           {MyDefine::TriangleBlockBL, 3, false},
                                           {MyDefine::AddBallProp, 0, true},
                                           {MyDefine::ScatterProp, 0, false},
                                           {MyDefine::AddBallProp, 3, false},
                                           {15, 3, false}}) {
        const bool placed =
            c.number > 0
                ? BounceFactory::CreateBaseBlockByType(c.type, c.number, 1, 1, nullptr, nullptr) != nullptr
                : BounceFactory::CreateBasePropByType(c.type, 1, 1, nullptr, nullptr) != nullptr;
        EXPECT_EQ(placed, c.placed) << c.type << " / " << c.number;
    }
    // The double square becomes a plain square with twice the number, so 7 gives 14, and its type
    // afterwards no longer tells it from a square.
    auto doubled = BounceFactory::CreateBaseBlockByType(MyDefine::DBSquareBlock, 7, 1, 1, nullptr, nullptr);
    // Stops the test here on a null block, before the lines below dereference it.
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->number(), 14);
    EXPECT_EQ(doubled->entityType(), MyDefine::SquareBlock);
}

}  // namespace

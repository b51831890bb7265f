/*
 * Turns the integer type codes of a level into live objects: blocks, props and the block manager
 * itself. Creation picks the class by switch, checks that the class's key has a row in the block
 * table and only then builds the object, so callers must expect null. The key lookups read no
 * table, which means a nonzero key does not promise that creation succeeds. Nothing is kept
 * between calls.
 */
#include "game/play/blocks/BounceFactory.h"

#include <stdexcept>
#include <string>

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/play/props/BaseProp.h"

namespace {
// A kind whose block-table row is missing would stand invisible and unhittable, and a level
// holding it could never be won: such a cell is left empty.
bool HasRow(int key, int type) {
    // An unavailable sheet counts as a refusal too, and the error then names the key although no
    // row was looked up.
    auto sheet = framework::V::SheetData<framework::BlockSheetData>();
    if (sheet && sheet->GetRowData(key, true)) return true;
    engine::Log::Error("type = " + std::to_string(type) + " 的配置 " + std::to_string(key) + " 不存在！");
    return false;
}

// The row check comes first, so a refused cell never leaves a half-built entity. T::TYPE serves
// only the log: for a doubled square it prints the TYPE of SquareBlock, not the code that was
// asked for.
template <class T>
std::shared_ptr<BaseBlock> MakeBlock(int number, int row, int column, BaseBlockMgr* mgr, GameScene* scene) {
    if (!HasRow(T::KEY, T::TYPE)) return nullptr;
    return framework::VGameObject::Create<T>(number, row, column, mgr, scene);
}

// Takes no number, as props have none; the row test is the same because props share the block
// table.
template <class T>
std::shared_ptr<BaseProp> MakeProp(int row, int column, BaseBlockMgr* mgr, GameScene* scene) {
    if (!HasRow(T::KEY, T::TYPE)) return nullptr;
    return framework::VGameObject::Create<T>(row, column, mgr, scene);
}
}  // namespace

// Another type throws instead of giving null, so testing the returned pointer does not catch it.
std::shared_ptr<BaseBlockMgr> BounceFactory::TryCreateBlockMgrByType(BlockMgrType type,
                                                                     engine::Transform* parent,
                                                                     GamingScene* scene, int key,
                                                                     BlockMgrEventProxy* eventProxy) {
    if (type != BlockMgrType::stageBlockMgr) throw std::logic_error("no block manager of this type");
    return std::make_shared<BaseStageBlockMgr>(parent, scene, key, eventProxy);
}

// Each case has to agree with the class built in CreateBaseBlockByType, or the key would belong to
// another block. The two square codes share one key because both are built as SquareBlock.
int BounceFactory::BlockKeyOfType(int type) {
    switch (type) {
        case MyDefine::SquareBlock:
        case MyDefine::DBSquareBlock:
            return SquareBlock::KEY;
        case MyDefine::TriangleBlockBL:
            return TriangleBL::KEY;
        case MyDefine::TriangleBlockBR:
            return TriangleBR::KEY;
        case MyDefine::TriangleBlockTR:
            return TriangleTR::KEY;
        case MyDefine::TriangleBlockTL:
            return TriangleTL::KEY;
        case MyDefine::ColumnBoomBlock:
            return ColumnBoomBlock::KEY;
        case MyDefine::DoubleBoomBlock:
            return DoubleBoomBlock::KEY;
        case MyDefine::RoundBoomBlock:
            return RoundBoomBlock::KEY;
        case MyDefine::RowBoomBlock:
            return RowBoomBlock::KEY;
        default:
            return 0;
    }
}

// Pairs with CreateBasePropByType in the same way. A new prop code needs a case in both and an
// entry in StageRecordCheck::IsPropCode, otherwise saved levels that hold it are refused.
int BounceFactory::PropKeyOfType(int type) {
    switch (type) {
        case MyDefine::RaycastPropR:
            return RaycastPropR::KEY;
        case MyDefine::RaycastPropC:
            return RaycastPropC::KEY;
        case MyDefine::RaycastPropCR:
            return RaycastPropCR::KEY;
        case MyDefine::AddBallProp:
            return AddBallProp::KEY;
        case MyDefine::ScatterProp:
            return ScatterProp::KEY;
        default:
            return 0;
    }
}

std::shared_ptr<BaseBlock> BounceFactory::CreateBaseBlockByType(int type, int number, int row, int column,
                                                                BaseBlockMgr* mgr, GameScene* scene) {
    switch (type) {
        case MyDefine::SquareBlock:
            return MakeBlock<SquareBlock>(number, row, column, mgr, scene);
        // The doubled code has no class of its own: a number of 15 becomes a SquareBlock of 30.
        case MyDefine::DBSquareBlock:
            return MakeBlock<SquareBlock>(number * 2, row, column, mgr, scene);
        case MyDefine::TriangleBlockBL:
            return MakeBlock<TriangleBL>(number, row, column, mgr, scene);
        case MyDefine::TriangleBlockBR:
            return MakeBlock<TriangleBR>(number, row, column, mgr, scene);
        case MyDefine::TriangleBlockTR:
            return MakeBlock<TriangleTR>(number, row, column, mgr, scene);
        case MyDefine::TriangleBlockTL:
            return MakeBlock<TriangleTL>(number, row, column, mgr, scene);
        case MyDefine::ColumnBoomBlock:
            return MakeBlock<ColumnBoomBlock>(number, row, column, mgr, scene);
        case MyDefine::DoubleBoomBlock:
            return MakeBlock<DoubleBoomBlock>(number, row, column, mgr, scene);
        case MyDefine::RoundBoomBlock:
            return MakeBlock<RoundBoomBlock>(number, row, column, mgr, scene);
        case MyDefine::RowBoomBlock:
            return MakeBlock<RowBoomBlock>(number, row, column, mgr, scene);
        default:
            engine::Log::Warning("type = " + std::to_string(type) + "不存在！");
            return nullptr;
    }
}

std::shared_ptr<BaseProp> BounceFactory::CreateBasePropByType(int type, int row, int column,
                                                              BaseBlockMgr* mgr, GameScene* scene) {
    switch (type) {
        case MyDefine::RaycastPropR:
            return MakeProp<RaycastPropR>(row, column, mgr, scene);
        case MyDefine::RaycastPropC:
            return MakeProp<RaycastPropC>(row, column, mgr, scene);
        case MyDefine::RaycastPropCR:
            return MakeProp<RaycastPropCR>(row, column, mgr, scene);
        case MyDefine::AddBallProp:
            return MakeProp<AddBallProp>(row, column, mgr, scene);
        case MyDefine::ScatterProp:
            return MakeProp<ScatterProp>(row, column, mgr, scene);
        // Silent, unlike the block switch; a known prop without a table row still logs through
        // HasRow.
        default:
            return nullptr;
    }
}

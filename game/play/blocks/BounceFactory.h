#pragma once
#include <memory>

#include "game/play/GameScene.h"

class BaseBlock;
class BaseBlockMgr;
class BaseProp;
class BlockMgrEventProxy;
class GamingScene;

// Makes block managers, blocks and props from type codes.
class BounceFactory {
  public:
    static std::shared_ptr<BaseBlockMgr> TryCreateBlockMgrByType(BlockMgrType type, engine::Transform* parent,
                                                                 GamingScene* scene, int key,
                                                                 BlockMgrEventProxy* eventProxy);
    // Null for a code without a class, or whose block-table row is missing.
    static std::shared_ptr<BaseBlock> CreateBaseBlockByType(int type, int number, int row, int column,
                                                            BaseBlockMgr* mgr, GameScene* scene);
    static std::shared_ptr<BaseProp> CreateBasePropByType(int type, int row, int column, BaseBlockMgr* mgr,
                                                          GameScene* scene);
    // The block-table key of a code; 0 when it has no class.
    static int BlockKeyOfType(int type);
    static int PropKeyOfType(int type);
};

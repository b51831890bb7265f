#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "framework/core/VModule.h"
#include "framework/ui_data/TableRowData.h"
#include "game/play/GameScene.h"
#include "game/store/EGiftType.h"

// Geometry of a block manager, computed once per manager type and run.
struct StageMgrArrtibute {
    engine::Vec2 BlockSize;
    int GridColumn = 0;
    int GridRow = 0;
    engine::Vec3 ParentDefaultPos;
};

// Views of the data tables that several screens share, each built on first use and kept for
// the run: the sorted level list and stage splits, the level-data version, the failure record,
// ball-skin rewards, block colours and the block-manager geometry cache.
class MDataAssetModule : public framework::VModule {
    ENGINE_TYPE(MDataAssetModule, framework::VModule)
  public:
    using LevelList = std::vector<std::shared_ptr<framework::LevelInfoRowData>>;
    using SplitList = std::vector<std::shared_ptr<framework::StagesplitRowData>>;

    // Levels numbered up to this many are listed.
    static constexpr int MAX_LEVEL_COUNT = 2000;
    static constexpr int LEVEL_VERSION_KEY = 9999;
    // A failure record is five (level number + this, failures) pairs.
    static constexpr int REPEAT_LEVEL_KEY_BASE = 10000;

    // Sorted by level number: level n is entry n - 1.
    const LevelList& levelInfoDataList();
    const SplitList& StageSplitList();
    const std::string& levelRowDataVerson();

    void Deal2RepeatCheckForFailed(int levelNumber);
    void Deal2RepeatCheckForFinished(int levelNumber);
    // Position of the smallest key among positions 0, 2, 4 ...; the first on ties; 0 when empty.
    static int GetMinIndexInArray(const std::vector<int>& array);

    // A ball the player lacks (the given one first, then the reward list), else the price of the
    // last one tried in coins. Always true.
    bool Easy2VerifyReward(int ballKey, int& reward, EGiftType& type);

    void AddBlockMgrAttrInDic(BlockMgrType type, const StageMgrArrtibute& attribute);
    bool Try2GetAttrInDic(BlockMgrType type, StageMgrArrtibute& attribute) const;

    // Colour of a block showing `number` while the board's highest number is `highestNum`.
    engine::Color GetColor(int number, int highestNum);

  private:
    bool BuildColorRanges();

    std::optional<SplitList> _stageSplitList;
    std::optional<LevelList> _levelInfoDataList;
    std::optional<std::string> _levelRowDataVerson;
    std::vector<int> ohterGifts;
    std::map<BlockMgrType, StageMgrArrtibute> _blockMgrAttrDic;
    std::map<int, engine::Color> _range2ColorDict;
    std::vector<int> _rangeList;
    std::vector<int> _contentList;
};

using MDataAssetModulePtr = std::shared_ptr<MDataAssetModule>;

/*
 * Maps a prop key to its icon and draws a random key from the prop-button table. Neither lookup
 * keeps any state, and both have a fallback when their pool is missing.
 */
#include "game/screens/MPropBtnUtil.h"

#include <string>
#include <vector>

#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/screens/MScreenTools.h"

std::shared_ptr<engine::Sprite> MPropBtnUtil::GetSpriteBySheetKey(int key) {
    const char* name = nullptr;
    switch (key) {
        // The icon number cannot be worked out from the key: 10001 has icon_prop_7 while 10005 has
        // icon_prop_1, so each pair is spelled out.
        case KEYOnChangeBlocks:
            name = "icon_prop_7";
            break;
        case KEYOnCrashLowest:
            name = "icon_prop_4";
            break;
        case KEYOnCrashColumn:
            name = "icon_prop_3";
            break;
        case KEYOnClickHitBlocks:
            name = "icon_prop_2";
            break;
        case KEYOnClickAddTempBalls:
            name = "icon_prop_1";
            break;
        case KEYOnClickBackStep:
            name = "icon_prop_6";
            break;
        default:
            return nullptr;
    }
    if (!framework::V::Pool<framework::VAtlasPool>()) return nullptr;
    return screens::AtlasSprite(screens::GAME_ATLAS, name);
}

int MPropBtnUtil::GetAnRandomPropKey() {
    auto pool = framework::V::Pool<framework::VSheetDataPool>();
    auto sheet = pool ? pool->GetSheet<framework::PropbtnSheetData>("") : nullptr;
    if (!sheet) return KEYOnChangeBlocks;
    std::vector<int> keys;
    for (const auto& [key, row] : sheet->key2RowDataDict()) keys.push_back(key);
    // An empty table has no key to draw; the first prop stands in, as without a table.
    if (keys.empty()) return KEYOnChangeBlocks;
    // With 6 keys the bounds passed are 0 and 5, both valid indexes; the return above keeps an
    // empty table from giving -1.
    return keys[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(keys.size()) - 1))];
}

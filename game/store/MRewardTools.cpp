/*
 * Turns table keys into pictures for the reward panels: the key finds a row, the row gives a
 * sprite name, and the sprite comes from a store atlas. A missing table ends like a missing row,
 * with a logged error, false returned and the image untouched.
 */
#include "game/store/MRewardTools.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/store/MStoreTools.h"

using namespace framework;

namespace rewards {

namespace {

// The sprite name of a ball row: its template path without the skins' prefix and suffix.
std::string SkinName(const std::string& resPath) {
    std::string name = resPath;
    const std::string prefix = BALL_PREFIX, suffix = BALL_SUFFIX;
    // With both parts cut, "bundle_resources/assets/vmodels/balls/ball_07.prefab" becomes "07"; a
    // part that is absent is simply not cut.
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    // The length test comes first because the unsigned subtraction would wrap on a shorter name
    // and compare would throw.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

}  // namespace

bool ShowBallSkin(engine::Image* image, int ballKey) {
    auto sheet = V::SheetData<BallSheetData>();
    auto row = sheet ? sheet->GetRowData(ballKey, true) : nullptr;
    if (!row) {
        engine::Log::Error("奖励皮肤的key ：" + std::to_string(ballKey) + "不存在！");
        return false;
    }
    // A null image still gives true: the result tells whether the key exists, not whether
    // something was drawn.
    if (image) image->sprite = store::Sprite(store::BALL_ATLAS, SkinName(row->resPath));
    return true;
}

bool ShowPropIcon(engine::Image* image, int propKey) {
    auto sheet = V::SheetData<PropbtnSheetData>();
    auto row = sheet ? sheet->GetRowData(propKey, true) : nullptr;
    if (!row) {
        engine::Log::Error("prop " + std::to_string(propKey) + " is not in the prop table, no picture");
        return false;
    }
    if (image) image->sprite = store::Sprite(store::GAME_ATLAS, row->picname);
    return true;
}

}  // namespace rewards

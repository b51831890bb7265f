#include "game/screens/MGamePanel.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GameScene.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MGameStartPanel.h"

using namespace framework;

void MGamePanel::Open(bool direct, const ObjectArray& args) {
    MPlaceholderPanel::Open(direct, args);
    auto ui = V::UIModule();
    if (!ui) return;
    auto sceneModule = V::SceneMudule();
    auto scene = sceneModule ? LogicCast<GamingScene>(sceneModule->currentScene()) : nullptr;
    if (!scene) {
        ui->ClosePanel(std::vector<VEntry::Type>{}, true);
        if (enterGamingScene) enterGamingScene();
        engine::Log::Error("获取gamingscene失败！");
        return;
    }
    // The level-start panel of the level just started stays above the bar.
    ui->ClosePanel({MGamePanel::StaticType(), MDataErrorPanel::StaticType(), MGameStartPanel::StaticType()},
                   true);
    if (!view() || !view()->title_text()) return;
    int number = 0;
    if (auto levels = V::SheetData<LevelInfoSheetData>())
        if (auto row = levels->GetRowData(scene->currentLevelKey(), true)) number = row->sortIndex;
    view()->title_text()->text = VTools::GetLanguageText(100006) + std::to_string(number);
}

#include "game/play/GameScene.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VSheetDataPool.h"

void GameSceneLoader::LoadOther() {
    // The package has no atlas templates for the atlas pool yet, so the screens' atlases are
    // not asked for here; panels reach their sprites through their templates' references.
    framework::VSceneLoader::LoadOther();
}

GameScene::GameScene(framework::VSceneLoaderPtr loader, int sceneKey)
    : framework::VScene(std::move(loader)), _sceneKey(sceneKey) {
    if (auto sheet = framework::V::SheetData<framework::SceneSheetData>())
        _sceneRow = sheet->GetRowData(sceneKey);
}

bool GamingScene::StartGame(BlockMgrType, int key) {
    auto levels = framework::V::SheetData<framework::LevelInfoSheetData>();
    if (!levels || !levels->GetRowData(key)) return false;
    _currentLevelKey = key;
    _restored = false;
    framework::LogInfo("GamingScene StartGame " + std::to_string(key));
    return true;
}

void GamingScene::RestoreGame(BlockMgrType, int key) {
    _currentLevelKey = key;
    _restored = true;
    framework::LogInfo("GamingScene RestoreGame " + std::to_string(key));
}

void GamingScene::DoStart() { framework::LogInfo("GamingScene DoStart"); }

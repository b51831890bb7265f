/*
 * Base behaviour of a scene: it fetches its table row once, at construction, then passes the frame
 * calls on to its live cameras. Effects sit in a list without duplicates that DoUpdate both ticks
 * and prunes, while the fixed, late and GUI passes reach cameras only.
 */
#include "game/play/GameScene.h"

#include <algorithm>

#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"

using namespace framework;

GameScene::GameScene(VSceneLoaderPtr loader, int sceneKey) : VScene(std::move(loader)), _sceneKey(sceneKey) {
    if (auto sheet = V::SheetData<SceneSheetData>()) _sceneRowData = sheet->GetRowData(sceneKey);
}

void GameScene::AddEffect(const std::shared_ptr<VEffect>& effect) {
    if (!effect) return;
    // A duplicate entry would update the same effect twice per frame.
    if (std::find(_allEffectEntity.begin(), _allEffectEntity.end(), effect) == _allEffectEntity.end())
        _allEffectEntity.push_back(effect);
}

void GameScene::RemoveEffect(const std::shared_ptr<VEffect>& effect) {
    auto it = std::find(_allEffectEntity.begin(), _allEffectEntity.end(), effect);
    if (it != _allEffectEntity.end()) _allEffectEntity.erase(it);
}

void GameScene::DestroyAllEffect() {
    // A copy: an effect's destroy may reach back into the list.
    auto effects = _allEffectEntity;
    for (auto& e : effects)
        if (e && !e->isDestroyed()) e->DoDestroy();
}

void GameScene::DoStart() { VScene::DoStart(); }

void GameScene::DoUpdate() {
    for (auto& [type, cam] : _type2LCameraDict)
        if (cam && !cam->isDestroyed()) cam->DoUpdate();
    // An index, unlike an iterator, stays usable when an effect's update adds to the list, and the
    // local shared_ptr keeps the running effect alive.
    for (size_t i = 0; i < _allEffectEntity.size();) {
        auto effect = _allEffectEntity[i];
        if (!effect || effect->isDestroyed()) {
            _allEffectEntity.erase(_allEffectEntity.begin() + static_cast<std::ptrdiff_t>(i));
            // No step forward here: the erase has moved the next effect into slot i.
            continue;
        }
        effect->DoUpdate();
        ++i;
    }
}

void GameScene::DoFixedUpdate() {
    for (auto& [type, cam] : _type2LCameraDict)
        if (cam && !cam->isDestroyed()) cam->DoFixedUpdate();
}

void GameScene::DoLateUpdate() {
    for (auto& [type, cam] : _type2LCameraDict)
        if (cam && !cam->isDestroyed()) cam->DoLateUpdate();
}

void GameScene::DoOnGUI() {
    for (auto& [type, cam] : _type2LCameraDict)
        if (cam && !cam->isDestroyed()) cam->DoOnGUI();
}

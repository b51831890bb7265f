/*
 * Asks the pools for assets before a scene needs them. GameSceneLoader requests atlases, panels
 * and the button sound, then lets the framework's loader do its part; GamingSceneLoader runs that
 * first and adds models, hit effects and sounds for the block table's rows, the field effects and
 * the UI components. A missing sheet, row or pool makes a helper skip its request without a
 * message.
 */
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VMainfestPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GameScene.h"
#include "game/play/MyDefine.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MShopPanel.h"

using namespace framework;

namespace {
// Parts of later screens are not in every package yet: only what the package holds is asked
// for, so a run does not report the same missing template at every scene load.
bool InPackage(const std::string& shortPath) {
    // With no manifest to ask, a non-empty path passes, so requests are filtered only when the
    // package's contents are known.
    auto manifests = VMainfestPool::Current();
    return !shortPath.empty() && (!manifests || manifests->IsValidShortPath(shortPath));
}

template <class T>
void PreLoadPanel() {
    auto ui = V::UIModule();
    if (auto panel = ui ? ui->GetPanel<T>() : nullptr) panel->PreLoad(nullptr, {});
}

void PreLoadSound(int key) {
    auto sheet = V::SheetData<AudioSheetData>();
    auto row = sheet ? sheet->GetRowData(key, true) : nullptr;
    if (!row) return;
    if (!InPackage(row->path)) return;
    if (auto pool = VPoolModule::Find<VAudioPool>()) pool->PreLoadAsset(row->path, nullptr);
}

void PreInstanceEffect(int key) {
    auto sheet = V::SheetData<EffectSheetData>();
    auto row = sheet ? sheet->GetRowData(key, true) : nullptr;
    if (!row) return;
    if (!InPackage(row->resPath)) return;
    if (auto pool = VPoolModule::Find<VEffectPool>()) pool->PreInstances(row->resPath, 1, nullptr);
}

struct ComponentAhead {
    const char* name;
    uint32_t count;
};
// The number is how many instances of that component are asked for.
constexpr ComponentAhead COMPONENTS_AHEAD[] = {
    {"block_info_component", 10}, {"costcoins_component", 1}, {"score_component", 1},
    {"item_icon_component", 1},   {"task_comp", 5},           {"limitsale_comp", 1}};
constexpr int FIELD_EFFECTS[] = {MyDefine::ROWBOOM_EFFECT,   MyDefine::COLUMNBOOM_EFFECT,
                                 MyDefine::ROUNDBOOM_EFFECT, MyDefine::SCATTER_EFFECT,
                                 MyDefine::THUNDER_EFFECT,   MyDefine::BLOCKBREAK_EFFECT,
                                 MyDefine::ADDBALL_EFFECT,   MyDefine::ADDBALL_EFFECT};
// This is per block-table row, not a total: 12 rows with packaged models lead to 12 requests of
// 10, or 120 instances.
constexpr uint32_t BLOCK_MODELS_AHEAD = 10;
// The screens take sprites from these by name once the scene is in.
constexpr const char* UI_ATLASES[] = {"Ball_Atlas", "Game_Atlas", "BgBox_Atlas", "OhterUI_Atlas"};
}  // namespace

void GameSceneLoader::LoadOther() {
    if (auto atlases = VPoolModule::Find<VAtlasPool>())
        for (const char* name : UI_ATLASES)
            if (InPackage(VAtlasPool::AtlasShortPath(name))) atlases->PreLoadUGUIAtlas(name);
    PreLoadPanel<MHomePanel>();
    PreLoadPanel<MGamePanel>();
    PreLoadPanel<MShopPanel>();
    PreLoadPanel<MChallengePanel>();
    PreLoadPanel<MGameStartPanel>();
    // A second pre-load of a loaded panel must be harmless.
    PreLoadPanel<MChallengePanel>();
    PreLoadSound(MyDefine::BUTTON_AUDIO);
    VSceneLoader::LoadOther();
}

void GamingSceneLoader::LoadOther() {
    GameSceneLoader::LoadOther();
    auto prefabs = VPoolModule::Find<VPrefabPool>();
    if (auto blocks = V::SheetData<BlockSheetData>())
        for (const auto& row : blocks->rows()) {
            if (prefabs && InPackage(row->resPath))
                prefabs->PreInstances(row->resPath, BLOCK_MODELS_AHEAD, nullptr);
            // Called once per row, so rows that share a hit effect repeat the request for it.
            PreInstanceEffect(row->hiteffect);
            PreLoadSound(row->hitaudio);
        }
    for (int key : FIELD_EFFECTS) PreInstanceEffect(key);
    auto components = VPoolModule::Find<VComponentPool>();
    auto ui = V::UIModule();
    // The exit comes this late so that a missing component pool costs only the components, not the
    // requests above.
    if (!components) return;
    for (const auto& c : COMPONENTS_AHEAD) {
        // Without a UI module the path comes from the static rule instead, so components can still
        // be requested.
        const std::string path = ui ? ui->GetUIAssetShortPath(c.name, EUIAsset::Component)
                                    : VUIModule::UIAssetShortPath(c.name, EUIAsset::Component);
        if (InPackage(path)) components->PreInstances(path, c.count, nullptr);
    }
}

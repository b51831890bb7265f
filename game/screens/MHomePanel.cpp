#include "game/screens/MHomePanel.h"

#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GameScene.h"
#include "game/screens/MGamePanel.h"

using namespace framework;

void MHomePanelView::RegisterComponent() { RegisterViewType<MHomePanelView>("MHomePanelView"); }

void MHomePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    auto* view = GetView<MHomePanelView>();
    if (!_playBound && view && view->play_button()) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        view->play_button()->onClick.AddListener([weak] {
            if (auto self = LogicCast<MHomePanel>(weak.lock()); self && !self->isDestroyed()) self->OnPlay();
        });
        _playBound = true;
    }
    if (auto archive = V::ArchiveModule<MArchiveModule>()) {
        ShowCoins(archive->GameCoin());
        std::weak_ptr<VLogic> weak = weak_from_this();
        if (_coinHandle == 0)
            _coinHandle = archive->onUpdateCoinText.Add([weak](int coins) {
                if (auto self = LogicCast<MHomePanel>(weak.lock()); self && !self->isDestroyed())
                    self->ShowCoins(coins);
            });
    }
}

void MHomePanel::Close(bool direct) {
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _coinHandle != 0)
        archive->onUpdateCoinText.Remove(_coinHandle);
    _coinHandle = 0;
    MPanel::Close(direct);
}

void MHomePanel::UpdateLanguage() {
    auto* view = GetView<MHomePanelView>();
    if (!view) return;
    int number = 0;
    HighestUnlockedLevel(number);
    if (engine::Text* level = view->level_text())
        level->text = VTools::GetLanguageText(100006) + std::to_string(number);
    if (engine::Button* play = view->play_button())
        if (auto* label = play->gameObject()->GetComponentInChildren<engine::Text>())
            label->text = VTools::GetLanguageText(100005);
}

void MHomePanel::ShowCoins(int coins) {
    auto* view = GetView<MHomePanelView>();
    if (view && view->coin_text()) view->coin_text()->text = std::to_string(coins);
}

int MHomePanel::HighestUnlockedLevel(int& levelNumber) const {
    levelNumber = 0;
    auto levels = V::SheetData<LevelInfoSheetData>();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!levels || !archive) return 0;
    // Level numbers run 1, 2, 3 ... without gaps: the highest one at most the unlocked count.
    std::shared_ptr<LevelInfoRowData> best;
    for (const auto& row : levels->rows())
        if (row->sortIndex >= 1 && row->sortIndex <= archive->UnlockedStageCount() &&
            (!best || row->sortIndex > best->sortIndex))
            best = row;
    if (!best) return 0;
    levelNumber = best->sortIndex;
    return best->key;
}

void MHomePanel::OnPlay() {
    int number = 0;
    const int key = HighestUnlockedLevel(number);
    auto sceneModule = V::SceneMudule();
    auto scene = sceneModule ? LogicCast<GamingScene>(sceneModule->currentScene()) : nullptr;
    if (key == 0 || !scene || !scene->StartGame(BlockMgrType::stageBlockMgr, key)) return;
    if (auto ui = V::UIModule()) ui->OpenPanel<MGamePanel>(false);
}

#include "game/screens/MHomePanel.h"

#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/play/GameScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MTaskPanel.h"

using namespace framework;

void MHomePanelView::RegisterComponent() { RegisterViewType<MHomePanelView>("MHomePanelView"); }

void MHomePanel::BindButtons() {
    auto* view = GetView<MHomePanelView>();
    if (_buttonsBound || !view) return;
    std::weak_ptr<VLogic> weak = weak_from_this();
    auto bind = [weak](engine::Button* button, void (MHomePanel::*handler)()) {
        if (!button) return;
        button->onClick.AddListener([weak, handler] {
            if (auto self = LogicCast<MHomePanel>(weak.lock()); self && !self->isDestroyed())
                (self.get()->*handler)();
        });
    };
    bind(view->play_button(), &MHomePanel::OnPlay);
    bind(view->task_button(), &MHomePanel::OnTask);
    _buttonsBound = true;
}

void MHomePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    BindButtons();
    RefreshTaskRedDot();
    if (auto ui = V::UIModule(); ui && _panelStateHandle == 0) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        _panelStateHandle = ui->onPanelStateChange.Add([weak](const VPanelPtr& panel, EPanelState state) {
            auto self = LogicCast<MHomePanel>(weak.lock());
            if (self && !self->isDestroyed() && state == EPanelState::Closed && panel != self)
                self->RefreshTaskRedDot();
        });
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
    if (auto ui = V::UIModule(); ui && _panelStateHandle != 0)
        ui->onPanelStateChange.Remove(_panelStateHandle);
    _panelStateHandle = 0;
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
    if (engine::Text* task = view->task_text()) task->text = VTools::GetLanguageText(TASK_TEXT);
}

bool MHomePanel::HasUnfinishedTask() {
    auto tasks = MM::MTaskModule();
    if (!tasks) return false;
    const MTaskPtr chains[] = {tasks->GetAddStarsTask(), tasks->GetPassLevelTask(), tasks->GetUsePropTask(),
                               tasks->GetUnlockSkinTask(), tasks->GetBreakBlockTask()};
    for (const MTaskPtr& chain : chains)
        if (chain && !chain->IsAllFinished()) return true;
    return false;
}

void MHomePanel::RefreshTaskRedDot() {
    auto* view = GetView<MHomePanelView>();
    if (engine::Image* dot = view ? view->task_red_dot() : nullptr)
        if (dot->gameObject()) dot->gameObject()->SetActive(HasUnfinishedTask());
}

void MHomePanel::OnTask() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MTaskPanel>(false);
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

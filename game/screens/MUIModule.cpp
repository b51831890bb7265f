#include "game/screens/MUIModule.h"

#include "bridges/MContrastPanel.h"
#include "bridges/MPandrelVersonPanel.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Time.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/store/MGiftTipsPanel.h"

using namespace framework;

MUIModule::MUIModule() {
    MHomePanelView::RegisterComponent();
    MPlaceholderPanelView::RegisterComponent();
    MBlockInfoCompView::RegisterComponent();
    MScoreCompView::RegisterComponent();
}

void MUIModule::Initialize() {
    VUIModule::Initialize();
    AddLogic(std::make_shared<MFirstLoadingPanel>(), true);
    AddLogic(std::make_shared<MHomePanel>(), true);
    AddLogic(std::make_shared<MGamePanel>(), true);
    AddLogic(std::make_shared<MRevivePanel>(), true);
    AddLogic(std::make_shared<MOverPanel>(), true);
    AddLogic(std::make_shared<MGameStartPanel>(), true);
    AddLogic(std::make_shared<MShopPanel>(), true);
    AddLogic(std::make_shared<MGiftTipsPanel>(), true);
    AddLogic(std::make_shared<MDailyGiftPanel>(), true);
    AddLogic(std::make_shared<MTaskPanel>(), true);
    AddLogic(std::make_shared<MVipTipPanel>(), true);
    AddLogic(std::make_shared<MDataErrorPanel>(), true);
    AddLogic(std::make_shared<MPandrelVersonPanel>(), true);
    AddLogic(std::make_shared<MContrastPanel>(), true);
}

void MUIModule::DoUpdate() {
    VUIModule::DoUpdate();
    HandleBackKey();
}

void MUIModule::HandleBackKey() {
    const double now = engine::Time::unscaledTime();
    if (_backGuard) {
        if (engine::Input::GetKey(engine::KeyCode::Escape) && now - _backGuardSince < BACK_KEY_GUARD) return;
        _backGuard = false;
    }
    // A key still held once the guard has run out counts as a new press.
    if (!engine::Input::GetKey(engine::KeyCode::Escape)) return;
    for (const VLogicPtr& logic : allLogicList()) {
        auto panel = LogicCast<MPanel>(logic);
        if (!panel || !IsPanelOnTop(panel, false, nullptr, false)) continue;
        if (panel->isOpened()) panel->OnPressBack();
        _backGuard = true;
        _backGuardSince = now;
        return;
    }
}

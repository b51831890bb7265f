/*
 * Registers the game's panels with the framework's UI module and turns the Escape key into a back
 * operation. PanelRegistry holds one factory per panel, and Initialize runs them in list order.
 * After the base update, DoUpdate lets HandleBackKey look for the panel on top. _isPressed and
 * _resetTime together form a latch that holds off further presses until the key is released or the
 * guard time runs out.
 */
#include "game/screens/MUIModule.h"

#include "bridges/MContrastPanel.h"
#include "bridges/MItemIconComponent.h"
#include "bridges/MPandrelVersonPanel.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Time.h"
#include "game/play/aim/GuideHelp2Anim.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MFrameFit.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MPropTipsPanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/screens/MaddBallTipPanel.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MFestivalPanels.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MSettingPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MSuperaimSalePanel.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVipPanels.h"

using namespace framework;

namespace {
// Gives the panel types one common function signature, so that different classes can sit in the
// same list of PanelFactory.
template <class T>
VLogicPtr Make() {
    return std::make_shared<T>();
}
}  // namespace

const std::vector<MUIModule::PanelFactory>& MUIModule::PanelRegistry() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. It holds factories, not panels: reading the list constructs no panel.
    static const std::vector<PanelFactory> registry = {
        Make<MFirstLoadingPanel>,
        Make<MHomePanel>,
        Make<MGamePanel>,
        Make<MPausePanel>,
        Make<MRevivePanel>,
        Make<MOverPanel>,
        Make<MRatePanel>,
        Make<MStarRatePanel>,
        Make<MThankPanel>,
        Make<MShopPanel>,
        Make<MChallengePanel>,
        Make<MGotFBRewardPanel>,
        Make<MErrorTipPanel>,
        Make<MGiftTipsPanel>,
        Make<MDailyGiftPanel>,
        Make<MPropTipsPanel>,
        Make<MPlayerPanel>,
        Make<MTaskPanel>,
        Make<MUploadPanel>,
        Make<MContrastPanel>,
        Make<MWaitingPanel>,
        Make<MConfirmPanel>,
        Make<MPromotionPanel>,
        Make<MVipFullPanel>,
        Make<MVipPopPanel>,
        Make<MSuperAimTipPanel>,
        Make<MVipTipPanel>,
        Make<MGameStartPanel>,
        Make<MFreegemPanel>,
        Make<MAdPrizePanel>,
        Make<MAdPropPrizePanel>,
        Make<MSettingpanel>,
        Make<MSuperaimSalePanel>,
        Make<MaddBallTipPanel>,
        Make<MNewSettingpanel>,
        Make<MAboutUsPanel>,
        Make<MRedemptionPanel>,
        Make<MDailySharePanel>,
        Make<MNewPlayerGiftPanel>,
        Make<MShowGiftPanel>,
        Make<MSpecialFestivalRewardPanel>,
        Make<MOldToNewPanel>,
        Make<MDataErrorPanel>,
        Make<MPandrelVersonPanel>,
    };
    return registry;
}

// These registrations run when the module is constructed, and so before Initialize creates the
// first panel.
MUIModule::MUIModule() {
    MHomePanelView::RegisterComponent();
    MIconCompView::RegisterComponent();
    MBlockInfoCompView::RegisterComponent();
    MScoreCompView::RegisterComponent();
    GuideHelp2Anim::RegisterComponent();
    MFrameFit::RegisterComponent();
}

void MUIModule::Initialize() {
    VUIModule::Initialize();
    // Registration only records a panel; it is loaded at its first open.
    for (const PanelFactory& make : PanelRegistry()) AddLogic(make(), true);
}

void MUIModule::DoUpdate() {
    VUIModule::DoUpdate();
    HandleBackKey();
}

void MUIModule::HandleBackKey() {
    // The guard runs on unscaled time so that a paused game still lets go of a lost key-up.
    if (_resetTime > 0) {
        _resetTime -= engine::Time::unscaledDeltaTime();
        // With BACK_KEY_GUARD at 2.0 and frames of 0.5 unscaled seconds, the fourth frame reaches
        // 0 and drops the latch. The value -1 then keeps this block idle until another press is
        // handled.
        if (_resetTime <= 0) {
            _isPressed = false;
            _resetTime = -1;
        }
    }
    if (_isPressed) {
        // A frame with the key-up falls through to the key-down test, so a release and a new press
        // within one frame are not lost.
        if (!engine::Input::GetKeyUp(engine::KeyCode::Escape)) return;
        _isPressed = false;
    }
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    for (const VLogicPtr& logic : allLogicList()) {
        auto panel = LogicCast<MPanel>(logic);
        // Logics that are not an MPanel cast to null and are skipped. The first panel on top ends
        // the search; if none is found, the latch stays unset.
        if (!panel || !IsPanelOnTop(panel, false, nullptr, false)) continue;
        // A panel still opening or closing swallows the press.
        if (panel->isOpened()) panel->OnPressBack();
        _isPressed = true;
        _resetTime = BACK_KEY_GUARD;
        return;
    }
}

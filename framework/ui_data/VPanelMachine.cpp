/*
 * Runs a panel's opening and closing as four states, each tied to an animator state on layer 0.
 * Entering a state sets the canvas group's touch flags and starts the animation by name; Opening
 * and Closing then watch the animator on each update and enter Opened or Closed once it has played
 * through. The states hold the machine weakly and reach the panel through it, so they check for a
 * missing machine or panel before acting.
 */
#include "framework/ui_data/VPanelMachine.h"

#include "framework/ui_data/VDefine.h"
#include "framework/ui_data/VPanel.h"

namespace framework {

void VPanelMachine::Initialize() {
    VStateMachine::Initialize();
    // The states need a shared pointer to the machine, so a shared_ptr must already own it here;
    // this cannot run from the constructor.
    auto self = std::static_pointer_cast<VPanelMachine>(shared_from_this());
    RegistState(std::make_shared<VPanelClosedState>(self));
    RegistState(std::make_shared<VPanelClosingState>(self));
    RegistState(std::make_shared<VPanelOpenedState>(self));
    RegistState(std::make_shared<VPanelOpeningState>(self));
}

void VPanelMachine::WhileThunkStateIsNull() { Enter<VPanelClosedState>(nullptr); }

VPanelState::VPanelState(const std::shared_ptr<VPanelMachine>& machine)
    : VState(machine), _vPanelMachine(machine) {}

VPanel* VPanelState::panel() const {
    auto m = vPanelMachine();
    return m ? m->panel() : nullptr;
}

bool VPanelState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    if (!VState::DoEnter(preState, stateArgs)) return false;
    VPanel* p = panel();
    // With the panel gone the state change still succeeds; only the touch flags and animation are
    // skipped.
    if (!p) return true;
    // A panel in transition swallows touches.
    if (engine::CanvasGroup* group = p->canvasGroup()) {
        // Both flags are set on entry to every state, then Closed clears blocksRaycasts and Opened
        // sets interactable. Those overrides must therefore call this base method before making
        // their own change.
        group->interactable = false;
        group->blocksRaycasts = true;
    }
    engine::Animator* animator = p->animator();
    const std::string name = triggerParams();
    if (animator && animator->runtimeAnimatorController() && animator->isActiveAndEnabled() &&
        !name.empty() && animator->HasState(0, name)) {
        // An animation that is already current is left running instead of being restarted from
        // time 0.
        if (!animator->GetCurrentAnimatorStateInfo(0).IsName(name)) animator->CrossFade(name, 0, 0);
    }
    return true;
}

std::string VPanelClosedState::triggerParams() const { return VDefine::PANEL_STATE_CLOSED; }

bool VPanelClosedState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    if (!VPanelState::DoEnter(preState, stateArgs)) return false;
    if (VPanel* p = panel()) {
        if (engine::CanvasGroup* group = p->canvasGroup()) group->blocksRaycasts = false;
        if (engine::GameObject* root = p->gameobject()) root->transform().SetAsFirstSibling();
    }
    return true;
}

std::string VPanelOpenedState::triggerParams() const { return VDefine::PANEL_STATE_OPENED; }

bool VPanelOpenedState::DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) {
    if (!VPanelState::DoEnter(preState, stateArgs)) return false;
    if (VPanel* p = panel())
        if (engine::CanvasGroup* group = p->canvasGroup()) group->interactable = true;
    return true;
}

// Polls for the end of the transition, so even a panel without an animator leaves Opening or
// Closing on an update, not during DoEnter.
void VPanelTransitionState::DoUpdate() {
    VPanel* p = panel();
    if (!p) return;
    engine::Animator* animator = p->animator();
    const std::string name = triggerParams();
    // A controller without the transition's state can never play it: the transition counts as
    // finished, as without an animator, instead of leaving the panel stuck in transition.
    if (!animator || !animator->runtimeAnimatorController() || !animator->isActiveAndEnabled() ||
        !animator->HasState(0, name)) {
        EndTransition();
        return;
    }
    _currentStateInfo = animator->GetCurrentAnimatorStateInfo(0);
    // The name check matters because the animator may still report the previous state, whose time
    // can already be past 1. normalizedTime counts plays: 0.4 s into a 0.5 s clip is 0.8 and keeps
    // waiting, 0.5 s is 1.0 and ends.
    if (_currentStateInfo.IsName(name) && _currentStateInfo.normalizedTime >= 1) {
        EndTransition();
        return;
    }
    VPanelState::DoUpdate();
}

std::string VPanelOpeningState::triggerParams() const { return VDefine::PANEL_STATE_OPENING; }

void VPanelOpeningState::EndTransition() {
    if (auto m = vPanelMachine()) m->Enter<VPanelOpenedState>(nullptr);
}

std::string VPanelClosingState::triggerParams() const { return VDefine::PANEL_STATE_CLOSING; }

void VPanelClosingState::EndTransition() {
    if (auto m = vPanelMachine()) m->Enter<VPanelClosedState>(nullptr);
}

}  // namespace framework

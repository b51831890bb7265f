#pragma once
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "framework/core/VState.h"
#include "framework/core/VStateMachine.h"

namespace framework {

class VPanel;

// The four-state open and close machine of one panel.
class VPanelMachine : public VStateMachine {
    ENGINE_TYPE(VPanelMachine, VStateMachine)
  public:
    // The panel owns its machine; panel() is null once the panel has let go of it.
    explicit VPanelMachine(VPanel* panel) : _panel(panel) {}

    VPanel* panel() const { return _panel; }
    void ForgetPanel() { _panel = nullptr; }

    // Registers the Closed, Closing, Opened and Opening states.
    void Initialize() override;
    void WhileThunkStateIsNull() override;

  private:
    VPanel* _panel;
};

// A panel state follows the animator state of the same name ("triggerParams") on layer 0.
class VPanelState : public VState {
    ENGINE_TYPE(VPanelState, VState)
  public:
    explicit VPanelState(const std::shared_ptr<VPanelMachine>& machine);

    std::shared_ptr<VPanelMachine> vPanelMachine() const { return _vPanelMachine.lock(); }
    VPanel* panel() const;
    virtual std::string triggerParams() const { return {}; }

    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
    // Entering the state the machine is already in does nothing.
    bool DoMerge(const VStateArgsPtr&) override { return true; }

  protected:
    std::weak_ptr<VPanelMachine> _vPanelMachine;
};

class VPanelClosedState : public VPanelState {
    ENGINE_TYPE(VPanelClosedState, VPanelState)
  public:
    using VPanelState::VPanelState;
    std::string triggerParams() const override;
    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
};

class VPanelOpenedState : public VPanelState {
    ENGINE_TYPE(VPanelOpenedState, VPanelState)
  public:
    using VPanelState::VPanelState;
    std::string triggerParams() const override;
    bool DoEnter(const VStatePtr& preState, const VStateArgsPtr& stateArgs) override;
};

// Opening and Closing end when their animator state has played once.
class VPanelTransitionState : public VPanelState {
    ENGINE_TYPE(VPanelTransitionState, VPanelState)
  public:
    using VPanelState::VPanelState;
    const engine::AnimatorStateInfo& currentStateInfo() const { return _currentStateInfo; }
    void DoUpdate() override;

  protected:
    virtual void EndTransition() = 0;
    engine::AnimatorStateInfo _currentStateInfo;
};

class VPanelOpeningState : public VPanelTransitionState {
    ENGINE_TYPE(VPanelOpeningState, VPanelTransitionState)
  public:
    using VPanelTransitionState::VPanelTransitionState;
    std::string triggerParams() const override;

  protected:
    void EndTransition() override;
};

class VPanelClosingState : public VPanelTransitionState {
    ENGINE_TYPE(VPanelClosingState, VPanelTransitionState)
  public:
    using VPanelTransitionState::VPanelTransitionState;
    std::string triggerParams() const override;

  protected:
    void EndTransition() override;
};

}  // namespace framework

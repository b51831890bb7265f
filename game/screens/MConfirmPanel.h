/*
 * Declares the confirmation dialog, the view that finds its widgets and the argument that carries
 * a question into it. A caller packs an MConfirmArgs into the open arguments; the panel keeps its
 * own copy, because the actions are needed only when a button is clicked, after Open has returned.
 */
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"

// The confirmation's open argument: both actions (either may be empty) and the four texts.
struct MConfirmArgs {
    // Takes everything by value and moves it into the fields. In the initializers the name inside
    // std::move is the parameter, not the field of the same name.
    MConfirmArgs(std::function<void()> leftAct, std::function<void()> rightAct, std::string titleStr,
                 std::string contentStr, std::string leftStr, std::string rightStr)
        : leftAct(std::move(leftAct)),
          rightAct(std::move(rightAct)),
          titleStr(std::move(titleStr)),
          contentStr(std::move(contentStr)),
          leftStr(std::move(leftStr)),
          rightStr(std::move(rightStr)) {}
    // Run by the left button; rightAct belongs to the right one. What they capture must stay valid
    // until the click.
    std::function<void()> leftAct;
    std::function<void()> rightAct;
    std::string titleStr;
    std::string contentStr;
    std::string leftStr;
    std::string rightStr;
};

class MConfirmPanelView : public framework::VUIView {
    ENGINE_TYPE(MConfirmPanelView, framework::VUIView)
  public:
    // Each getter looks its widget up by name, so the string must match the template. Callers test
    // the text pointers before writing.
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* left_button() const { return GetField<engine::Button>("left_button"); }
    engine::Text* left_text() const { return GetField<engine::Text>("left_text"); }
    engine::Button* right_button() const { return GetField<engine::Button>("right_button"); }
    engine::Text* right_text() const { return GetField<engine::Text>("right_text"); }
};

// A two-button question: each button runs its action, then the dialog closes.
class MConfirmPanel : public MPanel {
    ENGINE_TYPE(MConfirmPanel, MPanel)
  public:
    MConfirmPanel();

    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnLeftAction();
    void OnRightAction();
    MConfirmPanelView* view() const { return MV.get(); }

  private:
    // Set in DoStart, or in Open if it is still empty then.
    engine::Ref<MConfirmPanelView> MV;
    // Empty until Open receives a valid argument; the handlers check it before they touch an
    // action.
    std::optional<MConfirmArgs> _args;
};

#pragma once
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"

// View of the least-form panels: a title, a content line and an OK button, any may be missing.
class MPlaceholderPanelView : public framework::VUIView {
    ENGINE_TYPE(MPlaceholderPanelView, framework::VUIView)
  public:
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* ok_button() const { return GetField<engine::Button>("ok_button"); }
    // Templates name it "MPlaceholderPanelView".
    static void RegisterComponent();
};

// Base of the panels that still stand in their least form: they show their template and close
// on OK. Each derived class is named as the panel it stands for.
class MPlaceholderPanel : public MPanel {
    ENGINE_TYPE(MPlaceholderPanel, MPanel)
  public:
    using MPanel::MPanel;
    void Open(bool direct, const framework::ObjectArray& args) override;

  protected:
    MPlaceholderPanelView* view() const { return GetView<MPlaceholderPanelView>(); }

  private:
    bool _okBound = false;
};

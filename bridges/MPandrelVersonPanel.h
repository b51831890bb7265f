/*
 * Declares the update prompt as a view and a panel: the view looks up its widgets by field name,
 * and the panel holds the view, puts language texts into it and handles its buttons.
 */
#pragma once
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VUIView.h"
#include "game/screens/MPanel.h"

class MVersonTipPanelView : public framework::VUIView {
    ENGINE_TYPE(MVersonTipPanelView, framework::VUIView)
  public:
    // The lookup runs on every call, and the string has to match the field's name in the view's
    // data. Callers check the result for null before using it.
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* ok_button() const { return GetField<engine::Button>("ok_button"); }
    engine::Text* ok_text() const { return GetField<engine::Text>("ok_text"); }
    engine::Text* nopic_text() const { return GetField<engine::Text>("nopic_text"); }
    engine::Image* content_image() const { return GetField<engine::Image>("content_image"); }
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
};

// The update prompt: tells of the new version and opens the app's page on the store.
class MPandrelVersonPanel : public MPanel {
    ENGINE_TYPE(MPandrelVersonPanel, MPanel)
  public:
    // Language text keys, resolved in UpdateLanguage; they are not shown as numbers.
    static constexpr int CONTENT_TEXT = 112010;
    static constexpr int NOPIC_TEXT = 112011;
    static constexpr int TITLE_TEXT = 112012;
    static constexpr int OK_TEXT = 112013;

    MPandrelVersonPanel();

    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;

    void OnClickClose();
    void OnClickDownLoad();

  private:
    // Not owned. Null until DoStart or UpdateLanguage has found the view, so it is tested before
    // use.
    MVersonTipPanelView* MV = nullptr;
};

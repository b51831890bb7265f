#pragma once
#include <functional>
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VUIView.h"
#include "game/screens/MPanel.h"

class MDataErrorPanelView : public framework::VUIView {
    ENGINE_TYPE(MDataErrorPanelView, framework::VUIView)
  public:
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* left_button() const { return GetField<engine::Button>("left_button"); }
    engine::Text* left_text() const { return GetField<engine::Text>("left_text"); }
    engine::Button* right_button() const { return GetField<engine::Button>("right_button"); }
    engine::Text* right_text() const { return GetField<engine::Text>("right_text"); }
};

// The save-error dialog: a message chosen by the check's code, a support mail carrying the
// code, and for codes 20 to 29 a button that quits the game.
class MDataErrorPanel : public MPanel {
    ENGINE_TYPE(MDataErrorPanel, MPanel)
  public:
    // The only argument the dialog is opened with.
    struct ErrorCode {
        explicit ErrorCode(int code) : error(code) {}
        int error;
    };

    static constexpr int TITLE_TEXT = 300001;
    static constexpr int CLOSE_TEXT = 300002;
    static constexpr int QUIT_TEXT = 300003;
    static constexpr int OPEN_ERROR_TEXT = 300004;
    static constexpr int CLOUD_ERROR_TEXT = 300005;
    static constexpr int FATAL_ERROR_TEXT = 300006;
    // The in-play check's codes 31 to 33: the progress of the level just played was not kept.
    static constexpr int PLAY_SAVE_ERROR_TEXT = 300007;
    static constexpr int CONTACT_TEXT = 101004;

    MDataErrorPanel();

    int errorCode() const { return _errorCode.error; }
    static std::string MailBody(int code);

    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;

    void OnContactUs();
    void OnQuiteGame();
    void OnClosePanel();

  private:
    MDataErrorPanelView* MV = nullptr;
    ErrorCode _errorCode{0};
};

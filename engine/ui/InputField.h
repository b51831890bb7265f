#pragma once
#include <string>
#include <string_view>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// A one-line text entry. A click focuses it; while focused it takes the typed text fed through
// FeedText and FeedKey (the platform's text events), shows it in its text component, and ends
// the edit on Enter or when another object is selected.
class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
    ENGINE_TYPE(InputField, Selectable)
public:
    enum class EditKey { Backspace, Submit };

    // 0: no limit; otherwise the most characters (not bytes) kept.
    int characterLimit = 0;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    Text* textComponent() const { return textComponent_.get(); }
    void setTextComponent(Text* t);
    // Shown while the text is empty.
    Graphic* placeholder() const { return placeholder_.get(); }
    void setPlaceholder(Graphic* g);

    // Platform text events, taken by the focused field in its next update.
    static void FeedText(std::string_view utf8);
    static void FeedKey(EditKey key);

    void OnPointerClick(PointerEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

private:
    void Refresh();
    std::string Limit(std::string t) const;
    std::string text_;
    bool focused_ = false;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
};

}  // namespace engine

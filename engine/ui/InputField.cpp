/*
 * Edits one line of UTF-8 text from a queue of typed text and keys. The feed functions only append
 * to that queue, which all input fields share; the focused field takes it over in OnUpdateSelected
 * and applies the edits in order through setText. Activation sets the focus and selects the
 * object, while an ending key or deselection drops the focus and reports the text.
 */
#include "engine/ui/InputField.h"

#include <vector>

#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

// isKey tells which of the other two members counts; for text, key is only a filler.
struct PendingEdit {
    bool isKey;
    InputField::EditKey key;
    std::string text;
};

std::vector<PendingEdit>& Pending() {
    static std::vector<PendingEdit> p;
    return p;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strips trailing continuation bytes, then the lead byte, so a two-byte letter goes in one step.
void PopCodePoint(std::string& s) {
    while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

void InputField::FeedText(std::string_view utf8) {
    std::string t;
    // One line: line breaks and other control characters are dropped.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) t.push_back(c);
    if (!t.empty()) Pending().push_back({false, EditKey::Backspace, std::move(t)});
}

void InputField::FeedKey(EditKey key) { Pending().push_back({true, key, {}}); }

// Counts code points, not bytes, and cuts where the first excess one starts: limit 2 keeps the
// first three bytes of "aéb". Zero or less means no limit.
std::string InputField::Limit(std::string t) const {
    if (characterLimit <= 0) return t;
    int count = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(t[i]))) continue;
        if (++count > characterLimit) {
            t.resize(i);
            break;
        }
    }
    return t;
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    text_ = Limit(t);
    Refresh();
}

void InputField::setText(const std::string& t) {
    std::string next = Limit(t);
    // Compared after limiting, so typing into a full field notifies nobody.
    if (next == text_) return;
    text_ = std::move(next);
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::setTextComponent(Text* t) {
    textComponent_ = Ref<Text>(t);
    Refresh();
}

void InputField::setPlaceholder(Graphic* g) {
    placeholder_ = Ref<Graphic>(g);
    Refresh();
}

void InputField::Refresh() {
    if (Text* t = textComponent_.get()) t->text = text_;
    if (Graphic* p = placeholder_.get()) p->setEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    if (!focused_) Pending().clear();  // text typed before the focus is not ours
    focused_ = true;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject())
        es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the callback, so a handler that causes another deactivation does not report
    // the same edit twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerEventData::InputButton::Left) ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData&) {
    if (!focused_) return;
    // The queue is emptied before any callback runs, so text fed by a handler waits for the next
    // update instead of changing the list being walked.
    auto edits = std::move(Pending());
    Pending().clear();
    for (const PendingEdit& ed : edits) {
        // Once the focus is lost, the remaining edits are dropped.
        if (!focused_) break;
        if (!ed.isKey) {
            setText(text_ + ed.text);
        } else if (ed.key == EditKey::Backspace) {
            std::string t = text_;
            PopCodePoint(t);
            setText(t);
        } else {
            DeactivateInputField();
        }
    }
}

void InputField::OnDeselect(BaseEventData& e) {
    Selectable::OnDeselect(e);
    DeactivateInputField();
}

}  // namespace engine

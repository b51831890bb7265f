#include "game/store/MGiftTipsPanel.h"

void MGiftTipsPanel::Open(bool direct, const framework::ObjectArray& args) {
    if (!args.empty())
        if (const auto* record = std::any_cast<GiftTipsArgs>(&args.front())) _args = *record;
    MPlaceholderPanel::Open(direct, args);
    if (!view()) return;
    if (engine::Text* title = view()->title_text(); title && !_args.title_text.empty())
        title->text = _args.title_text;
    if (engine::Text* content = view()->content_text()) {
        std::string line = _args.content_text;
        if (_args.giftType == EGiftType::Coin)
            line += (line.empty() ? "+" : "\n+") + std::to_string(_args.number);
        content->text = line;
    }
}

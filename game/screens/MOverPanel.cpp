#include "game/screens/MOverPanel.h"

#include <string>

#include "framework/core/VTools.h"

void MOverPanel::Open(bool direct, const framework::ObjectArray& args) {
    if (!args.empty())
        if (const auto* a = std::any_cast<MOverPanelArgs>(&args[0])) _openArgs = *a;
    MPlaceholderPanel::Open(direct, args);
    if (!_openArgs || !view()) return;
    if (engine::Text* title = view()->title_text())
        title->text = framework::VTools::GetLanguageText(100006) + std::to_string(_openArgs->sortIndex);
    if (engine::Text* content = view()->content_text())
        content->text =
            std::to_string(_openArgs->score) + "  " + std::string(static_cast<size_t>(_openArgs->stars), '*');
}

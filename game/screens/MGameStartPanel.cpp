#include "game/screens/MGameStartPanel.h"

#include <string>

#include "framework/core/VTools.h"

void MGameStartPanel::Open(bool direct, const framework::ObjectArray& args) {
    if (!args.empty())
        if (const auto* a = std::any_cast<MGameStartPanelArgs>(&args[0])) _panelargs = *a;
    MPlaceholderPanel::Open(direct, args);
    if (!_panelargs || !view()) return;
    if (engine::Text* title = view()->title_text())
        title->text = framework::VTools::GetLanguageText(100006) + std::to_string(_panelargs->level);
}

#pragma once
// Every game panel with a way to open it in a launched game, for pictures and layout checks of
// panels that no flow of a test run reaches: the arguments a caller would pass, or the flow that
// opens it (the level-start panel and its add-ball tip come from starting level 4).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace panelsheet {

// Runs one frame of the game.
using Frame = std::function<void()>;

struct PanelShow {
    std::string name;  // a short name for files and messages
    const engine::TypeInfo* type = nullptr;
    std::function<void(const Frame&)> open;
};

// The 44 registered game panels in registration order, the shop once a page.
const std::vector<PanelShow>& Catalogue();

// Written before the game starts: four levels played, coins to spend, the first level entered,
// so that the game comes up on home with the panels' data at hand.
void PrepareSave();

// Closes every panel, the loading panels too, opens the show's and runs frames until it is open
// and has settled; false when it never opens.
bool Show(const PanelShow& show, const Frame& frame);

}  // namespace panelsheet

#pragma once
#include <string>

// Draws every game panel at three screen shapes (540x960, 1080x2340, 768x1024), one sheet a
// shape named <prefix>_<w>x<h>.png and each panel at full size in the folder <prefix>_<w>x<h>/,
// from the game launched in this process on the package. Returns the process exit code.
int DrawPanelSheets(const std::string& packageDir, const std::string& outPrefix, const std::string& language);

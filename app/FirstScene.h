#pragma once
#include <string>

// Registers the factories of the first scene's and the entry template's objects.
void RegisterLaunchComponents();

// Opens the first scene from the package: the scene bundle named below and the bundles it
// depends on, as the package's manifest lists them.
bool LoadFirstScene(const std::string& packageDir, const std::string& sceneBundle);

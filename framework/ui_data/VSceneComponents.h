#pragma once

namespace framework {

// Factories of the first scene's objects: the launch manager (its entry template and the start
// picture object by name), the entry object, and the entry template's UI canvas with its scaler;
// also the UI template components, since the entry template carries the first loading panel,
// which is up before any bundle is.
void RegisterFirstSceneComponents();

}  // namespace framework

#pragma once

namespace framework {

// Lets panel and component templates carry the engine's UI widgets (RectTransform,
// CanvasGroup, Image, Text, Slider, Button, Shadow, Outline) by type name. A type that is
// already registered keeps its factory. Safe to call more than once.
//
// Fields follow the widgets' own names: vectors as [x, y], colours as [r, g, b(, a)] in 0..1,
// enums by name ("Filled", "Horizontal", "MiddleCenter"), sprites as atlas references. A
// slider's "fillRect" and "handleRect" name child paths, linked once the tree is active. An
// image's type is "imageType", since "type" names the component.
void RegisterUITemplateComponents();

}  // namespace framework

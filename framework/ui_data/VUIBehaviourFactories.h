#pragma once

namespace framework {

// Lets templates carry the screen-edge fit tool, the pointer and drag listeners and the
// diagnostic behaviours by class name. A type that is already registered keeps its factory.
//
// Fields: VUIFitTool "fitSide" ("Top", "Right", "Bottom", "Left"); VCleanCacheTools "_label",
// "_cache_btn", "_data_btn" as child paths below its object ("" is the object itself), found
// once the whole tree exists. The listeners and VFPSTool take none.
void RegisterUIBehaviourComponents();

}  // namespace framework

#pragma once
#include <cstdint>
#include <limits>

namespace framework {

// The framework's shared constants. Names and texts are part of the asset and save-file
// contracts, so they never change.
struct VDefine {
    // Panel drawing: camera depth Panel_Depth_Start + Panel_Depth_Interval x level, camera z
    // Panel_Z_Interval x (level + 1) below the origin.
    static constexpr int Panel_Depth_Start = 20;
    static constexpr int Panel_Depth_Interval = 4;
    static constexpr int Panel_Z_Interval = 200;
    // The fixed depth that marks a panel as stacked in open order.
    static constexpr int32_t Panel_Dynamic_Depth = std::numeric_limits<int32_t>::min();

    static constexpr const char* UI_CANVAS_NAME = "Canvas";
    static constexpr const char* FIRST_LOADING_PANEL = "first_loading_panel";
    static constexpr const char* OTHER_LOADING_PANEL = "other_loading_panel";

    static constexpr const char* BUNDLE_FOLDER = "bundle_resources";
    static constexpr const char* UI_PANEL_ROOT = "Assets/VPanels";
    static constexpr const char* UI_COMPONENT_ROOT = "Assets/VComponents";
    static constexpr const char* UI_ATLAS_ROOT = "Assets/VAtlases";
    static constexpr const char* UI_EFFECT_ROOT = "Assets/VEffects";
    static constexpr const char* UI_TEXTURE_ROOT = "Assets/V2DTextures";

    static constexpr const char* DEFAULT_PANEL_ANIMATOR = "UIAnimation/default/panel_ctl";
    // Animator states of the panel controller contract.
    static constexpr const char* PANEL_STATE_OPENING = "opening";
    static constexpr const char* PANEL_STATE_OPENED = "opened";
    static constexpr const char* PANEL_STATE_CLOSING = "closing";
    static constexpr const char* PANEL_STATE_CLOSED = "closed";
};

}  // namespace framework

#pragma once
#include <array>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

namespace framework {

enum class Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };

enum class DeviceType { None = 0, Apple_X = 1, UnKnow = 2 };

// The screen of one device kind; paddings in screen pixels at the portrait top, right, bottom, left.
class VMobileScreenInfo {
  public:
    VMobileScreenInfo() = default;
    VMobileScreenInfo(DeviceType dType, engine::Vec2 portraitScreenSize, int top, int right, int down,
                      int left);

    // The padding at `side` of the screen held in `orientation`.
    int GetPadding(engine::ScreenOrientation orientation, Side side) const;

    DeviceType _deviceType = DeviceType::UnKnow;
    engine::Vec2 _portraitScreenSize{};
    std::array<int, 4> _sidePaddings{};
};

// Keeps one UI element away from a screen edge by the device's safe-area padding.
class VUIFitTool : public engine::Behaviour {
    ENGINE_TYPE(VUIFitTool, engine::Behaviour)
  public:
    Side fitSide = Side::Top;

    static DeviceType currentDevice() { return _currentDevice; }
    static const VMobileScreenInfo& currentMobileScreenInfo() { return _currentMobileScreenInfo; }
    static engine::ScreenOrientation currentOrientation() { return _currentOrientation; }
    // Forgets the detected device, so the next tool made detects it again (the device table
    // itself is built once).
    static void ResetDeviceDetection();

    void DoAdjust();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static const std::map<DeviceType, VMobileScreenInfo>& DeviceTable();
    bool FindCanvas();
    bool CheckCanvas() const;

    static inline DeviceType _currentDevice = DeviceType::None;
    static inline VMobileScreenInfo _currentMobileScreenInfo{};
    static inline engine::ScreenOrientation _currentOrientation = engine::ScreenOrientation::Portrait;

    engine::Vec2 _standardAnchoredPosition{};
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::CanvasScaler> _canvasScale;
    engine::Ref<engine::RectTransform> _rectTransform;
    float _widthScale = 1, _heightScale = 1, _realScale = 1;
    // Each tool re-fits on its own when the orientation changes, not only the first to notice.
    engine::ScreenOrientation _fittedOrientation = engine::ScreenOrientation::Portrait;
    bool _hasStandard = false;
};

}  // namespace framework

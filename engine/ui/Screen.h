#pragma once
#include <string>

namespace engine {

enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

// The device screen as the UI sees it: its pixel size (the display's design resolution unless
// a device size is set) and its orientation. The desktop stands still in portrait; a platform
// layer (or a test) reports what the device does.
class Screen {
  public:
    static int width();
    static int height();
    // A zero size goes back to the display's.
    static void SetSize(int width, int height);
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
};

// Facts about the device the game runs on.
class SystemInfo {
  public:
    // The maker's model string ("PC" on the desktop).
    static const std::string& deviceModel();
    static void SetDeviceModel(std::string model);
};

}  // namespace engine

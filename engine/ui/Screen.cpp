/*
 * Keeps the screen size, orientation and device model in process-wide state, using the display's
 * size while no other is set.
 */
#include "engine/ui/Screen.h"

#include "engine/render/Display.h"

namespace engine {

namespace {
int s_width = 0, s_height = 0;
ScreenOrientation s_orientation = ScreenOrientation::Portrait;
// Built on the first call, so static initialisers elsewhere can already use it.
std::string& Model() {
    static std::string model = "PC";
    return model;
}
}  // namespace

int Screen::width() { return s_width > 0 ? s_width : Display::width(); }
int Screen::height() { return s_height > 0 ? s_height : Display::height(); }
void Screen::SetSize(int width, int height) {
    // Both sides must be positive: 1080 by 0 stores 0 by 0, which restores the display's size.
    s_width = width > 0 && height > 0 ? width : 0;
    s_height = width > 0 && height > 0 ? height : 0;
}
ScreenOrientation Screen::orientation() { return s_orientation; }
void Screen::SetOrientation(ScreenOrientation orientation) { s_orientation = orientation; }

const std::string& SystemInfo::deviceModel() { return Model(); }
void SystemInfo::SetDeviceModel(std::string model) { Model() = std::move(model); }

}  // namespace engine

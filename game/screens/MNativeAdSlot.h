#pragma once
#include <functional>
#include <string>

#include "engine/ui/Image.h"
#include "framework/ui_data/VPanel.h"

// The native-ad place of a panel (the pause and level-end panels): a rectangle in screen pixels
// sized from the screen, shown through the publisher's SDK while the panel is the topmost
// dynamic panel, and the logo picture in its place when ads are removed, a subscription is
// active or no native ad is ready.
class MNativeAdSlot {
  public:
    // widthRate and heightRate: the ad's share of the screen's width and height.
    MNativeAdSlot(std::string page, float widthRate, float heightRate, std::string hideLog);

    // NWidth, NHeight, NXpos and NYpos from the screen size, rounded up; logged.
    void CheckAndSetNativePosition();
    // False when ads are removed, a subscription is active or the page has no ad ready.
    bool Available() const;
    // Shows the ad at the anchor's screen point, or the logo when it is not available. `place`
    // turns the anchor's screen point (cut to integers) into the ad's x and y.
    void Show(engine::Image* logo, engine::Component* anchor, const framework::VPanel& panel,
              const std::function<void(int sx, int sy, int& x, int& y)>& place) const;
    void Hide(engine::Image* logo) const;

    const std::string& page() const { return _page; }
    int NWidth = 100, NHeight = 100, NXpos = 100, NYpos = 100;

  private:
    std::string _page;
    float _widthRate, _heightRate;
    std::string _hideLog;
};

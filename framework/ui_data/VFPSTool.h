#pragma once
#include <deque>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"

namespace framework {

// Frame-rate overlay for testers: a rate measured every few frames, drawn at the bottom-left
// corner on GUI passes while "config.ini" turns the GUI on.
class VFPSTool : public engine::Behaviour {
    ENGINE_TYPE(VFPSTool, engine::Behaviour)
  public:
    int _cache_length = 20;
    int _frame_interval = 10;
    int _pre_frame_index = 0;
    std::deque<int> _cacheFrameRateQueue;
    float _lastTime = 0;
    int currentRate = 0;

    // The label of the last overlay drawn; empty before the first GUI pass.
    const std::string& label() const { return _label; }
    // The second line: the frame's drawing and logic in milliseconds, averaged like the rate.
    const std::string& timesLabel() const { return _timesLabel; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnGUI() override;

  private:
    struct Style {
        std::shared_ptr<engine::Texture> background;
        engine::Color textColor;
        int fontSize = 40;
    };
    void Draw();

    bool _hasStyle = false;
    Style _style;
    engine::Rect _rect{};
    engine::Rect _timesRect{};
    std::string _label;
    std::string _timesLabel;
    // Sums since the rate was last measured.
    double _drawMs = 0, _logicMs = 0;
    int _timedFrames = 0;
    float _avgDrawMs = 0, _avgLogicMs = 0;
    long long _guiFrame = -1;
    int _drawer = -1;
};

}  // namespace framework

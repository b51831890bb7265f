/*
 * Moves a UI element away from one screen edge by the padding the current device has there. The
 * first tool to wake detects the device and stores it in statics that the tools share; Start then
 * finds the canvas, works out the scale from canvas units to pixels and saves the element's own
 * position, which has to happen before the first DoAdjust. Update repeats DoAdjust when the
 * orientation changes, and OnDestroy puts the saved position back.
 */
#include "framework/ui_data/VUIFitTool.h"

#include <string>

#include "engine/runtime/Log.h"

namespace framework {

namespace {
const char* kNoCanvas = "在父节点中找不到 Canvas组件,无法执行适配逻辑……";
const char* kNoScaler = "在父节点中找不到 CanvasScale组件,无法执行适配逻辑……";

void WarnMode(engine::ScaleMode mode) {
    engine::Log::Warning(std::string("当前不支持 ") + engine::ScaleModeName(mode) + "的适配方案……");
}

template <class T>
T* InParents(engine::GameObject* go) {
    for (engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}
}  // namespace

VMobileScreenInfo::VMobileScreenInfo(DeviceType dType, engine::Vec2 portraitScreenSize, int top, int right,
                                     int down, int left)
    : _deviceType(dType), _portraitScreenSize(portraitScreenSize), _sidePaddings{top, right, down, left} {}

// Paddings are stored clockwise from the portrait top, so each quarter turn moves the index by
// one. With {88, 0, 68, 0} in LandscapeLeft, the left edge gives (1 + 3) % 4 = 0, so 88, and the
// right edge (1 + 1) % 4 = 2, so 68. An orientation not listed counts as portrait.
int VMobileScreenInfo::GetPadding(engine::ScreenOrientation orientation, Side side) const {
    int rotation = 0;
    switch (orientation) {
        case engine::ScreenOrientation::Portrait:
            rotation = 0;
            break;
        case engine::ScreenOrientation::LandscapeLeft:
            rotation = 1;
            break;
        case engine::ScreenOrientation::PortraitUpsideDown:
            rotation = 2;
            break;
        case engine::ScreenOrientation::LandscapeRight:
            rotation = 3;
            break;
        default:
            rotation = 0;
            break;
    }
    return _sidePaddings[(rotation + static_cast<int>(side)) % 4];
}

// Awake looks its device up with at(), which throws for a missing key, so each DeviceType it can
// choose needs a row here. The UnKnow row has zero paddings and therefore leaves elements where
// they are.
const std::map<DeviceType, VMobileScreenInfo>& VUIFitTool::DeviceTable() {
    static const std::map<DeviceType, VMobileScreenInfo> table = {
        {DeviceType::UnKnow,
         VMobileScreenInfo(DeviceType::UnKnow,
                           {float(engine::Screen::width()), float(engine::Screen::height())}, 0, 0, 0, 0)},
        {DeviceType::Apple_X, VMobileScreenInfo(DeviceType::Apple_X, {1125, 2436}, 88, 0, 68, 0)},
    };
    return table;
}

void VUIFitTool::ResetDeviceDetection() {
    _currentDevice = DeviceType::None;
    _currentMobileScreenInfo = {};
}

void VUIFitTool::Awake() {
    if (_currentDevice != DeviceType::None) return;
    const std::string& model = engine::SystemInfo::deviceModel();
    _currentDevice =
        model == "iPhone10,3" || model == "iPhone10,6" ? DeviceType::Apple_X : DeviceType::UnKnow;
    _currentMobileScreenInfo = DeviceTable().at(_currentDevice);
}

bool VUIFitTool::FindCanvas() {
    _canvas = engine::Ref<engine::Canvas>(InParents<engine::Canvas>(gameObject()));
    _canvasScale = engine::Ref<engine::CanvasScaler>(InParents<engine::CanvasScaler>(gameObject()));
    return CheckCanvas();
}

bool VUIFitTool::CheckCanvas() const {
    if (!_canvas) {
        engine::Log::Error(kNoCanvas);
        return false;
    }
    if (!_canvasScale) {
        engine::Log::Error(kNoScaler);
        return false;
    }
    return true;
}

void VUIFitTool::Start() {
    if (FindCanvas()) {
        if (_canvasScale->uiScaleMode == engine::ScaleMode::ScaleWithScreenSize) {
            engine::Vec2 ref = _canvasScale->referenceResolution;
            _widthScale = ref.x > 0 ? engine::Screen::width() / ref.x : 1.f;
            _heightScale = ref.y > 0 ? engine::Screen::height() / ref.y : 1.f;
            float t = _canvasScale->matchWidthOrHeight;
            // A linear blend: 0 follows the width, 1 the height. A 1125 x 2436 screen with a 750 x
            // 1218 reference gives 1.5 and 2, and a match of 0.5 then gives 1.75.
            _realScale = _widthScale + (_heightScale - _widthScale) * t;
        } else {
            WarnMode(_canvasScale->uiScaleMode);
        }
    }
    auto* rt = gameObject()->GetComponent<engine::RectTransform>();
    if (!rt) return;
    _rectTransform = engine::Ref<engine::RectTransform>(rt);
    _standardAnchoredPosition = rt->anchoredPosition();
    _hasStandard = true;
    _currentOrientation = engine::Screen::orientation();
    _fittedOrientation = _currentOrientation;
    DoAdjust();
}

void VUIFitTool::Update() {
    if (!_hasStandard) return;
    engine::ScreenOrientation now = engine::Screen::orientation();
    if (now == _fittedOrientation) return;
    _currentOrientation = now;
    _fittedOrientation = now;
    DoAdjust();
}

// Each fit starts from the saved position, not the present one, so repeated calls don't add up.
// With another scale mode the offset stays zero and the element returns to that position.
void VUIFitTool::DoAdjust() {
    engine::RectTransform* rt = _rectTransform.get();
    if (!rt || !CheckCanvas()) return;
    engine::Vec2 offset{};
    if (_canvasScale->uiScaleMode == engine::ScaleMode::ScaleWithScreenSize) {
        engine::Vec2 direction{};
        switch (fitSide) {
            case Side::Top:
                direction = {0, -1};
                break;
            case Side::Right:
                direction = {-1, 0};
                break;
            case Side::Bottom:
                direction = {0, 1};
                break;
            case Side::Left:
                direction = {1, 0};
                break;
        }
        offset = direction * float(_currentMobileScreenInfo.GetPadding(_fittedOrientation, fitSide));
    } else {
        WarnMode(_canvasScale->uiScaleMode);
    }
    // A degenerate scaler would turn the offset into infinities.
    float scale = _realScale > 0 ? _realScale : 1.f;
    // Paddings are in screen pixels and positions in canvas units, hence the division: 88 pixels
    // at a scale of 2 move a Top element down by 44.
    rt->setAnchoredPosition(_standardAnchoredPosition + offset / scale);
}

// Without this, a tool added to the same element later would save the shifted position as its base
// and shift it twice.
void VUIFitTool::OnDestroy() {
    if (engine::RectTransform* rt = _rectTransform.get(); rt && _hasStandard)
        rt->setAnchoredPosition(_standardAnchoredPosition);
}

}  // namespace framework

/*
 * Builds live UI widgets from the JSON fields of a component template. One call registers a maker
 * function for each widget name; a maker gets its component on the GameObject, reads the fields
 * over the values the widget starts with, and gives up as soon as one read fails. A slider's links
 * to its children can't be made at that point, so its maker leaves a helper component behind that
 * makes them on Awake and then destroys itself.
 */
#include "framework/ui_data/VUIComponentFactories.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/Prefab.h"
#include "engine/assets/TemplateFields.h"
#include "engine/assets/RenderAssets.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace framework {

namespace {

using engine::Component;
using engine::GameObject;
using engine::InstantiateContext;
using Json = nlohmann::json;

using engine::fields::Drop;
using engine::fields::ReadBool;
using engine::fields::ReadColor;
using engine::fields::ReadEnum;
using engine::fields::ReadNumber;
using engine::fields::ReadVec2;

// Image and Text share these two fields. On false the caller must discard the component, since the
// colour may already be written when raycastTarget fails.
bool ReadGraphic(const Json& f, engine::Graphic& g) {
    return ReadColor(f, "color", g.color) && ReadBool(f, "raycastTarget", g.raycastTarget);
}

// A rect is not dropped on failure as the other widgets are. All five values are read into locals
// that start from the present ones, and the setters run after the last read has succeeded, so a
// bad sizeDelta leaves the anchors untouched too.
Component* MakeRectTransform(GameObject& go, const Json& f, const InstantiateContext&) {
    engine::RectTransform& rt = engine::RequireRectTransform(go);
    engine::Vec2 anchorMin = rt.anchorMin(), anchorMax = rt.anchorMax(), pivot = rt.pivot();
    engine::Vec2 position = rt.anchoredPosition(), size = rt.sizeDelta();
    if (!ReadVec2(f, "anchorMin", anchorMin) || !ReadVec2(f, "anchorMax", anchorMax) ||
        !ReadVec2(f, "pivot", pivot) || !ReadVec2(f, "anchoredPosition", position) ||
        !ReadVec2(f, "sizeDelta", size))
        return nullptr;
    rt.setAnchorMin(anchorMin);
    rt.setAnchorMax(anchorMax);
    rt.setPivot(pivot);
    rt.setAnchoredPosition(position);
    rt.setSizeDelta(size);
    return &rt;
}

Component* MakeCanvasGroup(GameObject& go, const Json& f, const InstantiateContext&) {
    auto* g = go.AddComponent<engine::CanvasGroup>();
    if (!ReadNumber(f, "alpha", g->alpha) || !ReadBool(f, "interactable", g->interactable) ||
        !ReadBool(f, "blocksRaycasts", g->blocksRaycasts) ||
        !ReadBool(f, "ignoreParentGroups", g->ignoreParentGroups))
        return Drop(g);
    return g;
}

// ReadEnum gets just the names and the target, so a name's position stands for the enum value:
// "Filled" at index 2 gives the value 2. Keep the order in step with the engine's enums, here and
// in the tables below.
constexpr const char* kImageTypes[] = {"Simple", "Sliced", "Filled"};
constexpr const char* kFillMethods[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};

Component* MakeImage(GameObject& go, const Json& f, const InstantiateContext& ctx) {
    auto* img = go.AddComponent<engine::Image>();
    if (!ReadGraphic(f, *img) || !ReadEnum(f, "imageType", kImageTypes, img->type) ||
        !ReadEnum(f, "fillMethod", kFillMethods, img->fillMethod) ||
        !ReadNumber(f, "fillOrigin", img->fillOrigin) || !ReadNumber(f, "fillAmount", img->fillAmount) ||
        !ReadBool(f, "fillClockwise", img->fillClockwise) || !ReadBool(f, "fillCenter", img->fillCenter) ||
        !ReadBool(f, "preserveAspect", img->preserveAspect) ||
        !ReadNumber(f, "pixelsPerUnitMultiplier", img->pixelsPerUnitMultiplier))
        return Drop(img);
    // A missing sprite key is accepted and leaves the sprite as it was; a key that is there but
    // does not resolve drops the image.
    if (f.contains("sprite")) {
        img->sprite = engine::ResolveSprite(f["sprite"], ctx);
        if (!img->sprite) return Drop(img);
    }
    return img;
}

constexpr const char* kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const char* kWrapModes[] = {"Wrap", "Overflow"};

Component* MakeText(GameObject& go, const Json& f, const InstantiateContext&) {
    auto* t = go.AddComponent<engine::Text>();
    // The type is tested first because get<std::string>() throws on another JSON type; "text": 5
    // thus drops the component instead of raising an exception.
    if (f.contains("text")) {
        if (!f["text"].is_string()) return Drop(t);
        t->text = f["text"].get<std::string>();
    }
    if (!ReadGraphic(f, *t) || !ReadNumber(f, "fontSize", t->fontSize) ||
        !ReadEnum(f, "alignment", kAnchors, t->alignment) ||
        !ReadEnum(f, "horizontalOverflow", kWrapModes, t->horizontalOverflow))
        return Drop(t);
    // Texts are labels unless a template says otherwise: they must not swallow touches.
    if (!f.contains("raycastTarget")) t->raycastTarget = false;
    return t;
}

// Links a slider to its fill and handle once the whole tree exists and is active.
class SliderLinks : public engine::Behaviour {
    ENGINE_TYPE(SliderLinks, engine::Behaviour)
  public:
    std::string fillPath, handlePath;
    // MakeSlider fills in the paths after AddComponent returns, so this must run later than that;
    // run during AddComponent, it would see two empty paths, link nothing and destroy itself. A
    // path that finds nothing leaves that link of the slider as it was.
    void Awake() override {
        auto* slider = gameObject()->GetComponent<engine::Slider>();
        if (slider) {
            if (auto* rt = Find(fillPath)) slider->setFillRect(rt);
            if (auto* rt = Find(handlePath)) slider->setHandleRect(rt);
        }
        engine::World::Destroy(this);
    }

  private:
    engine::RectTransform* Find(const std::string& path) const {
        if (path.empty()) return nullptr;
        engine::Transform* t = transform().Find(path);
        return t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    }
};

// Sets interactable before transition is checked, so a false return can leave the widget half set
// and callers have to drop it. Only "None" and "ColorTint" are accepted; another name fails the
// whole widget.
bool ReadSelectable(const Json& f, engine::Selectable& s) {
    bool interactable = s.interactable();
    if (!ReadBool(f, "interactable", interactable)) return false;
    s.setInteractable(interactable);
    if (f.contains("transition")) {
        if (!f["transition"].is_string()) return false;
        const std::string v = f["transition"].get<std::string>();
        if (v == "None")
            s.transition = engine::Selectable::Transition::None;
        else if (v == "ColorTint")
            s.transition = engine::Selectable::Transition::ColorTint;
        else
            return false;
    }
    return true;
}

constexpr const char* kDirections[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};

Component* MakeSlider(GameObject& go, const Json& f, const InstantiateContext&) {
    auto* s = go.AddComponent<engine::Slider>();
    float minValue = s->minValue(), maxValue = s->maxValue(), value = s->value();
    bool whole = s->wholeNumbers();
    if (!ReadSelectable(f, *s) || !ReadEnum(f, "direction", kDirections, s->direction) ||
        !ReadNumber(f, "minValue", minValue) || !ReadNumber(f, "maxValue", maxValue) ||
        !ReadNumber(f, "value", value) || !ReadBool(f, "wholeNumbers", whole))
        return Drop(s);
    // f.value() further down throws when the key holds something other than a string, so both
    // paths are checked here while the slider can still be dropped.
    for (const char* key : {"fillRect", "handleRect"})
        if (f.contains(key) && !f[key].is_string()) return Drop(s);
    // The value is set last, against the template's own range: with maxValue 100 and value 50,
    // setting it first would meet the range the slider was created with.
    s->setMinValue(minValue);
    s->setMaxValue(maxValue);
    s->setWholeNumbers(whole);
    s->SetValueWithoutNotify(value);
    if (f.contains("fillRect") || f.contains("handleRect")) {
        auto* links = go.AddComponent<SliderLinks>();
        if (links) {
            links->fillPath = f.value("fillRect", std::string{});
            links->handlePath = f.value("handleRect", std::string{});
        }
    }
    return s;
}

Component* MakeButton(GameObject& go, const Json& f, const InstantiateContext&) {
    auto* b = go.AddComponent<engine::Button>();
    if (!ReadSelectable(f, *b)) return Drop(b);
    return b;
}

// Outline takes the same three fields as Shadow, so a field read here applies to both registered
// names.
template <class T>
Component* MakeShadow(GameObject& go, const Json& f, const InstantiateContext&) {
    auto* s = go.AddComponent<T>();
    if (!ReadColor(f, "effectColor", s->effectColor) || !ReadVec2(f, "effectDistance", s->effectDistance) ||
        !ReadBool(f, "useGraphicAlpha", s->useGraphicAlpha))
        return Drop(s);
    return s;
}

void RegisterIfMissing(const char* type, engine::ComponentFactory::Fn fn) {
    if (!engine::ComponentFactory::IsRegistered(type))
        engine::ComponentFactory::Register(type, std::move(fn));
}

}  // namespace

void RegisterUITemplateComponents() {
    RegisterIfMissing("RectTransform", MakeRectTransform);
    RegisterIfMissing("CanvasGroup", MakeCanvasGroup);
    RegisterIfMissing("Image", MakeImage);
    RegisterIfMissing("Text", MakeText);
    RegisterIfMissing("Slider", MakeSlider);
    RegisterIfMissing("Button", MakeButton);
    RegisterIfMissing("Shadow", MakeShadow<engine::Shadow>);
    RegisterIfMissing("Outline", MakeShadow<engine::Outline>);
}

}  // namespace framework

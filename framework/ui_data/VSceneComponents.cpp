/*
 * Builds the first scene's components from JSON fields. Each factory adds its component to the
 * given object, copies the fields that are present over the component's defaults and returns the
 * component, or null when it cannot be added or certain fields are unusable. The registration
 * function at the end binds the factories to their names, and has to run before objects using
 * those names are built.
 */
#include "framework/ui_data/VSceneComponents.h"

#include <string>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLaunchManager.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VUIComponentFactories.h"

namespace framework {

namespace {
using namespace engine;

// Bad references are logged but do not fail the build: the manager is still returned, with
// entryPrefab null or no start picture opened.
Component* MakeLaunchManager(GameObject& go, const nlohmann::json& fields, const InstantiateContext& ctx) {
    auto* manager = go.AddComponent<VLaunchManager>();
    if (!manager) return nullptr;  // a second launch manager removes itself
    if (fields.contains("entryPrefab")) {
        // The cast gives null both when nothing resolves and when the asset is not a Prefab, so
        // one check covers both.
        manager->entryPrefab = std::dynamic_pointer_cast<Prefab>(ctx.Resolve(fields["entryPrefab"]));
        if (!manager->entryPrefab) Log::Error("VLaunchManager: entryPrefab names no template");
    }
    // The start picture is an earlier root of the same scene.
    if (fields.contains("startUI") && fields["startUI"].is_string()) {
        const std::string name = fields["startUI"].get<std::string>();
        if (GameObject* ui = World::Find(name)) {
            // The reference must be stored before OpenStartUI is called on the manager.
            manager->_start_ui = Ref<GameObject>(ui->shared());
            manager->OpenStartUI();
        } else {
            Log::Error("VLaunchManager: no start picture object " + name);
        }
    }
    return manager;
}

Component* MakeEntry(GameObject& go, const nlohmann::json& fields, const InstantiateContext&) {
    auto* entry = go.AddComponent<VEntry>();
    if (!entry) return nullptr;
    if (fields.contains("playLaunchVideo")) {
        // A non-boolean value, such as 1 or "true", makes the factory return null, though the
        // component has already been added to the object.
        if (!fields["playLaunchVideo"].is_boolean()) return nullptr;
        entry->_playLaunchVideo = fields["playLaunchVideo"].get<bool>();
    }
    return entry;
}
// The entry template's UI canvas: its camera is a sibling made before it.
Component* MakeCanvas(GameObject& go, const nlohmann::json& fields, const InstantiateContext&) {
    auto* canvas = go.AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    // The current value doubles as the default, so an absent key changes nothing; a value of the
    // wrong type makes the JSON library throw.
    canvas->planeDistance = fields.value("planeDistance", canvas->planeDistance);
    canvas->sortingOrder = fields.value("sortingOrder", canvas->sortingOrder);
    if (fields.contains("worldCamera") && fields["worldCamera"].is_string()) {
        // The camera is searched for from the canvas's parent, so a canvas at the root that names
        // a worldCamera fails, as does a name whose object has no Camera. Without a string in this
        // field the canvas is returned with no camera set here.
        Transform* parent = go.transform().parent();
        Transform* found = parent ? parent->Find(fields["worldCamera"].get<std::string>()) : nullptr;
        Camera* camera = found ? found->gameObject()->GetComponent<Camera>() : nullptr;
        if (!camera) return nullptr;
        canvas->setWorldCamera(camera);
    }
    return canvas;
}

// Turns the pointer into UI events; on the entry object it lives as long as the run.
Component* MakeEventSystem(GameObject& go, const nlohmann::json& fields, const InstantiateContext&) {
    auto* events = go.AddComponent<EventSystem>();
    if (!events) return nullptr;
    events->pixelDragThreshold = fields.value("pixelDragThreshold", events->pixelDragThreshold);
    return events;
}

Component* MakeCanvasScaler(GameObject& go, const nlohmann::json& fields, const InstantiateContext&) {
    auto* scaler = go.AddComponent<CanvasScaler>();
    const std::string mode = fields.value("uiScaleMode", std::string("ConstantPixelSize"));
    if (mode == "ScaleWithScreenSize") {
        scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    } else if (mode != "ConstantPixelSize") {
        // Only the two known mode names are accepted. An absent key reads as ConstantPixelSize,
        // which leaves the scaler's own mode untouched.
        return nullptr;
    }
    if (fields.contains("referenceResolution")) {
        const auto& r = fields["referenceResolution"];
        // Exactly two elements are required: [1920, 1080] gives width 1920 and height 1080, while
        // [1920] is rejected.
        if (!r.is_array() || r.size() != 2) return nullptr;
        scaler->referenceResolution = {r[0].get<float>(), r[1].get<float>()};
    }
    scaler->matchWidthOrHeight = fields.value("matchWidthOrHeight", scaler->matchWidthOrHeight);
    return scaler;
}
}  // namespace

void RegisterFirstSceneComponents() {
    // These strings are the lookup keys for the factories, so they must match the component names
    // in the scene and template data exactly.
    ComponentFactory::Register("VLaunchManager", MakeLaunchManager);
    ComponentFactory::Register("VEntry", MakeEntry);
    ComponentFactory::Register("Canvas", MakeCanvas);
    ComponentFactory::Register("CanvasScaler", MakeCanvasScaler);
    ComponentFactory::Register("EventSystem", MakeEventSystem);
    RegisterUITemplateComponents();
    VBaseLoadingPanelView::RegisterComponent();
}

}  // namespace framework

/*
 * Supplies the component factories that let screen templates build scroll views and rect masks,
 * and fetches atlas sprites from the pool. Registration has to come before a template naming these
 * components is instantiated.
 */
#include "game/screens/MScreenTools.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"

namespace screens {

namespace {

engine::Component* MakeScrollRect(engine::GameObject& go, const nlohmann::json& fields,
                                  const engine::InstantiateContext&) {
    auto* scroll = go.AddComponent<engine::ScrollRect>();
    if (!scroll) return nullptr;
    // A template that leaves these fields out gets a vertical list with elastic edges.
    scroll->horizontal = fields.value("horizontal", false);
    scroll->vertical = fields.value("vertical", true);
    const std::string movement = fields.value("movementType", std::string("Elastic"));
    // Any text other than the two names tested, misspellings included, falls back to Elastic.
    scroll->movementType = movement == "Clamped"        ? engine::ScrollRect::MovementType::Clamped
                           : movement == "Unrestricted" ? engine::ScrollRect::MovementType::Unrestricted
                                                        : engine::ScrollRect::MovementType::Elastic;
    return scroll;
}

engine::Component* MakeRectMask(engine::GameObject& go, const nlohmann::json&,
                                const engine::InstantiateContext&) {
    return go.AddComponent<engine::RectMask2D>();
}

}  // namespace

void RegisterScreenComponents() {
    // The test makes repeated calls harmless: each panel that needs these types can register them
    // without replacing a factory already in place.
    if (!engine::ComponentFactory::IsRegistered("ScrollRect"))
        engine::ComponentFactory::Register("ScrollRect", MakeScrollRect);
    if (!engine::ComponentFactory::IsRegistered("RectMask2D"))
        engine::ComponentFactory::Register("RectMask2D", MakeRectMask);
}

std::shared_ptr<engine::Sprite> AtlasSprite(const std::string& atlas, const std::string& sprite) {
    auto pool = framework::V::Pool<framework::VAtlasPool>();
    // A missing pool gives null, just as an unloaded atlas does.
    return pool ? pool->GetSprite(atlas, sprite) : nullptr;
}

}  // namespace screens

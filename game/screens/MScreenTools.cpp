#include "game/screens/MScreenTools.h"

#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSceneModule.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GameScene.h"

namespace {

engine::Component* MakeScrollRect(engine::GameObject& go, const nlohmann::json& fields,
                                  const engine::InstantiateContext&) {
    auto* scroll = go.AddComponent<engine::ScrollRect>();
    if (!scroll) return nullptr;
    scroll->horizontal = fields.value("horizontal", false);
    scroll->vertical = fields.value("vertical", true);
    const std::string movement = fields.value("movementType", std::string("Elastic"));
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

namespace MScreenTools {

void RegisterScrollParts() {
    if (!engine::ComponentFactory::IsRegistered("ScrollRect"))
        engine::ComponentFactory::Register("ScrollRect", MakeScrollRect);
    if (!engine::ComponentFactory::IsRegistered("RectMask2D"))
        engine::ComponentFactory::Register("RectMask2D", MakeRectMask);
}

void SetActive(engine::Component* c, bool on) {
    if (c && c->gameObject()) c->gameObject()->SetActive(on);
}

bool IsActive(engine::Component* c) { return c && c->gameObject() && c->gameObject()->activeSelf(); }

std::shared_ptr<engine::Sprite> GameSprite(const std::string& name) {
    auto atlases = framework::VPoolModule::Find<framework::VAtlasPool>();
    return atlases ? atlases->GetSprite(GAME_ATLAS, name) : nullptr;
}

void PlaySound(int key) {
    if (auto audio = framework::V::AudioModule()) audio->Play(key);
}

std::shared_ptr<GamingScene> CurrentGamingScene() {
    auto scenes = framework::V::SceneMudule();
    return scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
}

bool PlayerSeesAds() {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    return archive && !archive->IsRemovedAd() && !archive->IsInSubscriptionState();
}

int UnlockedCount() {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    return archive ? archive->UnlockedStageCount() : 0;
}

}  // namespace MScreenTools

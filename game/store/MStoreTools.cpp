/*
 * Helpers through which the store screens reach widgets, sprites, sounds, pop-ups and the running
 * level. They keep no state and look up the pool or module on each call, so a missing one makes
 * the call do nothing or return null or false.
 */
#include "game/store/MStoreTools.h"

#include <vector>

#include "engine/ui/Text.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GamingScene.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/store/MGiftTipsPanel.h"

using namespace framework;

namespace store {

void SetActive(engine::Component* widget, bool on) {
    if (widget && widget->gameObject()) widget->gameObject()->SetActive(on);
}

bool IsActive(engine::Component* widget) {
    return widget && widget->gameObject() && widget->gameObject()->activeSelf();
}

void SetText(engine::Component* text, const std::string& value) {
    // The cast gives null both for a null widget and for one that is not a Text, so either is
    // skipped silently.
    if (auto* t = dynamic_cast<engine::Text*>(text)) t->text = value;
}

void SetLanguageText(engine::Component* text, int key) { SetText(text, VTools::GetLanguageText(key)); }

std::shared_ptr<engine::Sprite> Sprite(const std::string& atlas, const std::string& name) {
    auto pool = V::Pool<VAtlasPool>();
    return pool ? pool->GetSprite(atlas, name) : nullptr;
}

void PlaySound(int key) {
    if (auto audio = V::AudioModule()) audio->Play(key);
}

void OpenGiftTips(int giftType, int number) {
    // The gift type is cast without a range check, so callers must pass a valid EGiftType value.
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(
            true, nullptr,
            {GiftTipsArgs{static_cast<EGiftType>(giftType), number, VTools::GetLanguageText(GIFT_TITLE_TEXT),
                          VTools::GetLanguageText(GIFT_CONTENT_TEXT)}});
}

void OpenErrorTip(int textKey) {
    if (auto ui = V::UIModule())
        ui->OpenPanel<MErrorTipPanel>(false, nullptr,
                                      {ErrorTipArgs(VTools::GetLanguageText(textKey), nullptr)});
}

engine::Transform* FindByName(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    // Used as a stack that starts with the root, so the root itself can match.
    std::vector<engine::Transform*> open{&root->transform()};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (t->gameObject()->name() == name) return t;
        // Children are pushed in order and popped from the back. With children A and B, B's whole
        // subtree is searched before A, which decides the winner among duplicate names.
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
    return nullptr;
}

// The level-started test of the play rules; the one place the store reads it.
bool IsInStartedLevel() {
    auto sceneModule = V::SceneMudule();
    // Any other scene gives null here, and the null carries through to a false result.
    auto scene = sceneModule ? LogicCast<GamingScene>(sceneModule->currentScene()) : nullptr;
    auto* stage = scene ? dynamic_cast<BaseStageBlockMgr*>(scene->blockMgr()) : nullptr;
    return stage && stage->isGameStart_ServerStatistics;
}

}  // namespace store

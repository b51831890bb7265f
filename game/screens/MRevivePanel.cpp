#include "game/screens/MRevivePanel.h"

#include "framework/core/V.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/play/GamingScene.h"

using namespace framework;

void MRevivePanel::Open(bool direct, const ObjectArray& args) {
    _args.reset();
    if (!args.empty())
        if (const auto* a = std::any_cast<ReviveArgs>(&args[0])) _args = *a;
    MPlaceholderPanel::Open(direct, args);
    if (view() && view()->ok_button()) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        view()->ok_button()->onClick.RemoveAllListeners();
        view()->ok_button()->onClick.AddListener([weak] {
            if (auto self = LogicCast<MRevivePanel>(weak.lock())) self->Revive();
        });
    }
}

void MRevivePanel::Revive() {
    auto action = _args ? _args->GetAction : nullptr;
    _args.reset();
    if (auto ui = V::UIModule()) ui->ClosePanel<MRevivePanel>(false);
    if (action) action();
}

void MRevivePanel::GiveUp() {
    _args.reset();
    if (auto ui = V::UIModule()) ui->ClosePanel<MRevivePanel>(false);
    auto sceneModule = V::SceneMudule();
    if (auto scene = sceneModule ? LogicCast<GamingScene>(sceneModule->currentScene()) : nullptr)
        scene->Deal2OverGame();
}

void MRevivePanel::OnPressBack() { GiveUp(); }

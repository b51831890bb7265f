/*
 * Turns a panel's root object on and refreshes its texts before the framework's open runs, and
 * turns the root off after the framework's Closed; overrides must call these base methods to keep
 * that.
 */
#include "game/screens/MPanel.h"

#include "bridges/DravikCallbackManager.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VUIModule.h"

void MPanel::Open(bool direct, const framework::ObjectArray& args) {
    if (engine::GameObject* root = gameobject()) root->SetActive(true);
    UpdateLanguage();
    framework::VPanel::Open(direct, args);
}

void MPanel::Close(bool direct) {
    if (auto* receiver = DravikCallbackManager::Existing())
        receiver->DropVideoReward(this, prefabName() + " closed");
    framework::VPanel::Close(direct);
}

void MPanel::Closed() {
    framework::VPanel::Closed();
    if (engine::GameObject* root = gameobject()) root->SetActive(false);
}

// Just logs; a panel that reacts to the back key overrides this and adds its own action.
void MPanel::OnPressBack() { framework::LogInfo("响应返回事件按钮的panel是 " + prefabName()); }

void MPanel::CloseSelfPanel(bool isDirect) {
    if (auto ui = framework::V::UIModule())
        ui->ClosePanel(std::static_pointer_cast<framework::VPanel>(shared_from_this()), isDirect, nullptr);
}

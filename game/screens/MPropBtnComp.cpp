/*
 * Carries one prop button from its table row to a finished use. The constructor fills the widgets
 * and binds the click; a tap reaches OnUse, which hands this object to RunPropUse as the set of
 * steps. The step methods then call the archive, the scene, the game panel and the event trackers
 * in the order the prop's row gives. Several of them read _use and _data unchecked, so they rely
 * on the test that OnUse makes first.
 */
#include "game/screens/MPropBtnComp.h"

#include <string>

#include "bridges/MFBEvent.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Image.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/play/GamingScene.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MShopPanel.h"

using namespace framework;

MPropBtnComp::MPropBtnComp(std::shared_ptr<PropbtnRowData> data, engine::RectTransform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent ? &parent->gameObject()->transform() : nullptr),
      _data(std::move(data)) {
    MV = engine::Ref<MBtnPropCompView>(GetView<MBtnPropCompView>());
    if (!_data) return;
    // Must come before ChooseAnOnClickEven, which binds no click while _use is null. A key without
    // a use row therefore gives a button that is drawn but does nothing.
    _use = FindPropUse(_data->key);
    if (engine::RectTransform* rt = recttransform()) rt->setAnchoredPosition(_data->anrposition);
    if (MV && MV->use_button())
        if (auto* image = MV->use_button()->gameObject()->GetComponent<engine::Image>())
            image->sprite = screens::AtlasSprite(screens::GAME_ATLAS, _data->picname);
    if (MV && MV->price_text()) MV->price_text()->text = std::to_string(_data->price);
    RefleshText();
    ChooseAnOnClickEven();
}

void MPropBtnComp::RefleshText() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!MV || !_data || !archive) return;
    const unsigned owned = archive->GetPropBtnCount(_data->key);
    engine::Text* price = MV->price_text();
    // The parent is switched rather than the text alone, so whatever stands beside the price goes
    // with it. With 3 owned the group is off and the count reads "X 3"; with 0 the group is on and
    // the count is off.
    engine::Transform* priceGroup = price ? price->gameObject()->transform().parent() : nullptr;
    screens::SetActive(MV->count_text(), owned != 0);
    if (priceGroup) priceGroup->gameObject()->SetActive(owned == 0);
    if (owned != 0 && MV->count_text()) MV->count_text()->text = "X " + std::to_string(owned);
}

void MPropBtnComp::ChooseAnOnClickEven() {
    engine::Button* button = MV ? MV->use_button() : nullptr;
    if (!button || !_use) return;
    // This runs from the constructor, where weak_from_this() would still be empty, so a separate
    // token stands for the object's life. The lambda tests it before it touches this.
    std::weak_ptr<char> alive = _alive;
    button->onClick.AddListener([this, alive] {
        if (alive.expired() || isDestroyed()) return;
        OnUse();
    });
}

void MPropBtnComp::SetInteractable(bool value) {
    if (MV && MV->use_button()) MV->use_button()->setInteractable(value);
}

bool MPropBtnComp::interactable() const { return MV && MV->use_button() && MV->use_button()->interactable(); }

GamingScene* MPropBtnComp::gamingScene() {
    auto scenes = V::SceneMudule();
    auto scene = scenes ? LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
    // The local shared pointer ends with this call, so the returned pointer owns nothing. Use it
    // at once and ask again later, as the steps do.
    _gamingScene = scene;
    return scene.get();
}

void MPropBtnComp::OnUse() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!_use || !_data || !archive || !gamingScene()) return;
    // A paid use that succeeds leaves its price in _paid; without this reset a later refusal could
    // credit those old coins.
    _paid = 0;
    // The path is fixed before the first step: with 1 owned the use stays on the owned path even
    // after Take has lowered the count to 0.
    RunPropUse(*_use, archive->GetPropBtnCount(_data->key) == 0, *this);
}

bool MPropBtnComp::Pay() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    // A missing archive counts as a failed payment, and false ends the run before the action.
    if (!archive || !archive->CostCoins(_data->price)) {
        ShowMoneyNoEnoughTips();
        return false;
    }
    _paid = _data->price;
    return true;
}

bool MPropBtnComp::Action() {
    GamingScene* scene = gamingScene();
    return scene && _use->action(*scene, _data->property);
}

void MPropBtnComp::GiveBack() {
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _paid > 0) archive->CreditCoins(_paid);
    // Cleared so that a second call credits nothing.
    _paid = 0;
}

void MPropBtnComp::Report() {
    if (GamingScene* scene = gamingScene()) scene->OnUseProp(_use->useIndex);
}

void MPropBtnComp::Take() {
    if (auto archive = V::ArchiveModule<MArchiveModule>()) archive->ReducePropBtnCount(1, _data->key);
}

void MPropBtnComp::Refresh() { RefleshText(); }

void MPropBtnComp::Label() {
    auto ui = V::UIModule();
    auto bar = ui ? ui->GetPanel<MGamePanel>() : nullptr;
    // Without the game panel or a rect transform the cost label is passed over and the use still
    // goes on.
    if (bar && recttransform())
        bar->AddCostCoins(std::make_shared<MCostCoinsComponent>(_data->price, recttransform(), true));
}

void MPropBtnComp::Events(bool paid) {
    TolvicSDKUtil::TolvicOnEvent(_use->eventId);
    // An owned use is reported with a price of 0, a paid one with the row's price.
    TolvicSDKUtil::TolvicUMUse(_use->eventId, 1, paid ? _data->price : 0);
}

void MPropBtnComp::Lock(float unlockAfter) {
    SetInteractable(false);
    // With 0 or less no timer is set, and the button stays locked until other code calls
    // SetInteractable(true).
    if (unlockAfter <= 0) return;
    // The short relock runs on real time, so it passes even while the game is paused.
    std::weak_ptr<char> alive = _alive;
    engine::Tweens::DelayedCall(
        unlockAfter,
        [this, alive] {
            if (!alive.expired() && !isDestroyed()) SetInteractable(true);
        },
        true);
}

void MPropBtnComp::Tally() {
    GamingScene* scene = gamingScene();
    auto* stage = scene ? dynamic_cast<BaseStageBlockMgr*>(scene->blockMgr()) : nullptr;
    auto archive = V::ArchiveModule<MArchiveModule>();
    // Only a stage block manager has this flag, so in other scenes nothing is saved. Tally stands
    // in the paid step lists only, which is why the price is taken without a test.
    if (stage && archive && stage->isGameStart_ServerStatistics) archive->Save_UseCoin_inGame(_data->price);
}

void MPropBtnComp::Task() {
    auto tasks = MM::MTaskModule();
    if (auto task = tasks ? tasks->GetUsePropTask() : nullptr) task->AddTaskProcess(1);
}

void MPropBtnComp::Count() {
    if (auto archive = V::ArchiveModule<MArchiveModule>(); archive && _use->count) _use->count(*archive);
}

void MPropBtnComp::ShowMoneyNoEnoughTips() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true, nullptr, {std::vector<bool>{true}});
    GamingScene* scene = gamingScene();
    // A missing scene or block manager counts as no warning and logs 1.
    const bool warning = scene && scene->blockMgr() && scene->blockMgr()->IsBlocksWarningTips();
    MFBEvent::SetLogPurchaseMSG(SHOP_POSITION, warning ? 3 : 1);
}

void MPropBtnComp::DoDestroy() {
    if (isDestroyed()) return;
    // The button is fetched while the view still stands, and the token is dropped before the base
    // teardown, so a click or delayed unlock that fires meanwhile returns early. The listeners go
    // last, so the pooled button does not carry this click to its next user.
    engine::Button* button = MV ? MV->use_button() : nullptr;
    _alive.reset();
    VPoolUIComponent::DoDestroy();
    if (button) button->onClick.RemoveAllListeners();
}

/*
 * Shows the task list and pays out rewards. Each Open rebuilds the list, making one MTaskComp per
 * task and stacking them in the scroll content; Closed and DoDestroy tear them down again. An item
 * draws itself from its task's state in InitComp, which also picks what its button does: claim, go
 * to the action, or nothing. A claim moves the task on and runs InitComp again, so the same item
 * then shows what follows. The item template has to be loaded before Open, which PreLoadComponents
 * asks for.
 */
#include "game/screens/MTaskPanel.h"

#include <string>

#include "engine/assets/Prefab.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MGiftTipsPanel.h"

using namespace framework;

namespace {

const engine::Color kClaimColor = engine::Color::FromRgba8(37, 182, 197, 255);
const engine::Color kGoColor = engine::Color::FromRgba8(28, 183, 131, 255);

void SetActive(engine::Component* c, bool on) {
    if (c && c->gameObject()) c->gameObject()->SetActive(on);
}

}  // namespace

// --- Item -------------------------------------------------------------------------------------

MTaskComp::MTaskComp(MTaskPtr task, engine::Transform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent), _task(std::move(task)) {
    MV = engine::Ref<MTaskCompView>(GetView<MTaskCompView>());
    // The button's own image is kept so that InitComp can tint it by state.
    if (MV && MV->act_button())
        _btnImage = engine::Ref<engine::Image>(MV->act_button()->gameObject()->GetComponent<engine::Image>());
    InitComp();
}

// The handler is guarded twice: _alive expires with the item, so the raw this is not touched
// afterwards, and isDestroyed covers an item torn down but still referenced.
void MTaskComp::Listen(void (MTaskComp::*handler)()) {
    engine::Button* button = MV ? MV->act_button() : nullptr;
    if (!button) return;
    std::weak_ptr<char> alive = _alive;
    button->onClick.AddListener([this, alive, handler] {
        if (alive.expired() || isDestroyed()) return;
        auto keep = weak_from_this().lock();  // the item outlives its own handler
        (this->*handler)();
    });
}

// Safe to repeat: it redraws everything from the task and replaces the button's listener, so
// OnReceiveReward calls it again after a claim.
void MTaskComp::InitComp() {
    if (!_task || !MV) return;
    const auto& row = _task->preTaskData();
    // A task without a data row shows "+ 0".
    if (engine::Text* num = MV->num_text()) num->text = "+ " + std::to_string(row ? row->reward : 0);
    _info = _task->GetReadOnlyTaskInfo();
    if (engine::Text* content = MV->content_text()) content->text = _task->describe();
    if (engine::Slider* bar = MV->bar_slider()) bar->setValue(_info.ShownFill());
    if (engine::Text* progress = MV->pro_text()) progress->text = _info.ProgressText();

    engine::Button* button = MV->act_button();
    // One listener at a time, whichever the state asks for.
    if (button) button->onClick.RemoveAllListeners();
    // The claim is tested before the finished state, so a reward still waiting is offered even
    // when the task has nothing further to do.
    if (_task->IsCanGetReward()) {
        SetActive(button, true);
        SetActive(MV->finished_image(), false);
        if (engine::Text* label = MV->act_text()) label->text = VTools::GetLanguageText(CLAIM_TEXT);
        Listen(&MTaskComp::OnReceiveReward);
        if (_btnImage) _btnImage->color = kClaimColor;
    } else if (_task->IsAllFinished()) {
        // The finished mark takes the button's place, and no listener is added.
        SetActive(button, false);
        SetActive(MV->finished_image(), true);
    } else {
        SetActive(button, true);
        SetActive(MV->finished_image(), false);
        Listen(&MTaskComp::OnPlayGame);
        if (engine::Text* label = MV->act_text()) label->text = VTools::GetLanguageText(GO_TEXT);
        if (_btnImage) _btnImage->color = kGoColor;
    }
}

void MTaskComp::OnPlayGame() {
    if (_task) _task->GoToAction();
}

void MTaskComp::OnReceiveReward() {
    if (!_task) return;
    const auto& row = _task->preTaskData();
    // The reward is copied before the task moves on, because AutoChangeTaskInfo may change which
    // row the task refers to.
    const int reward = row ? row->reward : 0;
    int added = 0;
    // Keeps what CreditCoins reports, not the row's figure, so the gift panel shows the amount
    // actually added. It stays 0 without an archive.
    if (auto archive = V::ArchiveModule<MArchiveModule>()) added = archive->CreditCoins(reward);
    _task->PlayerGotReward();
    // Taken off as soon as the reward is marked as received, so this button cannot claim it twice;
    // InitComp then binds whatever the new state needs.
    if (MV && MV->act_button()) MV->act_button()->onClick.RemoveAllListeners();
    _task->AutoChangeTaskInfo();
    InitComp();
    if (auto ui = V::UIModule()) {
        GiftTipsArgs args{EGiftType::Coin, added, VTools::GetLanguageText(GIFT_TITLE_TEXT),
                          VTools::GetLanguageText(GIFT_CONTENT_TEXT)};
        ui->OpenPanel<MGiftTipsPanel>(true, nullptr, ObjectArray{args});
    }
}

void MTaskComp::DoDestroy() {
    // The panel destroys its items explicitly, so a second call must do nothing.
    if (isDestroyed()) return;
    // Fetched before the base teardown, after which the view may no longer give it.
    engine::Button* button = MV ? MV->act_button() : nullptr;
    VPoolUIComponent::DoDestroy();
    if (button) button->onClick.RemoveAllListeners();
}

// --- Panel ------------------------------------------------------------------------------------

void MTaskPanel::RegisterComponents() {
    VUIView::RegisterViewType<MTaskPanelView>("MTaskPanelView");
    VUIView::RegisterViewType<MTaskCompView>("MTaskCompView");
    screens::RegisterScreenComponents();
}

MTaskPanel::MTaskPanel() : MPanel("task_panel") { RegisterComponents(); }

std::vector<std::string> MTaskPanel::PreLoadComponents(const ObjectArray&) {
    // Open creates the items at once and does not wait for a load, so their template is requested
    // ahead of it.
    return {VUIModule::UIAssetShortPath(MTaskComp::PREFAB_NAME, EUIAsset::Component)};
}

void MTaskPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MTaskPanelView>(GetView<MTaskPanelView>());
    if (!MV) return;
    engine::ScrollRect* scroll = MV->scroll_scrollrect();
    // The scroll view's template data carries no content link, so it is made here, unless one is
    // already set.
    if (scroll && !scroll->content() && MV->content()) scroll->setContent(MV->content());
    // Without it the list is held to the scroll view's own rect, which the viewport insets.
    if (scroll && !scroll->viewport() && MV->viewport()) scroll->setViewport(MV->viewport());
    _content = engine::Ref<engine::RectTransform>(scroll ? scroll->content() : nullptr);
    if (engine::Button* back = MV->back_button()) {
        std::weak_ptr<VLogic> weak = weak_from_this();
        _backHandle = back->onClick.AddListener([weak] {
            if (auto self = LogicCast<MTaskPanel>(weak.lock()); self && !self->isDestroyed()) self->OnClose();
        });
    }
}

void MTaskPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // Clears items left from an earlier opening, so that no task is listed twice.
    DestroyItems();
    auto tasks = MM::MTaskModule();
    if (!tasks) return;
    float y = 0;
    for (const VLogicPtr& logic : tasks->allLogicList()) {
        auto task = LogicCast<MTask>(logic);
        if (!task) continue;
        // Items read the task's progress in their constructor, so the task must be initialised
        // first.
        if (!task->IsInited()) task->DoInitTask();
        auto comp =
            std::make_shared<MTaskComp>(task, _content ? &_content->gameObject()->transform() : nullptr);
        // Items stack down the content area, each as tall as its template.
        if (engine::RectTransform* rt = comp->recttransform()) {
            // Y runs upwards, hence the minus. With templates 100 high, the first item sits at 0,
            // the second at -(100 + ITEM_GAP), and two items make the content 200 + 2 * ITEM_GAP
            // high.
            rt->setAnchoredPosition({rt->anchoredPosition().x, -y});
            y += rt->sizeDelta().y + ITEM_GAP;
        }
        _taskCompList.push_back(std::move(comp));
    }
    // Sets the scrollable height to the summed items, including the gap after the last one. An
    // empty list gives 0.
    if (_content) _content->setSizeDelta({_content->sizeDelta().x, y});
}

void MTaskPanel::Closed() {
    MPanel::Closed();
    DestroyItems();
}

void MTaskPanel::DestroyItems() {
    // Items are destroyed explicitly before the list lets go of them, since dropping the pointer
    // alone would not run DoDestroy here.
    for (auto& comp : _taskCompList) comp->DoDestroy();
    _taskCompList.clear();
}

void MTaskPanel::UpdateLanguage() {
    if (!MV) MV = engine::Ref<MTaskPanelView>(GetView<MTaskPanelView>());
    if (MV && MV->title_text()) MV->title_text()->text = VTools::GetLanguageText(TITLE_TEXT);
}

// The system back key takes the same way out as the back button, click sound included.
void MTaskPanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

void MTaskPanel::OnClose() {
    if (auto audio = V::AudioModule()) audio->Play(CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MTaskPanel>(false);
}

void MTaskPanel::DoDestroy() {
    // The listener is removed by its handle while the view is still there, before the base
    // teardown. A handle of 0 means none was added.
    if (MV && MV->back_button() && _backHandle != 0) MV->back_button()->onClick.RemoveListener(_backHandle);
    _backHandle = 0;
    DestroyItems();
    MPanel::DoDestroy();
}
